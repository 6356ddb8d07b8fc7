# Run by cpack once the package's files are staged: strips the programs
# as Debian's own package builds strip theirs, of their symbols and
# debugging information and of the .comment and .note sections; and gives
# every folder the mode 0755 and every file 0644, or 0755 where it is a
# program, as dpkg expects them, whatever the umask cpack ran under.
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
file(GLOB programs "${staged}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/*")
if(NOT programs)
  message(FATAL_ERROR "no program is staged in ${staged}${CPACK_PACKAGING_INSTALL_PREFIX}/bin")
endif()
execute_process(COMMAND "${CPACK_LESSONS_STRIP}" --remove-section=.comment --remove-section=.note ${programs}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${CPACK_LESSONS_STRIP} ended with ${status}")
endif()
# chmod leaves links alone where it meets them inside a folder.
execute_process(COMMAND chmod -R u=rwX,go=rX "${staged}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "chmod ended with ${status}")
endif()
