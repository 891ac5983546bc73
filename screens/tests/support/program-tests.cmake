# What the tests of the station programs share: an in-memory canvas, and
# running the program binaries on the emulated board. Included by each
# program folder that has such tests.
include_guard(GLOBAL)

set(PROGRAM_TEST_SUPPORT_DIR ${CMAKE_CURRENT_LIST_DIR})

add_library(program-test-canvas INTERFACE)
target_include_directories(program-test-canvas INTERFACE ${PROGRAM_TEST_SUPPORT_DIR})
target_link_libraries(program-test-canvas INTERFACE matrix-lib)

pkg_check_modules(GRAPHICSMAGICK REQUIRED IMPORTED_TARGET GraphicsMagick++)
add_library(program-test-support STATIC
  ${PROGRAM_TEST_SUPPORT_DIR}/program-run.cc
  ${PROGRAM_TEST_SUPPORT_DIR}/panel-picture.cc)
target_link_libraries(program-test-support PUBLIC program-test-canvas PkgConfig::GRAPHICSMAGICK)
if(CMAKE_CROSSCOMPILING_EMULATOR)
  # Program binaries are started through the cross build's emulator.
  string(REPLACE ";" "\\;" runner "${CMAKE_CROSSCOMPILING_EMULATOR}")
  target_compile_definitions(program-test-support PRIVATE "PROGRAM_TEST_RUNNER=\"${runner}\"")
endif()

# station_program_test(<test target> <program>...): the test gets each
# program's path as <PROGRAM_NAME>_BINARY and builds after it.
function(station_program_test test_target)
  foreach(program ${ARGN})
    string(TOUPPER "${program}" macro)
    string(REPLACE "-" "_" macro "${macro}")
    target_compile_definitions(${test_target} PRIVATE "${macro}_BINARY=\"$<TARGET_FILE:${program}>\"")
    add_dependencies(${test_target} ${program})
  endforeach()
endfunction()

# The tests read the station fonts from the build tree.
if(TARGET station-fonts)
  add_dependencies(program-test-support station-fonts)
endif()
