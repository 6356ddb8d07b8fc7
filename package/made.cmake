# Run by cpack once the package is made: each member of the package's ar
# archive gets the mode that dpkg-deb gives it, 100644, in place of the
# mode of the file cpack wrote it from (which the umask set), so that the
# package is the same bytes whatever the umask.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  file(SIZE "${deb}" size)
  # "!<arch>\n", then each member: a header of 60 characters (the mode in
  # the 8 from the 40th, the size in the 10 from the 48th), and its data,
  # padded to an even length.
  set(offset 8)
  while(offset LESS size)
    file(READ "${deb}" header OFFSET ${offset} LIMIT 60)
    string(SUBSTRING "${header}" 48 10 length)
    string(STRIP "${length}" length)
    if(NOT length MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${deb}: no member's header at ${offset}")
    endif()
    math(EXPR mode_at "${offset} + 40")
    execute_process(COMMAND sh -c "printf '100644  ' | dd of=\"$0\" bs=1 seek=\"$1\" conv=notrunc status=none"
      "${deb}" ${mode_at} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${deb}: the mode at ${mode_at} could not be written")
    endif()
    math(EXPR offset "${offset} + 60 + ${length} + ${length} % 2")
  endwhile()
endforeach()
