# Takes back what `cmake --install` placed under a prefix, as the record
# beside this script lists it (package/install_record.cmake writes both):
#   cmake -P PREFIX/share/geometry-lessons/remove.cmake
# The prefix is the folder two levels above this script. A file or link is
# removed only while it is still what the install placed, lies under the
# prefix, is reached through no link (the real path of its folder is the
# prefix's real path joined with the rest of its path), and is not a
# package's as dpkg tells of its path and its real path; each kept one is
# said, with why. Only the user who installed (the record's owner) or
# root removes anything. "Removed" is said once a file is gone; one that
# could not be removed is said with the reason. When all that should go
# went, the record, this script and the folders the install made go too,
# where nothing else is in them now. Otherwise the record keeps what
# stays, this script stays, the run ends non-zero, and its last line says
# who can finish the job with the same command.
#
# Included with record_functions_only set, it only defines the functions
# that write and read the record, so that the install writes it as this
# script reads it.
cmake_minimum_required(VERSION 3.20)

# The record holds one entry a line: "file SHA256 PATH", "link
# SHA256-OF-ITS-TEXT PATH", "folder - PATH", and "prefix - PATH" for the
# prefix the install was given. Its paths are the bytes of the file
# system's names (UTF-8), with %, the characters that CMake's lists treat
# as their own (; [ ] \) and line breaks written as %XX; a list of such
# paths keeps each one whole.
function(record_code out path mode)
  set(codes 25 5C 3B 5B 5D 0A 0D)
  if(mode STREQUAL "DECODE")
    list(REVERSE codes)
  endif()
  foreach(code IN LISTS codes)
    math(EXPR byte "0x${code}")
    string(ASCII ${byte} raw)
    if(mode STREQUAL "ENCODE")
      string(REPLACE "${raw}" "%${code}" path "${path}")
    else()
      string(REPLACE "%${code}" "${raw}" path "${path}")
    endif()
  endforeach()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# A text of paths as they are, each line of it made fit to be an item of
