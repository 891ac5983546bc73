# The C interface from C: a C11 program that sees only led-matrix-c.h, on
# c-binding-object.o and the library, on the emulated board.
add_executable(c-binding_test c-binding_test.c)
set_target_properties(c-binding_test PROPERTIES
  C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF
  LINKER_LANGUAGE CXX)
station_link_object(c-binding_test c-binding-object)
target_link_libraries(c-binding_test PRIVATE matrix-lib)
add_dependencies(c-binding_test station-fonts)
add_test(NAME c-binding COMMAND c-binding_test ${STATION_FONTS_DIR}/6x9.bdf)
set_tests_properties(c-binding PROPERTIES ENVIRONMENT
  "RGB_MATRIX_EMULATOR=png=${CMAKE_CURRENT_BINARY_DIR}/c-binding.png")
