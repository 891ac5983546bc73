# The font benchmark compares with FreeType and reads the generated fonts.
find_package(Freetype REQUIRED)
target_link_libraries(font_bench PRIVATE Freetype::Freetype)
target_compile_definitions(font_bench PRIVATE STATION_FONTS_DIR="${STATION_FONTS_DIR}")
add_dependencies(font_bench station-fonts)
