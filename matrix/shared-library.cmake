# The C interface as a shared library, libmatrix-c.so, for programs that load
# it at run time (the Python package). The static library is built without
# position-independent code, so this one compiles the same layers once more
# with it. Only the C functions are exported (led-matrix-c.map): the C++
# classes stay private and can change without breaking the loaders.
# Sanitizer and fuzz builds leave it out: nothing there loads it.
if(NOT STATION_SANITIZE AND NOT STATION_BUILD_FUZZ)
  include(GNUInstallDirs)
  # Each object layer of matrix-lib gets a position-independent twin with
  # the same sources, include folders, definitions and options.
  get_target_property(matrix_lib_parts matrix-lib SOURCES)
  set(matrix_c_parts)
  foreach(part ${matrix_lib_parts})
    if(NOT part MATCHES "^\\$<TARGET_OBJECTS:([^>]+)>$")
      list(APPEND matrix_c_parts ${part})
      continue()
    endif()
    set(layer ${CMAKE_MATCH_1})
    get_target_property(layer_sources ${layer} SOURCES)
    add_library(${layer}-pic OBJECT ${layer_sources})
    foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS
                     LINK_LIBRARIES)
      get_target_property(value ${layer} ${property})
      if(value)
        set_property(TARGET ${layer}-pic PROPERTY ${property} ${value})
      endif()
    endforeach()
    set_target_properties(${layer}-pic PROPERTIES POSITION_INDEPENDENT_CODE ON)
    list(APPEND matrix_c_parts $<TARGET_OBJECTS:${layer}-pic>)
  endforeach()
  set(matrix_c_map ${CMAKE_CURRENT_SOURCE_DIR}/lib/c-api/led-matrix-c.map)
  add_library(matrix-c SHARED ${matrix_c_parts})
  target_include_directories(matrix-c PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(matrix-c PRIVATE Threads::Threads PNG::PNG)
  target_link_options(matrix-c PRIVATE
    -Wl,--version-script=${matrix_c_map} -Wl,--no-undefined)
  set_target_properties(matrix-c PROPERTIES
    POSITION_INDEPENDENT_CODE ON LINKER_LANGUAGE CXX
    VERSION 1.0.0 SOVERSION 1
    LINK_DEPENDS ${matrix_c_map})
  # The library itself for programs that run (component runtime), its
  # development link libmatrix-c.so for those that are built (library).
  install(TARGETS matrix-c
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
      COMPONENT runtime NAMELINK_COMPONENT library)
endif()
