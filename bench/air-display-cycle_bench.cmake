# One air-display update cycle: the program's logic and the station fonts.
if(TARGET air-display-lib)
  target_link_libraries(air-display-cycle_bench PRIVATE air-display-lib)
  target_compile_definitions(air-display-cycle_bench PRIVATE
    STATION_FONTS_DIR="${STATION_FONTS_DIR}")
  add_dependencies(air-display-cycle_bench station-fonts)
endif()
