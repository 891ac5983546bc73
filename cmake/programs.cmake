# The station's programs, written once, as <folder>/<program>; STATION_UNITS
# are the ones that run as systemd units (packaging/<unit>.service).
# Included by CMakeLists.txt. The scripts (tools/check-deliverables,
# tools/package-check, tools/screenshots) read the lists with
#   cmake -DLIST=programs|units|paths -P cmake/programs.cmake
# which prints one name a line.
set(STATION_PROGRAM_PATHS
  air-display/air-display
  air-net-display/air-net-display
  air-file-display/air-file-display
  boot-splash/boot-splash
  screens/panel-label-test
  screens/welcome-screen
  screens/welcome-screen-plain)
set(STATION_UNITS air-display air-net-display air-file-display boot-splash)

set(STATION_PROGRAMS)
set(STATION_PROGRAM_FOLDERS)
foreach(path ${STATION_PROGRAM_PATHS})
  get_filename_component(name ${path} NAME)
  get_filename_component(folder ${path} DIRECTORY)
  list(APPEND STATION_PROGRAMS ${name})
  list(APPEND STATION_PROGRAM_FOLDERS ${folder})
endforeach()
list(REMOVE_DUPLICATES STATION_PROGRAM_FOLDERS)

if(CMAKE_SCRIPT_MODE_FILE)
  if(LIST STREQUAL "programs")
    set(names ${STATION_PROGRAMS})
  elseif(LIST STREQUAL "units")
    set(names ${STATION_UNITS})
  elseif(LIST STREQUAL "paths")
    set(names ${STATION_PROGRAM_PATHS})
  else()
    message(FATAL_ERROR "LIST=programs, units or paths")
  endif()
  string(JOIN "\n" text ${names})
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${text}")
endif()
