# The Debian package of the four programs (cmake --build build --target
# package): what `cmake --install` puts under a prefix, put under /usr,
# stripped as Debian strips its programs, owned by root, each folder 0755
# and each file 0644 or 0755 whatever the umask. Installing puts the
# manual page and the doc folder that Debian asks for there too. Its
# version is the sources' (package/version.cmake), asked as it is made.

# The manual page, made from the first program's --help, and the doc
# folder: written and compressed as they are installed.
list(GET LESSON_PROGRAMS 0 manual_page)
install(CODE "
  set(programs \"${LESSON_PROGRAMS}\")
  set(program \"$<TARGET_FILE:${manual_page}>\")
  set(desktop_dir \"${CMAKE_SOURCE_DIR}/desktop\")
  set(version \"${PACKAGE_NAME} \${package_version}\")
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
# The staged programs are stripped as Debian's own are, and the modes made
# dpkg's, once everything is staged; the archive's members get dpkg-deb's
# mode once the package is made.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/staged.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/made.cmake)
set(CPACK_LESSONS_STRIP ${CMAKE_STRIP})
# cpack reads the version, and the date from the environment, as it makes
# the package.
set(source_dir ${CMAKE_SOURCE_DIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/cpack_options.cmake.in ${CMAKE_BINARY_DIR}/CPackOptions.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackOptions.cmake)
include(CPack)
