# Run at install time, first with step "begin", before anything is
# installed, then with step "end", after everything: the folders the
# install made are made readable and enterable by every user (mkdir gives
# them the umask's bits), and an install onto this machine (no DESTDIR: a
# package's staging keeps no record) records what it placed under its
# prefix, for package/remove.cmake, installed beside the record, to take
# back.
# Set before: step; for "begin", folders (every folder the install puts a
# file in, relative to the prefix or absolute); for "end", record_dir (the
# record's folder, relative to the prefix or absolute), remover (the
# source of remove.cmake) and work_dir (a folder of the build).
#
# "begin" refuses a prefix that the record cannot hold (a line break), or
# that cmake --install cannot place files under (a backslash), before
# anything is placed, and writes the prefix with its `.`, `..` and
# `//` resolved as written, for the whole install to use.
#
# The record, share/geometry-lessons/installed, is written as remove.cmake
# reads it: the prefix, a line for each file or link placed, and one for
# each folder the install made. An install over an earlier one's record
# keeps the earlier entries whose files are still as placed, so that one
# removal takes back both. Paths are kept in lists encoded (remove.cmake's
# record_code), so that a prefix with `;` or `[` stays whole.
if(step STREQUAL "begin" AND CMAKE_INSTALL_PREFIX MATCHES "[\r\n]")
  string(REPLACE "\n" "\\n" shown "${CMAKE_INSTALL_PREFIX}")
  string(REPLACE "\r" "\\r" shown "${shown}")
  message(FATAL_ERROR " The prefix ${shown} holds a line break, which the install's record cannot hold: nothing was installed.")
elseif(step STREQUAL "begin" AND CMAKE_INSTALL_PREFIX MATCHES "\\\\")
  message(FATAL_ERROR " The prefix ${CMAKE_INSTALL_PREFIX} holds a backslash, which cmake --install takes for a slash as it makes folders: nothing was installed.")
endif()
cmake_policy(PUSH)
cmake_policy(VERSION 3.20)
set(record_functions_only TRUE)
include("${CMAKE_CURRENT_LIST_DIR}/remove.cmake")
unset(record_functions_only)