# a list: its % kept, the characters that CMake's lists treat as their
# own encoded.
function(record_items out text)
  foreach(raw "\\" ";" "[" "]")
    record_code(code "${raw}" ENCODE)
    string(REPLACE "${raw}" "${code}" text "${text}")
  endforeach()
  string(REPLACE "\n" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A path with its `.` and `..` resolved as written, its `//` made one, and
# no slash at its end.
function(record_normal out path)
  cmake_path(SET path NORMALIZE "${path}")
  if(path MATCHES "^(/.*[^/])/+$")
    set(path "${CMAKE_MATCH_1}")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# The folder that holds `path` (a path as written, no slash at its end).
function(record_parent out path)
  string(REGEX REPLACE "/[^/]*$" "" path "${path}")
  if(path STREQUAL "")
    set(path "/")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# The record's entries, "KIND HASH PATH" with PATH encoded, read as bytes
# (the record is UTF-8; a line is never cut at a byte that is not ASCII).
# A path that an earlier record wrote as it is, unencoded, reads as its
# encoding.
function(record_read out record)
  file(READ "${record}" text)
  record_items(lines "${text}")
  set(entries "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^(file|link|folder|prefix) ([-0-9a-f]+) (/.*)$")
      list(APPEND entries "${line}")
    endif()
  endforeach()
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

if(record_functions_only)
  return()
endif()

# A word for a shell, quoted where it holds anything but the plain
# characters.
function(shell_word out word)
  if(NOT word MATCHES "^[A-Za-z0-9_./+,:@-]+$")
    string(REPLACE "'" "'\\''" word "${word}")
    set(word "'${word}'")
  endif()
  set(${out} "${word}" PARENT_SCOPE)
endfunction()

# What `command` said on its first line of stderr after its last ": ",
# such as "Permission denied".
function(reason_of out said)
  string(REGEX REPLACE "\n.*" "" said "${said}")
  string(REGEX REPLACE "^.*: " "" said "${said}")
  set(${out} "${said}" PARENT_SCOPE)
endfunction()

set(record "${CMAKE_CURRENT_LIST_DIR}/installed")
set(script "${CMAKE_CURRENT_LIST_FILE}")
shell_word(script_word "${script}")
if(NOT EXISTS "${record}")
  message(FATAL_ERROR " ${record} is missing: nothing here says what the install placed.")
endif()
record_read(entries "${record}")

# The prefix as the install was given it (as this script lies, for a
# record without one), and as it really is: two levels above this
# script's real folder.
record_parent(prefix "${CMAKE_CURRENT_LIST_DIR}")
record_parent(prefix "${prefix}")
record_normal(prefix "${prefix}")
foreach(line IN LISTS entries)
  if(line MATCHES "^prefix - (.*)$")
    record_code(prefix "${CMAKE_MATCH_1}" DECODE)
  endif()
endforeach()
file(REAL_PATH "${CMAKE_CURRENT_LIST_DIR}/../.." real_prefix)

# Who may remove: the user who installed (the record's owner), or root.
execute_process(COMMAND id -u OUTPUT_VARIABLE me OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND stat -c "%u %g %U" -- "${record}" OUTPUT_VARIABLE owner OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX REPLACE " .*" "" owner_id "${owner}")
string(REGEX REPLACE "^[^ ]* ([^ ]*) .*" "\\1" owner_group "${owner}")
string(REGEX REPLACE "^[^ ]* [^ ]* " "" owner_name "${owner}")
if(owner_id STREQUAL "0")
  set(installer "root's")
  set(finisher "root can, with: sudo cmake -P ${script_word}")
elseif(owner_name STREQUAL "UNKNOWN")
  set(installer "user ${owner_id}'s")
  set(finisher "the user who installed it (uid ${owner_id}) can, with: cmake -P ${script_word}")
else()
  set(installer "${owner_name}'s")
  set(finisher "${owner_name}, who installed it, can, with: cmake -P ${script_word}")
endif()
set(permitted FALSE)
if(me STREQUAL "0" OR me STREQUAL owner_id)
  set(permitted TRUE)
endif()

# Where an entry's path (as written) lies: `where` is "inside" the
# prefix (`rest` the rest of the path, "" for the prefix itself), "above"
# it (a folder made on the way to it), or "outside"; `expected` is where
# it really is when no folder on the way has changed.
function(entry_place path)
  set(where "outside")
  set(rest "")
  set(expected "")
  string(LENGTH "${prefix}/" length)
  string(SUBSTRING "${path}/" 0 ${length} start)
  if(prefix STREQUAL "/" OR start STREQUAL "${prefix}/")
    set(where "inside")
    string(REGEX REPLACE "^/" "" rest "${path}")
    if(NOT prefix STREQUAL "/")
      string(SUBSTRING "${path}/" ${length} -1 rest)
      string(REGEX REPLACE "/$" "" rest "${rest}")
    endif()
    if(rest STREQUAL "")
      set(expected "${real_prefix}")
    elseif(real_prefix STREQUAL "/")
      set(expected "/${rest}")
    else()
      set(expected "${real_prefix}/${rest}")
    endif()
  else()
    set(above "${prefix}")
    set(real "${real_prefix}")
    while(NOT above STREQUAL "/")
      record_parent(above "${above}")
      record_parent(real "${real}")
      if(above STREQUAL path)
        set(where "above")
        set(expected "${real}")
        break()
      endif()
    endwhile()
  endif()
  set(where "${where}" PARENT_SCOPE)
  set(rest "${rest}" PARENT_SCOPE)
  set(expected "${expected}" PARENT_SCOPE)
endfunction()

# What dpkg's database counts as a package's (or diverts), asked once,
# of each path as written and as it really is; dpkg reads * ? [ ] and \
# in what it is asked as patterns, so they are escaped.
set(asked "")
foreach(line IN LISTS entries)
  if(line MATCHES "^(file|link|folder) [-0-9a-f]+ (/.*)$")
    record_code(path "${CMAKE_MATCH_2}" DECODE)
    record_normal(path "${path}")
    set(names "${path}")
    record_parent(dir "${path}")
    if(IS_DIRECTORY "${dir}")
      file(REAL_PATH "${dir}" real_dir)
      get_filename_component(name "${path}" NAME)
      string(APPEND names "\n${real_dir}/${name}")
    endif()
    foreach(c "\\" "*" "?" "[" "]")
      string(REPLACE "${c}" "\\${c}" names "${names}")
    endforeach()
    string(APPEND asked "${names}\n")
  endif()
endforeach()
set(packaged "")
find_program(dpkg_query dpkg-query)
if(dpkg_query AND NOT asked STREQUAL "")
  execute_process(COMMAND sh -c "printf '%s' \"$0\" | xargs -d '\\n' -- \"$1\" --search" "${asked}" "${dpkg_query}"
    OUTPUT_VARIABLE said ERROR_QUIET)
  record_items(said "${said}")
  foreach(line IN LISTS said)
    if(line MATCHES "^[^/]*: (/.*)$")
      list(APPEND packaged "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endif()

# Whether dpkg counts the path (as written) or its real path as a
# package's.
function(is_packaged out path)
  set(${out} FALSE PARENT_SCOPE)
  record_code(code "${path}" ENCODE)
  record_parent(dir "${path}")
  if(code IN_LIST packaged)
    set(${out} TRUE PARENT_SCOPE)
  elseif(IS_DIRECTORY "${dir}")
    file(REAL_PATH "${dir}" real_dir)
    get_filename_component(name "${path}" NAME)
    record_code(code "${real_dir}/${name}" ENCODE)
    if(code IN_LIST packaged)
      set(${out} TRUE PARENT_SCOPE)
    endif()
  endif()
endfunction()

set(removed 0)
set(not_removed 0)
set(kept_changed 0)
set(kept_packaged 0)
set(kept_outside 0)
set(kept_linked 0)
set(reasons "")
set(folders "")

function(say_not_removed path reason)
  message(STATUS "Not removed (${reason}): ${path}")
  math(EXPR n "${not_removed} + 1")
  set(not_removed ${n} PARENT_SCOPE)
  if(NOT reason IN_LIST reasons)
    set(reasons ${reasons} "${reason}" PARENT_SCOPE)
  endif()
endfunction()

foreach(line IN LISTS entries)
  if(NOT line MATCHES "^(file|link|folder) ([-0-9a-f]+) (/.*)$")
    continue()
  endif()
  set(kind "${CMAKE_MATCH_1}")
  set(hash "${CMAKE_MATCH_2}")
  record_code(path "${CMAKE_MATCH_3}" DECODE)
  record_normal(path "${path}")
  if(kind STREQUAL "folder")
    record_code(code "${path}" ENCODE)
    list(APPEND folders "${code}")
    continue()
  endif()
  if(NOT EXISTS "${path}" AND NOT IS_SYMLINK "${path}")
    continue()
  endif()
  entry_place("${path}")
  record_parent(dir "${path}")
  record_parent(expected_dir "${expected}")
  file(REAL_PATH "${dir}" real_dir)
  set(now "")
  if(kind STREQUAL "link" AND IS_SYMLINK "${path}")
    file(READ_SYMLINK "${path}" text)
    string(SHA256 now "${text}")
  elseif(kind STREQUAL "file" AND NOT IS_SYMLINK "${path}" AND NOT IS_DIRECTORY "${path}")
    file(SHA256 "${path}" now)
  endif()
  if(NOT where STREQUAL "inside" OR rest STREQUAL "")
    message(STATUS "Kept, outside the prefix: ${path}")
    math(EXPR kept_outside "${kept_outside} + 1")
    continue()
  endif()
  if(NOT real_dir STREQUAL expected_dir)
    message(STATUS "Kept, reached through a link: ${path}")
    math(EXPR kept_linked "${kept_linked} + 1")
    continue()
  endif()
  is_packaged(package "${path}")
  if(package)
    message(STATUS "Kept, a package's: ${path}")
    math(EXPR kept_packaged "${kept_packaged} + 1")
  elseif(NOT now STREQUAL hash)
    message(STATUS "Kept, changed since it was installed: ${path}")
    math(EXPR kept_changed "${kept_changed} + 1")
  elseif(NOT permitted)
    say_not_removed("${path}" "the install is ${installer}")
  else()
    execute_process(COMMAND env LC_ALL=C rm -f -- "${path}" ERROR_VARIABLE said)
    if(EXISTS "${path}" OR IS_SYMLINK "${path}")
      reason_of(reason "${said}")
      say_not_removed("${path}" "${reason}")
    else()
      message(STATUS "Removed: ${path}")
      math(EXPR removed "${removed} + 1")
    endif()
  endif()
endforeach()

# The folders the install made, deepest first, so that a folder's own
# folders go before it; rmdir removes only an empty one, and one that
# holds something now is left without a word.
list(SORT folders ORDER DESCENDING)
macro(remove_folders)
  foreach(code IN LISTS folders)
    record_code(dir "${code}" DECODE)
    if(NOT IS_DIRECTORY "${dir}" OR IS_SYMLINK "${dir}")
      continue()
    endif()
    entry_place("${dir}")
    file(REAL_PATH "${dir}" real_dir)
    is_packaged(package "${dir}")
    if(where STREQUAL "outside" OR NOT real_dir STREQUAL expected OR package)
      continue()
    endif()
    execute_process(COMMAND env LC_ALL=C rmdir -- "${dir}" RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE said)
    if(status EQUAL 0)
      message(STATUS "Removed: ${dir}/")
      math(EXPR removed "${removed} + 1")
    elseif(NOT said MATCHES "Directory not empty|File exists")
      reason_of(reason "${said}")
      say_not_removed("${dir}/" "${reason}")
    endif()
  endforeach()
endmacro()
if(permitted)
  remove_folders()
endif()

set(kept "")
foreach(count_reason "kept_changed;changed since it was installed" "kept_packaged;a package's"
                     "kept_outside;outside the prefix" "kept_linked;reached through a link")
  list(GET count_reason 0 count)
  list(GET count_reason 1 why)
  if(${count} GREATER 0)
    list(APPEND kept "${${count}} ${why}")
  endif()
endforeach()
math(EXPR kept_all "${kept_changed} + ${kept_packaged} + ${kept_outside} + ${kept_linked}")
set(summary "Removed ${removed}, kept ${kept_all}")
if(kept)
  list(JOIN kept ", " kept)
  string(APPEND summary " (${kept})")
endif()

if(not_removed EQUAL 0 AND NOT permitted)
  say_not_removed("${record}" "the install is ${installer}")
elseif(not_removed EQUAL 0)
  # All that should go went: the record and this script go too, then the
  # folders that held them.
  execute_process(COMMAND env LC_ALL=C rm -f -- "${record}" "${script}" ERROR_VARIABLE said)
  if(EXISTS "${record}" OR EXISTS "${script}")
    reason_of(reason "${said}")
    say_not_removed("${record}" "${reason}")
  else()
    remove_folders()
  endif()
endif()
if(not_removed EQUAL 0 AND kept_all EQUAL 0)
  message(STATUS "${summary}: the install is removed, with its record and this script.")
  return()
elseif(not_removed EQUAL 0)
  message(STATUS "${summary}: the rest of the install is removed, with its record and this script.")
  return()
endif()

# What stays: the record keeps every entry whose path is still there.
if(permitted)
  set(text "# What cmake --install placed under this prefix and is still there, for remove.cmake beside it to take back.\n")
  foreach(line IN LISTS entries)
    if(line MATCHES "^prefix ")
      string(APPEND text "${line}\n")
    elseif(line MATCHES "^(file|link|folder) [-0-9a-f]+ (/.*)$")
      record_code(path "${CMAKE_MATCH_2}" DECODE)
      if(EXISTS "${path}" OR IS_SYMLINK "${path}")
        string(APPEND text "${line}\n")
      endif()
    endif()
  endforeach()
  # Written as the record's owner, so that it stays theirs, and so that
  # root writes nothing through a link that another user put in their
  # folder.
  set(as_owner "")
  if(me STREQUAL "0" AND NOT owner_id STREQUAL "0")
    set(as_owner setpriv --reuid=${owner_id} --regid=${owner_group} --clear-groups)
  endif()
  execute_process(COMMAND ${as_owner} sh -c "umask 022 && printf '%s' \"$0\" >\"$1.new\" && mv -f -- \"$1.new\" \"$1\""
    "${text}" "${record}" RESULT_VARIABLE status ERROR_VARIABLE said)
  if(NOT status EQUAL 0)
    reason_of(reason "${said}")
    message(STATUS "Not rewritten (${reason}), so it still lists what was removed too: ${record}")
  endif()
endif()
list(JOIN reasons "; " reasons)
if(permitted AND me STREQUAL "0")
  set(finisher "each line above says why")
elseif(permitted)
  set(finisher "root can, with: sudo cmake -P ${script_word}")
endif()
message(SEND_ERROR " Not all of the install was removed: its record and this script stay, so that it can be run again.")
message(STATUS "${summary}, could not remove ${not_removed} (${reasons}): ${finisher}")
