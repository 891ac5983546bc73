# The Python package's set_image against the C interface's: an embedded
# Debian Python that imports the package from the source tree and loads the
# shared library of this build. Not in cross builds (the host's Python).
set(python_bench python-set-image_bench)
if(NOT CMAKE_CROSSCOMPILING AND NOT Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3)  # Debian's, with its NumPy.
endif()
if(NOT CMAKE_CROSSCOMPILING)
  find_package(Python3 COMPONENTS Interpreter Development.Embed)
endif()
if(TARGET matrix-c AND Python3_Development.Embed_FOUND)
  target_link_libraries(${python_bench} PRIVATE Python3::Python)
  target_compile_definitions(${python_bench} PRIVATE
    PACKAGE_DIR="${PROJECT_SOURCE_DIR}/python"
    BRIZELPANEL_LIBRARY="$<TARGET_FILE:matrix-c>")
  add_dependencies(${python_bench} matrix-c)
else()
  message(STATUS "${python_bench} left out: needs the Python headers (python3-dev) and libmatrix-c")
  set_target_properties(${python_bench} PROPERTIES EXCLUDE_FROM_ALL TRUE)
endif()
