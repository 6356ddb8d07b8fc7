// The exit statuses a run ends with, and what ends a run with one before
// its course is run: ProgramEnd, unwound to main(), and CannotStart. A run
// that dies by a signal ends with none: its caller sees the signal.
#pragma once

#include <stdexcept>

namespace rt {

// The run ended: its window closed, the main menu's last item was chosen,
// or the keys of a headless run were spent.
constexpr int kEnded = 0;
// The run could not start (no display, a font missing, no memory for the
// page, too many open files).
constexpr int kCannotStart = 1;
// The command line was refused.
constexpr int kRefused = 2;
// A runtime error: the error screen was shown.
constexpr int kRuntimeError = 3;
// An internal failure.
constexpr int kInternalFailure = 4;
// An output could not be written.
constexpr int kOutputFailed = 5;
// The display went away under a window run.
constexpr int kDisplayLost = 6;

// Control flow that unwinds to main(): END, the window closed, the key
// script of a headless run spent, the error screen left, or a refusal. A
// signal is no ProgramEnd: it ends the run where it comes.
struct ProgramEnd {
  int status;
};

// The run cannot start (a font missing, no memory for the page, too many
// open files); the message says what is missing. It ends with
// kCannotStart.
class CannotStart : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace rt
