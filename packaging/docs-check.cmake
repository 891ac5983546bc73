# Fails unless the documents that show the same thing show it alike:
# - the README shows each of the package check's applications exactly as
#   the file is, inside a fenced block of its language;
# - the README's troubleshooting table is the operator's guide's.
#   cmake -DSOURCE_DIR=<top of the tree> -P docs-check.cmake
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

# The table: its lines from the header to the first line that is no row.
function(troubleshooting_table file out)
  file(READ ${file} text)
  string(REGEX MATCH "\n\\| message or sign \\|[^\n]*\n(\\|[^\n]*\n)*" table "${text}")
  set(${out} "${table}" PARENT_SCOPE)
endfunction()
troubleshooting_table(${SOURCE_DIR}/README.md readme_table)
troubleshooting_table(${SOURCE_DIR}/docs/operator-guide.md guide_table)
if(readme_table STREQUAL "")
  message(SEND_ERROR "README.md has no troubleshooting table")
elseif(NOT readme_table STREQUAL guide_table)
  message(SEND_ERROR "the troubleshooting tables of README.md and "
    "docs/operator-guide.md differ")
endif()
