# Sets package_version: the version of what the sources at source_dir
# build. The release's is the latest entry's of package/changelog. Built
# from a git commit later than that entry's, it is the release's followed
# by +git, the commit's date and time in UTC and its short id
# (1.0.0+git20261213.094512.8eb3516): after the release and before the
# next one as dpkg orders versions, a later commit after an earlier one,
# and always the same for one commit. Without git, or from sources that
# are not a repository of their own (a tarball), it is the release's.
# Run as a script (cmake -D source_dir=DIR -P version.cmake), it prints
# the version.
file(STRINGS "${source_dir}/package/changelog" package_version LIMIT_COUNT 1)
if(NOT package_version MATCHES "^[a-z0-9][a-z0-9.+-]+ \\(([^)]+)\\) ")
  message(FATAL_ERROR "package/changelog: its first line names no package and version: ${package_version}")
endif()
set(package_version "${CMAKE_MATCH_1}")

find_program(git_command git)
if(git_command)
  # The commit checked out, and the one that last changed the changelog.
  # The sources may belong to another user than the one who builds (root):
  # only what git reads of its history is asked.
  set(git "${git_command}" -c "safe.directory=${source_dir}" -C "${source_dir}")
  execute_process(COMMAND ${git} rev-parse --show-toplevel OUTPUT_VARIABLE top
    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
  file(REAL_PATH "${source_dir}" source)
  if(status EQUAL 0)
    file(REAL_PATH "${top}" top)
  endif()
  if(status EQUAL 0 AND top STREQUAL source)
    execute_process(COMMAND ${git} log -1 --format=%H OUTPUT_VARIABLE head
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${git} log -1 --format=%H -- package/changelog OUTPUT_VARIABLE entry
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(head MATCHES "^[0-9a-f]+$" AND NOT head STREQUAL entry)
      execute_process(COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC ${git} log -1 --format=%cd --date=format-local:%Y%m%d.%H%M%S
        OUTPUT_VARIABLE when OUTPUT_STRIP_TRAILING_WHITESPACE)
      string(SUBSTRING "${head}" 0 7 id)
      string(APPEND package_version "+git${when}.${id}")
    endif()
  endif()
endif()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${package_version}")
endif()
