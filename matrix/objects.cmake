# The frame streams and the C interface also ship as single relocatable
# objects (stream-object.o, c-binding-object.o) for programs that link
# matrix-lib themselves; the library holds the same sources.
# station_relocatable_object(<target> <source>) makes
# ${CMAKE_CURRENT_BINARY_DIR}/<target>.o with `-r` and sets the target's
# property OBJECT_FILE to its path.
function(station_relocatable_object target source)
  set(parts ${target}-parts)
  add_library(${parts} OBJECT ${source})
  target_include_directories(${parts} PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/include)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}.o)
  # The compiler driver runs the toolchain's own linker, also when cross
  # compiling; -nostdlib keeps start files and libraries out.
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_CXX_COMPILER} -r -nostdlib -o ${output}
            $<TARGET_OBJECTS:${parts}>
    DEPENDS ${parts} $<TARGET_OBJECTS:${parts}>
    COMMAND_EXPAND_LISTS
    COMMENT "Relocatable object ${target}.o")
  add_custom_target(${target} ALL DEPENDS ${output})
  set_target_properties(${target} PROPERTIES OBJECT_FILE ${output})
endfunction()

# Links a relocatable object into a test executable, in front of the library.
function(station_link_object test_target object_target)
  get_target_property(object ${object_target} OBJECT_FILE)
  set_source_files_properties(${object} TARGET_DIRECTORY ${test_target}
    PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  target_sources(${test_target} PRIVATE ${object})
  add_dependencies(${test_target} ${object_target})
endfunction()

station_relocatable_object(stream-object
  ${CMAKE_CURRENT_SOURCE_DIR}/lib/stream/content-streamer.cc)
station_relocatable_object(c-binding-object
  ${CMAKE_CURRENT_SOURCE_DIR}/lib/c-api/led-matrix-c.cc)
