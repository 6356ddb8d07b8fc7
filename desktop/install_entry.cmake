# Run at install time for one program: writes its desktop entry with an
# Exec line naming the program as installed under the prefix given then
# (cmake --install build --prefix DIR), and installs the entry.
# Set before: program, entry_source (its .desktop.in), work_dir (a folder
# of the build), bin_dir and data_dir (as GNUInstallDirs gives them).
if(IS_ABSOLUTE "${bin_dir}")
  set(path "${bin_dir}/${program}")
else()
  set(path "${CMAKE_INSTALL_PREFIX}/${bin_dir}/${program}")
endif()
if(path MATCHES "[\r\n]")
  message(FATAL_ERROR "a desktop entry cannot name a program at a path with a line break: ${path}")
endif()
# The Exec line's own quoting: a path with any character but the plain
# ones is quoted whole, with " ` $ and \ escaped inside the quotes.
set(exec "${path}")
if(NOT path MATCHES "^[A-Za-z0-9_./+,:@-]+$")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
# Then the entry's own escapes: a backslash is written twice, and a
# percent sign, which would start a field code, twice too.
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")

# One folder for each install (its prefix and DESTDIR), so that installs
# at once write no file of each other's.
string(MD5 key "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
set(EXEC "${exec}")
configure_file("${entry_source}" "${work_dir}/${key}/${program}.desktop" @ONLY)
if(IS_ABSOLUTE "${data_dir}")
  set(applications "${data_dir}/applications")
else()
  set(applications "${CMAKE_INSTALL_PREFIX}/${data_dir}/applications")
endif()
file(INSTALL "${work_dir}/${key}/${program}.desktop" DESTINATION "${applications}")
