# The station fonts test reads the fonts the build generates.
add_dependencies(station-fonts_test station-fonts)
