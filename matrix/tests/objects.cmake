# Tests of the relocatable objects. Included as rules by the tests folder;
# run with `cmake -P` it is the check that an object calls no library
# functions but the allowed ones (-DNM=... -DOBJECT=... -DALLOWED=a|b).
if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND ${NM} -u -C ${OBJECT}
    OUTPUT_VARIABLE undefined RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${OBJECT}")
  endif()
  # Functions only: sanitizer builds add references to the type info too.
  string(REGEX MATCHALL "rgb_matrix::[^\n]*\\([^\n]*" references
    "${undefined}")
  string(REPLACE "|" ";" allowed "${ALLOWED}")
  foreach(reference ${references})
    list(FIND allowed "${reference}" index)
    if(index EQUAL -1)
      message(SEND_ERROR "${OBJECT} refers to ${reference}")
    endif()
  endforeach()
  message(STATUS "library references of ${OBJECT}: ${references}")
  return()
endif()

# The stream tests run on stream-object.o; the library resolves the rest.
station_link_object(content-streamer_test stream-object)
get_target_property(stream_object stream-object OBJECT_FILE)
# size_t as the demangler spells it: unsigned int on 32-bit systems.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(size_type "unsigned int")
else()
  set(size_type "unsigned long")
endif()
add_test(NAME stream-object-references
  COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DOBJECT=${stream_object}
    "-DALLOWED=rgb_matrix::FrameCanvas::Serialize(char const**, ${size_type}*) const|rgb_matrix::FrameCanvas::Deserialize(char const*, ${size_type})"
    -P ${CMAKE_CURRENT_LIST_FILE})

# What the C drawing functions draw, on c-binding-object.o.
station_link_object(led-matrix-c_test c-binding-object)
add_dependencies(led-matrix-c_test station-fonts)

# The checks before a matrix is made, on c-binding-object.o.
station_link_object(c-options-check_test c-binding-object)
