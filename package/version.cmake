# Sets package_version: the version of what the sources at source_dir
# build, decided from their commit alone (its id, its committer time and
# its message), which a full clone, a shallow one and `git archive` all
# carry, and never from the commits before it or a tag.
# - The release is the commit whose message has the trailer
#   `Release: X.Y.Z` naming the latest entry's version of
#   package/changelog: it builds X.Y.Z.
# - Any other commit builds X.Y.Z followed by +git, its committer date and
#   time in UTC and its id's first 7 digits
#   (1.0.0+git20261213.094512.8eb3516): after the release and before the
#   next one as dpkg orders versions, and a later commit after an earlier
#   one, whatever it changes.
# - Sources that are a git repository of their own ask git for the commit
#   checked out; others read package/source-commit, where `git archive`
#   writes the commit (export-subst in .gitattributes). Where that holds
#   no commit (a copy of a checkout made without git, or sources inside
#   another repository) they build X.Y.Z. A checkout whose commit git
#   cannot tell is refused rather than given the release's version.
# Run as a script (cmake -D source_dir=DIR -P version.cmake), it prints
# the version.
file(STRINGS "${source_dir}/package/changelog" package_version LIMIT_COUNT 1)
if(NOT package_version MATCHES "^[a-z0-9][a-z0-9.+-]+ \\(([^)]+)\\) ")
  message(FATAL_ERROR "package/changelog: its first line names no package and version: ${package_version}")
endif()
set(package_version "${CMAKE_MATCH_1}")

# The commit, one line each: its full id and committer time (seconds
# since 1970), then its Release trailers' values. package/source-commit
# holds them as `git archive` wrote them there, or else the format it
# writes them in, which git is asked in.
file(STRINGS "${source_dir}/package/source-commit" commit REGEX "^[^#]")
if(commit MATCHES "\\$Format:([^$]*)\\$")
  set(format "${CMAKE_MATCH_1}")
  set(commit "")
  set(why "git is not installed")
  find_program(git_command git)
  if(git_command)
    # The sources may belong to another user than the one who builds
    # (root): only what git reads of the commit is asked.
    set(git "${git_command}" -c "safe.directory=${source_dir}" -C "${source_dir}")
    execute_process(COMMAND ${git} rev-parse --show-toplevel OUTPUT_VARIABLE top
      OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_VARIABLE why)
    file(REAL_PATH "${source_dir}" source)
    if(status EQUAL 0)
      file(REAL_PATH "${top}" top)
    endif()
    if(status EQUAL 0 AND top STREQUAL source)
      execute_process(COMMAND ${git} log -1 "--format=${format}" OUTPUT_VARIABLE commit ERROR_VARIABLE why)
      string(REPLACE "\n" ";" commit "${commit}")
    endif()
  endif()
  if(commit STREQUAL "" AND EXISTS "${source_dir}/.git")
    string(STRIP "${why}" why)
    if(why STREQUAL "")
      set(why "git takes it for a part of ${top}")
    endif()
    message(FATAL_ERROR "${source_dir}: which commit is checked out cannot be told (${why}), "
      "and with it the version")
  endif()
endif()

# The first line is the commit's; a Release trailer naming the
# changelog's version makes it the release.
set(stamp "")
set(is_release FALSE)
foreach(commit_line IN LISTS commit)
  if(stamp STREQUAL "")
    set(stamp "${commit_line}")
  elseif(commit_line STREQUAL package_version)
    set(is_release TRUE)
  endif()
endforeach()
if(stamp MATCHES "^([0-9a-f]+) ([0-9]+)$" AND NOT is_release)
  set(id "${CMAKE_MATCH_1}")
  set(time "${CMAKE_MATCH_2}")
  # The committer time as a date in UTC: string(TIMESTAMP) gives
  # SOURCE_DATE_EPOCH's time where it is set.
  unset(epoch)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${time}")
  string(TIMESTAMP when "%Y%m%d.%H%M%S" UTC)
  if(DEFINED epoch)
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
  else()
    unset(ENV{SOURCE_DATE_EPOCH})
  endif()
  string(SUBSTRING "${id}" 0 7 id)
  string(APPEND package_version "+git${when}.${id}")
endif()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${package_version}")
endif()
