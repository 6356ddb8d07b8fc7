# Run at install time: writes the manual page of the programs (the first
# one's page, the others links to it) and the changelog, each compressed
# as Debian asks (gzip -9n: no name, no time), and installs them with the
# copyright under the prefix given then.
# Set before: programs, program, desktop_dir, version and date (as manual_page.cmake
# reads them), changelog and copyright (their sources), work_dir (a folder
# of the build), man_dir and doc_dir (as GNUInstallDirs gives them; doc_dir
# the package's own folder).
cmake_policy(PUSH)
cmake_policy(VERSION 3.20)
include("${CMAKE_CURRENT_LIST_DIR}/manual_page.cmake")

# One folder for each install (its prefix and DESTDIR), so that installs
# at once write no file of each other's.
string(MD5 key "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
set(out "${work_dir}/${key}")
file(REMOVE_RECURSE "${out}")
list(GET programs 0 page)
file(WRITE "${out}/${page}.1" "${page_text}")
file(COPY_FILE "${changelog}" "${out}/changelog")
execute_process(COMMAND gzip -9n "${out}/${page}.1" "${out}/changelog" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip ended with ${status}")
endif()
set(pages "${out}/${page}.1.gz")
foreach(name IN LISTS programs)
  if(NOT name STREQUAL page)
    file(CREATE_LINK "${page}.1.gz" "${out}/${name}.1.gz" SYMBOLIC)
    list(APPEND pages "${out}/${name}.1.gz")
  endif()
endforeach()

foreach(dir man_dir doc_dir)
  if(NOT IS_ABSOLUTE "${${dir}}")
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
  endif()
endforeach()
set(readable FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(INSTALL ${pages} DESTINATION "${man_dir}/man1" ${readable})
file(INSTALL "${out}/changelog.gz" "${copyright}" DESTINATION "${doc_dir}" ${readable})
cmake_policy(POP)
