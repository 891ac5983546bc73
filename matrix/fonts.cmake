# The station's two fonts, converted at build time from Debian's public-domain
# X11 misc-fixed fonts (package xfonts-base, ISO 10646 encoding) with pcf2bdf.
# Tests and programs that need them depend on the target station-fonts and
# find them in STATION_FONTS_DIR.
find_program(PCF2BDF_EXECUTABLE pcf2bdf)
if(NOT PCF2BDF_EXECUTABLE)
  message(FATAL_ERROR "pcf2bdf not found: install the Debian package pcf2bdf (tools/deps)")
endif()
set(STATION_X11_FONT_DIR /usr/share/fonts/X11/misc CACHE PATH
  "Where xfonts-base keeps the misc-fixed PCF fonts")
set(STATION_FONTS_DIR ${CMAKE_BINARY_DIR}/matrix/fonts CACHE INTERNAL
  "The generated station fonts")
if(NOT DEFINED STATION_ROOT_INSTALL_DIR)
  set(STATION_ROOT_INSTALL_DIR /var/www/brizel_station CACHE PATH
    "The station root the programs' files are installed under")
endif()

set(station_font_files)
foreach(font 6x9 9x18B)
  set(pcf ${STATION_X11_FONT_DIR}/${font}.pcf.gz)
  if(NOT EXISTS ${pcf})
    message(FATAL_ERROR "${pcf} not found: install the Debian package xfonts-base (tools/deps)")
  endif()
  set(bdf ${STATION_FONTS_DIR}/${font}.bdf)
  # Written under a temporary name first: an interrupted run leaves no
  # half font behind that a later build would take as done.
  add_custom_command(OUTPUT ${bdf}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${STATION_FONTS_DIR}
    COMMAND ${PCF2BDF_EXECUTABLE} -o ${bdf}.tmp ${pcf}
    COMMAND ${CMAKE_COMMAND} -E rename ${bdf}.tmp ${bdf}
    DEPENDS ${pcf}
    COMMENT "Converting ${font}.pcf.gz to ${font}.bdf"
    VERBATIM)
  list(APPEND station_font_files ${bdf})
endforeach()
add_custom_target(station-fonts ALL DEPENDS ${station_font_files})
install(FILES ${station_font_files}
  DESTINATION ${STATION_ROOT_INSTALL_DIR}/matrix/fonts COMPONENT display)