set(_all_permissions OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# A folder's path as installed, absolute, without DESTDIR.
function(_installed_path out dir)
  if(NOT IS_ABSOLUTE "${dir}")
    set(dir "${CMAKE_INSTALL_PREFIX}/${dir}")
  endif()
  record_normal(dir "${dir}")
  set(${out} "${dir}" PARENT_SCOPE)
endfunction()

if(step STREQUAL "begin")
  if(NOT IS_ABSOLUTE "${CMAKE_INSTALL_PREFIX}")
    set(CMAKE_INSTALL_PREFIX "$ENV{PWD}/${CMAKE_INSTALL_PREFIX}")
  endif()
  record_normal(CMAKE_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
  # Each folder an installed file lies in, and every folder above it: those
  # that exist before anything is installed.
  set(_record_looked "")
  set(_record_existed "")
  foreach(dir IN LISTS folders)
    _installed_path(dir "${dir}")
    while(TRUE)
      record_code(code "${dir}" ENCODE)
      if(code IN_LIST _record_looked)
        break()
      endif()
      list(APPEND _record_looked "${code}")
      if(IS_DIRECTORY "$ENV{DESTDIR}${dir}")
        list(APPEND _record_existed "${code}")
      endif()
      record_parent(parent "${dir}")
      if(parent STREQUAL dir)
        break()
      endif()
      set(dir "${parent}")
    endwhile()
  endforeach()
elseif(step STREQUAL "end")
  _installed_path(record_dir "${record_dir}")
  # The record's folder is made first, to be among the folders made.
  if("$ENV{DESTDIR}" STREQUAL "")
    file(MAKE_DIRECTORY "${record_dir}")
  endif()
  set(made "")
  foreach(code IN LISTS _record_looked)
    record_code(dir "${code}" DECODE)
    if(IS_DIRECTORY "$ENV{DESTDIR}${dir}" AND NOT code IN_LIST _record_existed)
      list(APPEND made "${code}")
      file(CHMOD "$ENV{DESTDIR}${dir}" PERMISSIONS ${_all_permissions})
    endif()
  endforeach()
  # What was placed, from the install's own list, read as a text: a path
  # under the prefix is the prefix, a slash and a rest with no `;`, so
  # that a `;` of the prefix's is not taken for the list's.
  set(placed "")
  set(listed "${CMAKE_INSTALL_MANIFEST_FILES}")
  string(LENGTH "${CMAKE_INSTALL_PREFIX}/" length)
  while(NOT listed STREQUAL "")
    string(SUBSTRING "${listed}" 0 ${length} start)
    set(path "")
    if(start STREQUAL "${CMAKE_INSTALL_PREFIX}/")
      string(SUBSTRING "${listed}" ${length} -1 listed)
      set(path "${start}")
    endif()
    string(FIND "${listed}" ";" end)
    if(end EQUAL -1)
      string(APPEND path "${listed}")
      set(listed "")
    else()
      string(SUBSTRING "${listed}" 0 ${end} piece)
      string(APPEND path "${piece}")
      math(EXPR end "${end} + 1")
      string(SUBSTRING "${listed}" ${end} -1 listed)
    endif()
    if(path STREQUAL "")
      continue()
    endif()
    record_normal(path "${path}")
    record_parent(dir "${path}")
    record_code(code "${dir}" ENCODE)
    if(NOT code IN_LIST _record_looked)
      message(FATAL_ERROR "${path} was installed in a folder not named to package/install_record.cmake "
        "beforehand: the folders it made could not be told")
    endif()
    record_code(code "${path}" ENCODE)
    list(APPEND placed "${code}")
  endwhile()

  if("$ENV{DESTDIR}" STREQUAL "")
    set(record "${record_dir}/installed")
    record_code(code "${CMAKE_INSTALL_PREFIX}" ENCODE)
    set(lines "# What cmake --install placed under this prefix, for remove.cmake beside it to take back.\nprefix - ${code}\n")
    set(folders_listed "")
    foreach(code IN LISTS placed)
      record_code(path "${code}" DECODE)
      if(IS_SYMLINK "${path}")
        file(READ_SYMLINK "${path}" text)
        string(SHA256 hash "${text}")
        string(APPEND lines "link ${hash} ${code}\n")
      else()
        file(SHA256 "${path}" hash)
        string(APPEND lines "file ${hash} ${code}\n")
      endif()
    endforeach()
    # What an earlier install recorded here and this one did not place:
    # its files still as placed, and its folders still there.
    if(EXISTS "${record}")
      record_read(earlier "${record}")
      foreach(line IN LISTS earlier)
        if(NOT line MATCHES "^(file|link|folder) ([-0-9a-f]+) (/.*)$")
          continue()
        endif()
        set(kind "${CMAKE_MATCH_1}")
        set(hash "${CMAKE_MATCH_2}")
        record_code(path "${CMAKE_MATCH_3}" DECODE)
        record_normal(path "${path}")
        record_code(code "${path}" ENCODE)
        if(code IN_LIST placed OR code IN_LIST made OR code IN_LIST folders_listed)
          continue()
        endif()
        if(kind STREQUAL "folder")
          if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
            list(APPEND folders_listed "${code}")
          endif()
        elseif(kind STREQUAL "link" AND IS_SYMLINK "${path}")
          file(READ_SYMLINK "${path}" text)
          string(SHA256 now "${text}")
          if(now STREQUAL hash)
            string(APPEND lines "link ${hash} ${code}\n")
          endif()
        elseif(kind STREQUAL "file" AND EXISTS "${path}" AND NOT IS_SYMLINK "${path}" AND NOT IS_DIRECTORY "${path}")
          file(SHA256 "${path}" now)
          if(now STREQUAL hash)
            string(APPEND lines "file ${hash} ${code}\n")
          endif()
        endif()
      endforeach()
    endif()
    list(APPEND folders_listed ${made})
    foreach(code IN LISTS folders_listed)
      string(APPEND lines "folder - ${code}\n")
    endforeach()
    string(MD5 key "${CMAKE_INSTALL_PREFIX}")
    file(WRITE "${work_dir}/${key}/installed" "${lines}")
    file(INSTALL "${work_dir}/${key}/installed" "${remover}" DESTINATION "${record_dir}"
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endif()
cmake_policy(POP)
