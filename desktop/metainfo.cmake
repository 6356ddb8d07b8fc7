# write_metainfo(DIR PREFIX VERSION DATE PROGRAM...) writes, for each
# program, the AppStream metainfo that software centres list it from, as
# DIR/PREFIX.PROGRAM.metainfo.xml, from its desktop entry (name, comments,
# keywords) and the release (VERSION, DATE as YYYY-MM-DD). Each program is
# a component of its own, launched from its own entry, so that a software
# centre shows each as the desktop's menu does, with its name and icon.
function(xml_text out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A key's value in an entry: "Comment[ja]=..." for the key "Comment\\[ja\\]".
function(entry_value out entry key)
  file(STRINGS "${entry}" line REGEX "^${key}=" ENCODING UTF-8)
  string(REGEX REPLACE "^[^=]*=" "" line "${line}")
  # The line comes with its semicolons escaped, as one item of a list.
  string(REPLACE "\\;" ";" line "${line}")
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

# Appends to out the entry's words under key, each a keyword element with
# the attributes given.
function(keywords out entry key attributes)
  entry_value(words "${entry}" "${key}")
  string(REGEX REPLACE ";$" "" words "${words}")
  set(text "${${out}}")
  foreach(word IN LISTS words)
    xml_text(word "${word}")
    string(APPEND text "    <keyword${attributes}>${word}</keyword>\n")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(write_metainfo metainfo_dir component_prefix VERSION DATE)
  set(programs ${ARGN})
  set(desktop_dir "${CMAKE_CURRENT_FUNCTION_LIST_DIR}")
  foreach(PROGRAM IN LISTS programs)
    set(entry "${desktop_dir}/${PROGRAM}.desktop.in")
    entry_value(NAME "${entry}" "Name")
    set(ID "${component_prefix}.${PROGRAM}")
    # "Geometry lessons for the classroom: isosceles, ..." gives the lessons,
    # and the summary "Isosceles, ...".
    entry_value(comment "${entry}" "Comment")
    string(REGEX REPLACE "^[^:]*: *" "" LESSONS "${comment}")
    string(SUBSTRING "${LESSONS}" 0 1 first)
    string(TOUPPER "${first}" first)
    string(SUBSTRING "${LESSONS}" 1 -1 rest)
    set(SUMMARY "${first}${rest}")
    entry_value(comment "${entry}" "Comment\\[ja\\]")
    string(FIND "${comment}" "：" colon)
    string(SUBSTRING "${comment}" ${colon} -1 LESSONS_JA)
    string(REPLACE "：" "" LESSONS_JA "${LESSONS_JA}")
    set(SUMMARY_JA "${LESSONS_JA}")
    # The other programs by name: "Kelvaro, Sindrel and Orbanet", and in
    # Japanese "Kelvaro、Sindrel、Orbanet".
    set(others "")
    foreach(other IN LISTS programs)
      if(NOT other STREQUAL PROGRAM)
        entry_value(other_name "${desktop_dir}/${other}.desktop.in" "Name")
        list(APPEND others "${other_name}")
      endif()
    endforeach()
    list(JOIN others "、" OTHERS_JA)
    list(POP_BACK others last)
    list(JOIN others ", " OTHERS)
    string(APPEND OTHERS " and ${last}")
    set(KEYWORDS "")
    keywords(KEYWORDS "${entry}" "Keywords" "")
    keywords(KEYWORDS "${entry}" "Keywords\\[ja\\]" " xml:lang=\"ja\"")
    foreach(var NAME SUMMARY SUMMARY_JA LESSONS LESSONS_JA OTHERS OTHERS_JA)
      xml_text(${var} "${${var}}")
    endforeach()
    configure_file("${desktop_dir}/metainfo.xml.in" "${metainfo_dir}/${ID}.metainfo.xml" @ONLY)
  endforeach()
endfunction()
