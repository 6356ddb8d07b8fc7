// The life of the process: its start, its standard descriptors, its end,
// and the signals that end it.
//
// SIGHUP, SIGINT, SIGTERM, SIGQUIT and the other signals that end a
// process as it stands (ALRM, POLL, PROF, VTALRM, XCPU) take back what is
// listed here (the temporary files named so far and, before the run
// begins, the folders made for it) and end the run by the signal. SIGPIPE
// and SIGXFSZ are ignored: the write fails and is reported.
#pragma once

#include <cstddef>
#include <string>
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

// Lists `name` in the folder `folder` for a signal or endNow() to remove
// (as a folder where `isFolder`, and then the list holds `folder` and
// closes it). Its place in the list, or -1 when the list is full.
int listToTakeBack(int folder, const std::string& name, bool isFolder);
// The name at `place` is gone or stays: the list forgets it (-1: none).
void stopTakingBack(int place);
// The run did not begin: removes the folders listed and forgets them.
void takeBackFolders();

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
