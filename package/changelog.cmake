# The changelog's latest entry names the package, its release (the
# project's version) and its maintainer, and dates the release.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog changelog)
list(GET changelog 0 latest)
if(NOT latest MATCHES "^([a-z0-9][a-z0-9.+-]+) \\(([^)]+)\\) ")
  message(FATAL_ERROR "package/changelog: its first line names no package and version: ${latest}")
endif()
set(PACKAGE_NAME ${CMAKE_MATCH_1})
if(NOT CMAKE_MATCH_2 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "package/changelog: its latest entry is for ${CMAKE_MATCH_2}, the project is ${PROJECT_VERSION}")
endif()
list(FILTER changelog INCLUDE REGEX "^ -- ")
list(GET changelog 0 signature)
string(REGEX REPLACE "^ -- (.*>)  .*$" "\\1" maintainer "${signature}")
# Its date is the release's: the manual page's and every packaged file's
# (SOURCE_DATE_EPOCH, as Debian's own package builds take it), so that the
# package is the same bytes whenever and wherever it is made.
string(REGEX REPLACE "^ -- .*>  " "" released "${signature}")
execute_process(COMMAND date -u -d "${released}" +%s OUTPUT_VARIABLE PACKAGE_EPOCH
  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT PACKAGE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "package/changelog: its latest entry's date is not one: ${released}")
endif()
execute_process(COMMAND date -u -d "@${PACKAGE_EPOCH}" +%Y-%m-%d OUTPUT_VARIABLE PACKAGE_DATE
  OUTPUT_STRIP_TRAILING_WHITESPACE)
