# The layers of the library include only downwards: each case compiles a
# file of one layer, with that layer's include folders and definitions, that
# includes one header, and says whether the build must take it or refuse it.
# Included as rules by the tests folder; run with `cmake -P` it is the check
# itself (-DCOMPILER=... -DCASES=... -DLAYERS=... -DWORK=...).
if(CMAKE_SCRIPT_MODE_FILE)
  file(MAKE_DIRECTORY ${WORK})
  string(REPLACE "|" ";" cases "${CASES}")
  string(REPLACE "|" ";" layers "${LAYERS}")
  string(REPLACE "," ";" common_flags "${FLAGS}")
  foreach(case ${cases})
    string(REPLACE " " ";" case "${case}")
    list(GET case 0 layer)
    list(GET case 1 header)
    list(GET case 2 expected)
    # LAYERS: <layer>=<flag>,<flag>...|... as the rules below write it.
    set(flags)
    foreach(entry ${layers})
      if(entry MATCHES "^${layer}=(.*)$")
        string(REPLACE "," ";" flags "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    if(NOT flags)
      message(SEND_ERROR "no layer ${layer}")
      continue()
    endif()
    string(MAKE_C_IDENTIFIER "${layer}-${header}" probe)
    set(source ${WORK}/${probe}.cc)
    file(WRITE ${source} "#include \"${header}\"\n")
    execute_process(
      COMMAND ${COMPILER} ${common_flags} ${flags} -fsyntax-only -x c++ ${source}
      RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(status EQUAL 0)
      set(outcome takes)
    else()
      set(outcome refuses)
    endif()
    if(NOT outcome STREQUAL expected)
      message(SEND_ERROR
        "the ${layer} layer ${outcome} \"${header}\" (expected: ${expected})\n${output}")
    else()
      message(STATUS "${layer} ${outcome} \"${header}\"")
    endif()
  endforeach()
  return()
endif()

# <layer> <header> takes|refuses: a header of the layer or one below is
# taken, one above is refused; the emulator's headers are refused outside
# the platform layers.
set(layer_include_cases
  "drawing graphics.h takes"
  "drawing utf8-internal.h takes"
  "drawing platform.h refuses"
  "drawing gpio.h refuses"
  "drawing led-matrix-impl.h refuses"
  "stream content-streamer.h takes"
  "stream framebuffer-internal.h refuses"
  "c-api led-matrix-c.h takes"
  "c-api led-matrix-impl.h refuses"
  "core led-matrix-impl.h takes"
  "core framebuffer-internal.h takes"
  "core multiplex-mappers-internal.h takes"
  "core platform.h takes"
  "core emulator/emulator.h refuses"
  "core pi-platform.h refuses"
  "core bdf-font-internal.h refuses"
  "mapping multiplex-mappers-internal.h takes"
  "mapping framebuffer-internal.h refuses"
  "frame framebuffer-internal.h takes"
  "frame gpio.h takes"
  "frame led-matrix-impl.h refuses"
  "frame multiplex-mappers-internal.h refuses"
  "board gpio.h takes"
  "board register-access.h takes"
  "board framebuffer-internal.h refuses"
  "board emulator/emulator.h refuses"
  "board pi-family.h refuses"
  "board register-mapping.h refuses"
  "pi pi-family.h takes"
  "pi pin-pulser.h takes"
  "pi emulator/emulator.h refuses"
  "pi framebuffer-internal.h refuses"
  "platform platform.h takes"
  "platform fatal-assert.h takes"
  "platform gpio.h refuses"
  "platform pi-family.h refuses"
  "platform framebuffer-internal.h refuses"
  "emulator emulator/emulator.h takes"
  "emulator pi-family.h takes"
  "emulator framebuffer-internal.h refuses"
  "emulator led-matrix-impl.h refuses"
  "base gpio-bits.h takes"
  "base platform.h refuses")

set(layer_flags)
foreach(layer base platform pi emulator choice board frame mapping core drawing stream
              c-api)
  set(target matrix-${layer})
  set(includes "$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>")
  set(definitions "$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>")
  list(APPEND layer_flags
    "${layer}=$<JOIN:-I$<JOIN:${includes},$<COMMA>-I>,>$<$<BOOL:${definitions}>:,-D$<JOIN:${definitions},$<COMMA>-D>>")
endforeach()
set(layer_compiler_flags -std=c++17)
if(CMAKE_SYSROOT)
  list(APPEND layer_compiler_flags --sysroot=${CMAKE_SYSROOT})
endif()
string(JOIN "|" layer_include_case_list ${layer_include_cases})
string(JOIN "|" layer_flag_list ${layer_flags})
string(JOIN "," layer_compiler_flag_list ${layer_compiler_flags})
add_test(NAME layer-includes
  COMMAND ${CMAKE_COMMAND} -DCOMPILER=${CMAKE_CXX_COMPILER}
    "-DFLAGS=${layer_compiler_flag_list}" "-DCASES=${layer_include_case_list}"
    "-DLAYERS=${layer_flag_list}" -DWORK=${CMAKE_CURRENT_BINARY_DIR}/layer-includes
    -P ${CMAKE_CURRENT_LIST_FILE})
