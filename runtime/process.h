// The life of the process: its start, its standard descriptors, its end,
// and the signals that end it.
//
// SIGHUP, SIGINT, SIGTERM, SIGQUIT and the other signals that end a
// process as it stands (ALRM, POLL, PROF, VTALRM, XCPU) take back what is
// listed here (the temporary files named so far and, before the run
// begins, the folders made for it) and end the run by the signal. SIGPIPE
// and SIGXFSZ are ignored: the write fails and is reported.
#pragma once

#include <signal.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace rt {

// The first step of a program: records the descriptors open at the
// start, before the run opens one of its own, opens /dev/null on a closed
// standard descriptor (0, 1, 2), still known as closed, and sets up the
// signals.
void startRun();
// Whether the caller's descriptor `fd` was closed when the run started,
// whatever number the run's own files have taken since.
bool closedAtStart(int fd);
// The caller's descriptors open when the run started, in order.
const std::vector<int>& openAtStart();
// The run begins: the folders listed stay from now on.
void beginRun();
// Ends the process with `status` at once, taking back what is listed.
[[noreturn]] void endNow(int status);
// Writes all of `data` to `fd`, retrying where a write is cut short or
// interrupted, and waiting for room where the descriptor does not wait;
// with `lines`, each write ends on a line's end where one fits within
// PIPE_BUF bytes, so that no other writer of a pipe cuts a line. False
// with errno set.
bool writeAll(int fd, const char* data, size_t size, bool lines);

// A name on the list that a signal or endNow() takes back, forgotten when
// its holder goes: the one handle on that list.
class ListedName {
 public:
  ListedName() = default;
  // Lists `name` in the folder `folder` (as a folder where `isFolder`, and
  // then the list holds `folder` and closes it); empty when the list is
  // full.
  ListedName(int folder, const std::string& name, bool isFolder);
  ListedName(ListedName&& l) noexcept : place_(std::exchange(l.place_, -1)) {}
  ListedName& operator=(ListedName&& l) noexcept {
    forget();
    place_ = std::exchange(l.place_, -1);
    return *this;
  }
  ~ListedName() { forget(); }
  explicit operator bool() const { return place_ >= 0; }
  // The name is gone or stays: the list forgets it.
  void forget();
  // A folder made: left on the list, which forgets it when the run begins
  // and removes it on takeBackFolders().
  void leaveListed() { place_ = -1; }

 private:
  int place_ = -1;
};
// Why a name is not made when what a signal takes back cannot be listed.
extern const char kListFull[];
// The run did not begin: removes the folders listed and forgets them.
void takeBackFolders();

// Signals wait while it lives, so that what is listed for them to take
// back is never half done.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t was_;
};

// Before the run begins, where errno says the descriptors ran out (the
// run's or the system's): throws CannotStart, as the command line is not
// at fault.
void cannotStartIfOutOfDescriptors();
// Before the run begins: throws CannotStart where fewer than `count` more
// descriptors can be opened for want of them.
void needDescriptors(int count);
// Why the last call failed, as errno says, once
// cannotStartIfOutOfDescriptors() has not thrown.
std::string errnoText();

// Called, where set, before a message is said: writes what the outputs
// written in place hold, so that the message comes after their lines.
extern void (*beforeSaying)();

}  // namespace rt
