# Fails unless the README shows each of the package check's applications
# exactly as the file is, inside a fenced block of its language.
#   cmake -DSOURCE_DIR=<top of the tree> -P readme-examples.cmake
file(READ ${SOURCE_DIR}/README.md readme)
foreach(pair "c:app.c" "c++:app.cc" "python:app.py")
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 language)
  list(GET pair 1 name)
  file(READ ${SOURCE_DIR}/packaging/check/${name} content)
  string(FIND "${readme}" "```${language}\n${content}```\n" at)
  if(at EQUAL -1)
    message(SEND_ERROR "README.md does not show packaging/check/${name} as it is "
      "(a block of ```${language} ... ```)")
  endif()
endforeach()
