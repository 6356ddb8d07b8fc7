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
# The record, share/geometry-lessons/installed, holds a line for each file
# or link placed, "file SHA256 PATH" or "link SHA256-OF-ITS-TEXT PATH", and
# for each folder the install made, "folder - PATH". An install over an
# earlier one's record keeps the earlier entries whose files are still as
# placed, so that one removal takes back both.
cmake_policy(PUSH)
cmake_policy(VERSION 3.20)

set(_all_permissions OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# A folder's path as installed, absolute, without DESTDIR.
function(_installed_path out dir)
  if(NOT IS_ABSOLUTE "${dir}")
    set(dir "${CMAKE_INSTALL_PREFIX}/${dir}")
  endif()
  get_filename_component(dir "${dir}" ABSOLUTE)
  set(${out} "${dir}" PARENT_SCOPE)
endfunction()

if(step STREQUAL "begin")
  # Each folder an installed file lies in, and every folder above it: those
  # that exist before anything is installed.
  set(_record_looked "")
  set(_record_existed "")
  foreach(dir IN LISTS folders)
    _installed_path(dir "${dir}")
    while(NOT dir IN_LIST _record_looked)
      list(APPEND _record_looked "${dir}")
      if(IS_DIRECTORY "$ENV{DESTDIR}${dir}")
        list(APPEND _record_existed "${dir}")
      endif()
      get_filename_component(parent "${dir}" DIRECTORY)
      if(parent STREQUAL dir OR parent STREQUAL "")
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
  foreach(dir IN LISTS _record_looked)
    if(IS_DIRECTORY "$ENV{DESTDIR}${dir}" AND NOT dir IN_LIST _record_existed)
      list(APPEND made "${dir}")
      file(CHMOD "$ENV{DESTDIR}${dir}" PERMISSIONS ${_all_permissions})
    endif()
  endforeach()
  set(placed "")
  foreach(path IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    get_filename_component(dir "${path}" DIRECTORY)
    if(NOT dir IN_LIST _record_looked)
      message(FATAL_ERROR "${path} was installed in a folder not named to package/install_record.cmake "
        "beforehand: the folders it made could not be told")
    endif()
    list(APPEND placed "${path}")
  endforeach()

  if("$ENV{DESTDIR}" STREQUAL "")
    set(record "${record_dir}/installed")
    set(lines "# What cmake --install placed here; `cmake -P ${record_dir}/remove.cmake` takes it back.\n")
    set(folders_listed "")
    foreach(path IN LISTS placed)
      if(IS_SYMLINK "${path}")
        file(READ_SYMLINK "${path}" text)
        string(SHA256 hash "${text}")
        string(APPEND lines "link ${hash} ${path}\n")
      else()
        file(SHA256 "${path}" hash)
        string(APPEND lines "file ${hash} ${path}\n")
      endif()
    endforeach()
    # What an earlier install recorded here and this one did not place:
    # its files still as placed, and its folders still there.
    if(EXISTS "${record}")
      file(STRINGS "${record}" earlier)
      foreach(line IN LISTS earlier)
        if(NOT line MATCHES "^(file|link|folder) ([-0-9a-f]+) (/.*)$")
          continue()
        endif()
        set(kind "${CMAKE_MATCH_1}")
        set(hash "${CMAKE_MATCH_2}")
        set(path "${CMAKE_MATCH_3}")
        if(path IN_LIST placed OR path IN_LIST made OR path IN_LIST folders_listed)
          continue()
        endif()
        if(kind STREQUAL "folder")
          if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
            list(APPEND folders_listed "${path}")
          endif()
        elseif(kind STREQUAL "link" AND IS_SYMLINK "${path}")
          file(READ_SYMLINK "${path}" text)
          string(SHA256 now "${text}")
          if(now STREQUAL hash)
            string(APPEND lines "${line}\n")
          endif()
        elseif(kind STREQUAL "file" AND EXISTS "${path}" AND NOT IS_SYMLINK "${path}" AND NOT IS_DIRECTORY "${path}")
          file(SHA256 "${path}" now)
          if(now STREQUAL hash)
            string(APPEND lines "${line}\n")
          endif()
        endif()
      endforeach()
    endif()
    list(APPEND folders_listed ${made})
    foreach(dir IN LISTS folders_listed)
      string(APPEND lines "folder - ${dir}\n")
    endforeach()
    string(MD5 key "${CMAKE_INSTALL_PREFIX}")
    file(WRITE "${work_dir}/${key}/installed" "${lines}")
    file(INSTALL "${work_dir}/${key}/installed" "${remover}" DESTINATION "${record_dir}"
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endif()
cmake_policy(POP)
