// How a run ends besides its keys running out or its window closing: a
// signal, a stop's bound spent, the display gone; and the line that says
// so, put together in one place (pending.h's Line).
//
// A SIGTERM, SIGINT or SIGHUP stops the run: it ends at its next key wait,
// writes its outputs, says so in one line and then dies by the signal, so
// that a shell loop or make sees it. One act of a person's often reaches
// the run as several stops, from several senders (Ctrl-C from the terminal
// and again from `timeout`; a closed terminal's hang-up from the kernel and
// from the shell): every stop within kSameActMs of the first taken is that
// one stop, and the line names the first taken. A later stop, and every
// other signal that ends a process but the run's own look signal, end the
// run at once: the outputs not in place yet are then as they were before
// the run, and no file of ours is left in a folder.
//
// From a stop on, the time rules (time_rules.h) are kept by a kernel timer
// while the run starts, and by a watchdog thread once its display is open
// (a second thread makes the C library lock in every call, which slows the
// start); both look through one function, at each look signal. A bound
// spent ends the run at once with a line that says which. An ending at
// once that stays blocked kEndingMs dies by the signal all the same; where
// the main thread cannot take the ending (held in a call of the kernel's,
// or with the signals held), the watchdog says the line itself and ends
// the process, leaving its temporary files for a later run to clear.
#pragma once

#include <string>

#include "runtime/time_rules.h"

namespace rt {

class Line;

// The signal the run keeps for its watch over a stop (SIGRTMAX): a look at
// the counts, whoever sends it, never an ending.
int lookSignal();

// Installs the program's signal handling, with the timer keeping a stop's
// bound (the watchdog, where no timer can be had). Signals ignored when
// the program started stay ignored; the stops are taken whatever mask it
// was started with. SIGPIPE and SIGXFSZ are ignored: the write they stand
// for fails and is reported. Returns why a stop could not be bounded (no
// thread and no timer to be had), or "".
std::string catchEndings();
// From here on the watchdog keeps the bound, where a thread can be had.
void watchFromNowOn();
// A connection to the run's display server, a local one: from now on, the
// time the server waits for a CPU does not count against a stop.
void waitsOnDisplayServer(int connection);

// The stop signal taken, or 0.
int stopAsked();
// What is left of the readers' share of the stop's bound, in milliseconds
// (<= 0: spent); a large number before a stop.
long long readersShareLeftMs();
// Waits until `fd` is ready for `events` (poll's), `timeoutMs` pass (-1:
// no end) or a signal is taken: what `fd` is ready for, 0 at the end of
// the time or on a signal, -1 with errno set. With `untilStop`, a stop
// taken before the call, or just before the wait, ends it at once too.
short waitFor(int fd, short events, int timeoutMs, bool untilStop);

// How the line that ends a run begins.
enum class How { kStopped, kStoppedAgain, kFatal, kStillWaiting, kFilesUnwritten, kCeiling };
// "stopped by SIGTERM", "ended at once by SIGUSR1", ... with what made an
// ending at once.
void addHow(Line& line, int sig, How how);

// The run is over with `status`: from now on no stop is taken, and one
// taken before ends the process by its signal; else returns `status`.
int endRun(int status);
// Says the stop's line and dies by its signal.
[[noreturn]] void endByStop();
// The display went away, as `what` says ("the display was lost (...)");
// the outputs have been handled. A stop taken before wins. Else says so
// and ends with `status`.
[[noreturn]] void endAsLost(const std::string& what, int status);
// The run cannot start, found inside a library's call that nothing may
// unwind through: says `line` and ends with kCannotStart.
[[noreturn]] void cannotStartNow(const std::string& line);
// "SIGTERM", "SIGRTMIN+3".
std::string signalName(int sig);

// The run's own files being written (made, written, put on the disk,
// named, removed): blocked time within it counts against the own-files
// budget instead of the stop's bound. Scopes nest.
class WritingFiles {
 public:
  WritingFiles();
  ~WritingFiles();
  WritingFiles(const WritingFiles&) = delete;
  WritingFiles& operator=(const WritingFiles&) = delete;
};

}  // namespace rt
