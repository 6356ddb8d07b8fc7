# The Debian package of the four programs (cmake --build build --target
# package): what `cmake --install` puts under a prefix, put under /usr,
# stripped, owned by root. Installing puts the manual page and the doc
# folder that Debian asks for there too. The changelog's latest entry
# names the package, its version (the project's) and its maintainer.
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

# The manual page, made from the first program's --help, and the doc
# folder: written and compressed as they are installed.
list(GET LESSON_PROGRAMS 0 manual_page)
install(CODE "
  set(programs \"${LESSON_PROGRAMS}\")
  set(program \"$<TARGET_FILE:${manual_page}>\")
  set(desktop_dir \"${CMAKE_SOURCE_DIR}/desktop\")
  set(version \"${PACKAGE_NAME} ${PROJECT_VERSION}\")
  set(date \"${PACKAGE_DATE}\")
  set(changelog \"${CMAKE_CURRENT_LIST_DIR}/changelog\")
  set(copyright \"${CMAKE_CURRENT_LIST_DIR}/copyright\")
  set(work_dir \"${CMAKE_BINARY_DIR}/package\")
  set(man_dir \"${CMAKE_INSTALL_MANDIR}\")
  set(doc_dir \"${CMAKE_INSTALL_DATAROOTDIR}/doc/${PACKAGE_NAME}\")
  include(\"${CMAKE_CURRENT_LIST_DIR}/install_docs.cmake\")")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PACKAGE_NAME})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${maintainer}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "classroom geometry lessons for lower-secondary school")
# The extended description, in lines as Debian's tools show them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Four programs for the plane geometry of the second year of"
  "lower-secondary school, one textbook unit each:"
  " - Kelvaro: isosceles, equilateral and right triangles;"
  " - Sindrel: parallelograms, their properties and the conditions for one;"
  " - Orbanet: rectangles, rhombuses, squares and their diagonals;"
  " - Dravolin: parallel lines and area."
  "Each shows its unit as screens, a figure on a grid with the explanations"
  "beside it, one step a key press, in a maximised window meant for a"
  "projector. The screens are in Japanese. Each program has a desktop entry"
  "under Education and starts from its name in a terminal.")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the programs link, as dpkg-shlibdeps finds them, and the
# fonts the screens are drawn in.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-morisawa-bizud-gothic, fonts-liberation2, fonts-dejavu-core")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# cpack reads the date from the environment as it writes the archives.
configure_file(${CMAKE_CURRENT_LIST_DIR}/cpack_options.cmake.in ${CMAKE_BINARY_DIR}/CPackOptions.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackOptions.cmake)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
