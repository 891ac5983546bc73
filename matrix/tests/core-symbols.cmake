# Above the platform seam nothing knows the emulated board: no object of
# the layers that name no board family refers to an emulator symbol.
# Included as rules by the tests folder; run with `cmake -P` it is the check
# itself (-DNM=... -DOBJECTS=a|b|...).
if(CMAKE_SCRIPT_MODE_FILE)
  string(REPLACE "|" ";" objects "${OBJECTS}")
  list(LENGTH objects count)
  if(count EQUAL 0)
    message(FATAL_ERROR "no objects to check")
  endif()
  foreach(object ${objects})
    execute_process(COMMAND ${NM} -C -u ${object}
      OUTPUT_VARIABLE undefined RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${NM} failed on ${object}")
    endif()
    string(REGEX MATCHALL "[^\n]*(Emulat|emulator::)[^\n]*" references
      "${undefined}")
    foreach(reference ${references})
      message(SEND_ERROR "${object} refers to the emulator: ${reference}")
    endforeach()
  endforeach()
  message(STATUS "${count} objects, none refers to the emulator")
  return()
endif()

set(core_objects)
foreach(layer ${MATRIX_FAMILY_BLIND_LAYERS})
  list(APPEND core_objects "$<JOIN:$<TARGET_OBJECTS:matrix-${layer}>,|>")
endforeach()
string(JOIN "|" core_object_list ${core_objects})
add_test(NAME core-names-no-emulator
  COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} "-DOBJECTS=${core_object_list}"
    -P ${CMAKE_CURRENT_LIST_FILE})
