# Sets page_text: the manual page of the four programs, in section 1, from
# what the first program's --help says, with a name line and a description
# of each program from its desktop entry's comment.
# Set before: programs (the four names, the first one's page), program (the
# first one's built file), desktop_dir (the desktop entries' templates),
# version (the page's source: package and version), date (the release's,
# YYYY-MM-DD).
execute_process(COMMAND "${program}" --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR help STREQUAL "")
  message(FATAL_ERROR "${program} --help ended with ${status}")
endif()

# Text as roff reads it: a backslash is \e, a hyphen of an option \-, and a
# line that would start with a control character is set off by \&.
function(roff out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|[ (/,])--([a-z])" "\\1\\\\-\\\\-\\2" text "${text}")
  string(REGEX REPLACE "(^|[ (/,])-([a-z])([ ,)]|$)" "\\1\\\\-\\2\\3" text "${text}")
  string(REGEX REPLACE "^([.'])" "\\\\&\\1" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The help's lines, as a list: its semicolons and brackets held as other
# characters meanwhile, since a list splits on the one and not inside the
# others.
string(ASCII 1 semicolon)
string(ASCII 2 open)
string(ASCII 3 close)
string(REPLACE ";" "${semicolon}" help "${help}")
string(REPLACE "[" "${open}" help "${help}")
string(REPLACE "]" "${close}" help "${help}")
string(REGEX REPLACE "\n$" "" help "${help}")
string(REPLACE "\n" ";" lines "${help}")

# The help is: a usage line, a line that says what the program does, then
# blocks split by blank lines: the options (each "  TERM  TEXT", its text
# going on in lines indented further), "Exit status:" with a block of the
# same shape, and paragraphs.
list(POP_FRONT lines usage summary)
roff(summary "${summary}")
string(REGEX REPLACE "^usage: [^ ]+ ?" "" arguments "${usage}")
string(REGEX REPLACE "${open}([a-z]+)${close}" "[\\\\fI\\1\\\\fR]" arguments "${arguments}")
set(options "")
set(statuses "")
set(notes "")
# The help's paragraphs are filled to its longest line: a sentence that
# ends a line with room left for the next line's first word ends its
# paragraph, as where the help says what signals do after what outputs do.
set(width 0)
foreach(line IN LISTS lines)
  string(LENGTH "${line}" length)
  if(length GREATER width)
    set(width ${length})
  endif()
endforeach()
set(last_note "")
set(section options)
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    set(last_note "")
    if(section STREQUAL "statuses")
      set(section notes)
    endif()
    if(section STREQUAL "notes")
      string(APPEND notes ".PP\n")
    endif()
    continue()
  endif()
  if(line STREQUAL "Exit status:")
    set(section statuses)
    continue()
  endif()
  if(NOT section STREQUAL "notes" AND line MATCHES "^  ([^ ].*[^ ]|[^ ])   *([^ ].*)$")
    roff(term "${CMAKE_MATCH_1}")
    roff(text "${CMAKE_MATCH_2}")
    # An option's argument in italics.
    if(term MATCHES "^(.*) ([A-Z][A-Za-z]*)$")
      set(term ".BI \"${CMAKE_MATCH_1} \" ${CMAKE_MATCH_2}")
    else()
      set(term ".B ${term}")
    endif()
    string(APPEND ${section} ".TP\n${term}\n${text}\n")
  elseif(NOT section STREQUAL "notes" AND line MATCHES "^    +([^ ].*)$")
    roff(text "${CMAKE_MATCH_1}")
    string(APPEND ${section} "${text}\n")
  else()
    # A line at the left margin ends the block: what follows is prose.
    if(NOT section STREQUAL "notes")
      set(section notes)
      string(APPEND notes ".PP\n")
    elseif(last_note MATCHES "\\.$")
      string(LENGTH "${last_note}" length)
      string(REGEX MATCH "^[^ ]*" word "${line}")
      string(LENGTH "${word}" room)
      math(EXPR room "${length} + 1 + ${room}")
      if(room LESS_EQUAL width)
        string(APPEND notes ".PP\n")
      endif()
    endif()
    set(last_note "${line}")
    roff(text "${line}")
    string(APPEND notes "${text}\n")
  endif()
endforeach()

# Each program and its lessons, from its desktop entry: "Geometry lessons
# for the classroom: isosceles, ..." gives "isosceles, ...".
set(names "")
set(synopsis "")
set(each "")
foreach(name IN LISTS programs)
  file(STRINGS "${desktop_dir}/${name}.desktop.in" comment REGEX "^Comment=")
  string(REGEX REPLACE "^Comment=[^:]*: *" "" lessons "${comment}")
  list(APPEND names "${name}")
  string(APPEND synopsis ".B ${name}\n${arguments}\n.br\n")
  string(APPEND each ".TP\n.B ${name}\n${lessons}\n")
endforeach()
list(JOIN names ", " names)

list(GET programs 0 page)
string(TOUPPER "${page}" title)
set(text ".TH ${title} 1 \"${date}\" \"${version}\" \"User Commands\"
.SH NAME
${names} \\- geometry lessons for the classroom
.SH SYNOPSIS
${synopsis}.SH DESCRIPTION
Four classroom programs for the plane geometry of the second year of
lower-secondary school, one textbook unit each, shown as screens: a figure
on a grid with the explanations beside it, one step a key press, in a
maximised window meant for a projector. The screens are in Japanese.
${each}.PP
${summary}
.SH \"IN CLASS\"
Started from the desktop's menu or by its name, a program opens a
maximised window, meant for a projector. The page fills the screen the
window opens on: the lessons' layout, 1342x720 in their own coordinates,
is drawn at the scale that shows it whole (0.76 times on a 1024x768
projector, 1.43 times on a 1920x1080 screen), and drawn again at once at
the new size when the window changes size.
.PP
Type a menu item's number and press Enter to choose it; Backspace or
Delete clears the number typed so far. At a pause, any key goes on: a
character, Space, Enter, Page Down or Page Up (what a presenter's remote
sends), Tab, Home, End, Insert, Esc, the arrows, the function keys, and
the keypad's other keys with NumLock off. A modifier alone (Shift, Ctrl,
Alt, the Windows key, Caps Lock) does not. Where a screen's hint says
so, the arrow keys turn or slide its figure.
.PP
The last item of a menu leaves that menu; the main menu's last item ends
the program, as closing the window does.
.SH OPTIONS
${options}.SH \"EXIT STATUS\"
${statuses}.SH NOTES
${notes}")
string(REGEX REPLACE "\n\\.PP\n(\\.PP\n)+" "\n.PP\n" text "${text}")
string(REGEX REPLACE "\\.SH NOTES\n\\.PP\n" ".SH NOTES\n" text "${text}")
string(REPLACE "${semicolon}" ";" text "${text}")
string(REPLACE "${open}" "[" text "${text}")
string(REPLACE "${close}" "]" text "${text}")

set(page_text "${text}")
