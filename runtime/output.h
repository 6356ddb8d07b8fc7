// The files a run writes (the trace, the page, the shots), its messages,
// and the signals that end it.
//
// A new or regular file is written to a temporary file of the run's own in
// the target's folder (unnamed where the file system allows) and renamed
// over the target once whole: a reader sees the old file or the new one,
// never half of one. A replaced file keeps its permission bits (not the
// set-ID bits), its access list, and its group where the user may set it;
// where not, its group bits are cleared and others get no more than the
// old group had. An existing FIFO or character device, or the caller's
// own descriptor (/dev/stdout, /dev/fd/N), is written in place.
//
// No other user steers where a run writes: a path is walked one folder at
// a time, following only the user's and root's links, and another user's
// FIFO or device, another user's file in a sticky folder others may write
// (but the folder owner's), a file the user may not write, and another
// user's file that a replacement would take over (but by root) are
// refused. What can be checked before the run is checked then: the caller
// refuses the run on a problem found.
//
// SIGHUP, SIGINT, SIGTERM, SIGQUIT and the other signals that end a
// process as it stands (ALRM, POLL, PROF, VTALRM, XCPU) remove the
// temporary files named so far and end the run by the signal. SIGPIPE and
// SIGXFSZ are ignored: the write fails and is reported.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rt {

// The first step of a program: opens /dev/null on a closed standard
// descriptor (0, 1, 2), still known as closed, and sets up the signals.
void startRun();
// Whether the caller's descriptor `fd` was closed when the run started.
bool closedAtStart(int fd);
// Ends the process with `status` at once, removing the temporary files
// (and, before the run begins, the folders made for --shots).
[[noreturn]] void endNow(int status);
// Writes all of `data` to `fd`, retrying where a write is cut short or
// interrupted, and waiting for room where the descriptor does not wait;
// with `lines`, each write ends on a line's end where one fits within
// PIPE_BUF bytes, so that no other writer of a pipe cuts a line. False
// with errno set.
bool writeAll(int fd, const char* data, size_t size, bool lines);

class Output {
 public:
  Output() = default;
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Finds what `path` (from the folder `at`, AT_FDCWD by default) names,
  // once, first: false with error() set when it cannot be written, or not
  // safely. `binary` data goes to no terminal; a `shot` writes no FIFO, so
  // that it never waits; a link at the last name is followed only where
  // `followLast`.
  bool check(const std::string& path, bool binary, bool shot = false, int at = -100, bool followLast = true);
  // Opens what check() found: a FIFO waits for its reader here. False
  // with error() set.
  bool open();
  // Buffered; false once the output has failed.
  bool write(const char* data, size_t size);
  // Writes the rest and puts the file in place; false with error() set.
  bool commit();
  bool fail(const std::string& why);
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  // Equal for two outputs that end up at one file; "" for /dev/null.
  const std::string& identity() const { return identity_; }
  // The identity of the folder of a file output, and its name there.
  const std::string& folderIdentity() const { return folderIdentity_; }
  const std::string& name() const { return name_; }
  bool waitsForReader() const { return S_ISFIFO(found_.st_mode) && exists_; }

  // Writes what the outputs written in place hold, so that a message
  // said next comes after their lines.
  static void flushStreams();

 private:
  // Why what is there under the name is not written, or "" (and then
  // whether it is written in place); `folder` is its folder's status.
  std::string refusal(const struct stat& folder, const std::string& path);
  // Gives the new file the old one's owner, group, mode and access list,
  // as far as no reader gets in whom the old file kept out.
  bool keepAccess();
  bool flush();
  bool failWithErrno();
  bool publish();
  void discard();

  std::string name_;      // the file's name in its folder
  int folder_ = -1;       // a file: its folder, held open
  std::string folderShown_;  // the folder as the path names it
  int stream_ = -1;       // in place: the caller's descriptor
  bool exists_ = false;   // a file or special file is there
  bool binary_ = false, shot_ = false;
  struct stat found_ {};  // what is there
  int fd_ = -1;           // what is written
  bool inPlace_ = false;  // written where it is, not renamed
  std::string temp_;      // the temporary name it has, or ""
  int slot_ = -1;         // its place in the signal handler's table
  std::string buffer_, error_, identity_, folderIdentity_;
};

// The --shots folder.
class ShotsFolder {
 public:
  ~ShotsFolder();
  // Makes `path` and the folders missing on its way, and checks each
  // entry under a shot's name as an output; "" or why not.
  std::string make(const std::string& path);
  // The run did not begin: removes the folders make() made.
  void unmake();
  int fd() const { return fd_; }
  const std::string& identity() const { return identity_; }
  // The shots' names that were links of the user's when the run started,
  // with the identity of what each leads to: a shot follows no other link.
  const std::vector<std::pair<std::string, std::string>>& links() const { return links_; }
  bool linked(const std::string& name) const;

 private:
  int fd_ = -1;
  std::string identity_;
  std::vector<std::pair<std::string, std::string>> links_;
};

// Before the run begins: throws CannotStart when no file descriptor is
// left.
void needDescriptor();

// The page as PNG bytes, made when asked; empty when there was not
// enough memory to make them.
using Page = std::function<std::string()>;

// The outputs of a run (--png, --trace, --shots), from the names the
// command line gives to the files committed.
class Outputs {
 public:
  Outputs(std::string png, std::string trace, std::string shots);
  ~Outputs();
  // Checks and opens them: the shots' folder first, which the other
  // outputs may go into, and a FIFO last, so that what can be refused is
  // refused before the run waits for the FIFO's reader. Refuses the run
  // on a problem found.
  void open();
  // The run did not begin: takes back the folders open() made. Else,
  // once it begins, they stay.
  void takeBack();
  void begin();
  bool tracing() const { return trace_ != nullptr; }
  void trace(const std::string& line);
  // A key was taken: the page as the next shot.
  void shot(const Page& page);
  // Writes --png, completes --trace and reports shots that failed, each
  // failure as one line on stderr. False when any output could not be
  // written.
  bool finish(const Page& page);
  // The window's display went away: writes the outputs as the run stood,
  // says what became of them after `what`, and ends the process.
  [[noreturn]] void endOnDisplayLost(const std::string& what, const Page& page);

 private:
  std::string pngName_, traceName_, shotsName_;
  std::unique_ptr<Output> trace_, png_;
  std::unique_ptr<ShotsFolder> shots_;
  std::string shotError_;  // the first shot that could not be written, and why
  int shotFailures_ = 0;
  int shotCount_ = 0;
  int failed_ = 0;
};

// Writes the page to `path`, a file checked and opened as an output is;
// false when it could not.
bool writePage(const std::string& path, const std::string& png);

// The name of the shot of the `n`th key taken: shot-0001.png ...
// shot-9999.png, shot-10000.png ...
std::string shotName(long n);
bool isShotName(const std::string& name);

// Why binary data is not written to `fd` when it is a terminal (`what`
// names it), or "".
std::string terminalRefuses(int fd, const std::string& what);

}  // namespace rt
