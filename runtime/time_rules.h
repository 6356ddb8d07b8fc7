// The rules of time for a run that was asked to stop, as pure functions of
// what the kernel counts of the run's main thread and of its display
// server. The watch over a stop (endings.cpp) only reads the counts and
// acts on what these say.
//
// From a stop on, what counts against the run is the time its main thread
// is blocked: neither on a CPU nor waiting for one, nor waiting on a
// display server that is itself waiting for one. Blocked time in the run's
// own files (a slow stick) has a budget of its own; every other wait
// counts against the stop's bound, of which readers that take nothing
// (a FIFO, a stalled pipe) get a share. Past a bound, a budget or the
// ceiling, which is kept by the clock whatever the counts say, the run
// ends at once.
#pragma once

namespace rt {

// From a stop, how long the run may stay blocked on others, in all, and
// the share of it that readers taking nothing get.
constexpr long long kStopBoundMs = 1000, kReadersShareMs = 300;
// From a stop, how long it may stay blocked writing its own files.
constexpr long long kOwnFilesBudgetMs = 10000;
// From a stop, by the clock: no stopped run outlives it.
constexpr long long kCeilingMs = 30000;
// How long an ending at once may stay blocked, or once the ceiling is
// reached take by the clock, before the process dies all the same.
constexpr long long kEndingMs = 200;
// A stop within this time of the first, by the clock, is the same act of
// a person's, relayed (Ctrl-C from the terminal and again from timeout).
constexpr long long kSameActMs = 1000;

// How soon a look comes again when a count may hold a wait for a CPU that
// the kernel has not added up yet (it does so once the wait ends).
constexpr long long kLookAgainMs = 20;

// What the kernel counts at one moment, in nanoseconds.
struct Reading {
  long long clock = 0;       // the monotonic clock
  long long cpu = 0;         // the main thread on a CPU
  long long cpuWait = 0;     // the main thread waiting for a CPU
  long long serverWait = 0;  // the display server waiting for a CPU
  bool serverRunnable = false;  // the server on a CPU or waiting for one now
};

// The counts since the stop, in milliseconds.
struct SinceStop {
  long long clock = 0, cpu = 0, cpuWait = 0, serverWait = 0;
  long long files = 0;  // blocked in the run's own files
  bool serverRunnable = false;
  long long blocked() const { return clock - cpu - cpuWait; }
};

// `now` against the reading at the stop; `filesMs` is counted apart.
// The server's state is now's.
SinceStop sinceStop(const Reading& atStop, const Reading& now, long long filesMs);

// The bound is spent only while the display server is neither on a CPU
// nor waiting for one: a wait of its that has not ended is not in its
// count yet. A server that never stops working is left to the ceiling.
enum class Verdict { kGoOn, kStillWaiting, kFilesUnwritten, kCeiling };
struct Judgement {
  Verdict verdict;
  long long waitsMs;  // blocked on others, what the bound is kept on
  long long leftMs;   // by the clock, before a look could find anything spent
};
Judgement judge(const SinceStop& s);

// What is left of the readers' share (<= 0: spent).
long long readersLeftMs(const SinceStop& s);
// Whether a stop `msAfter` the first (by the clock) is the same act.
bool sameAct(long long msAfter);
// Whether an ending at once that has been blocked `blockedMs`, or past the
// ceiling has taken `clockMs`, is overdue.
bool endingOverdue(long long blockedMs, long long clockMs, bool pastCeiling);

// The time blocked in the run's own files: what the scopes that ended
// counted since the stop, and the open one's from where on the blocked
// clock (since the stop) it began counting.
struct FilesTime {
  int spentMs = 0;
  int openSinceMs = -1;  // -1: no scope open
};
long long filesMs(FilesTime t, long long blockedMs);

// From the kernel's texts: the second figure of a schedstat (the time
// waiting for a CPU, ns), and whether a stat's state is R (on a CPU or
// waiting for one).
long long schedstatWaitNs(const char* text);
bool runnableState(const char* statText);

}  // namespace rt
