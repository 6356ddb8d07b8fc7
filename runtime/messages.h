// What the program says to whoever started it: one line a message on the
// standard error, and the usage on the standard output. What the outputs
// written in place hold is written before a line is said, so that a line
// never lands inside one of a trace's on the same stream.
#pragma once

#include <string>

namespace rt {

// Writes `line` and a line end to the standard error.
void say(const std::string& line);

// The command line is refused for what `line` says: says it, ending as
// every refusal does with " (see --help)", and throws ProgramEnd with
// kRefused.
[[noreturn]] void refuse(const std::string& line);

// A text from the command line or the environment as messages echo it:
// control characters, backslashes and broken UTF-8 (overlong and
// surrogate sequences too) escaped, and cut in the middle to 60
// characters with a note of its length, so that a message stays one line.
std::string shown(const std::string& text);

}  // namespace rt
