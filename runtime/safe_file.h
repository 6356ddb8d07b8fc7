// A file written safely on a machine shared with other users.
//
// A new or regular file is written to a temporary file of the run's own in
// the target's folder (unnamed where the file system allows), synced, put
// under the target's name once whole, and the folder synced after: a
// reader sees the old file or the new one, never half of one. A name that
// held nothing at the check is given by a rename that replaces nothing,
// so what came there since stays; one that held a file is exchanged with
// the new one, and exchanged back unless that file is what came back (or
// looked at again just before the rename where the file system cannot
// exchange two names). Only the run's own file is given the name: what
// another put under the temporary name gets that name back.
// A replaced file keeps its permission bits (not the
// set-ID bits), its access list, and its group where the user may set it;
// where not, its group bits are cleared and others get no more than the
// old group had. An existing FIFO or character device, or the caller's
// own descriptor (/dev/stdout, /dev/fd/N, however the path spells it), is
// written in place. A descriptor link in /proc, of any process, is a
// descriptor and never a name: written in place where it is the same open
// file as one the caller started with, refused otherwise.
//
// A path is walked one folder at a time, each name looked at once,
// following only a link that is the user's or root's and has no other
// name (whoever gave it another name chose where that one sits). Refused:
// another user's FIFO or device, or one with another name, another
// user's file in a sticky folder others may write (but the folder
// owner's), a file the user may not write or that is append-only or
// immutable, and another user's file that a replacement would take over
// (but by root). A folder on the way to the shots follows the rule for
// files in a sticky folder. What these rules cannot give: in a folder
// that another user may write and that is not sticky, root's too, that
// user can move what is in it, as under the shell's >, and any link, FIFO
// or folder lying there they can move into a sticky folder too.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace rt {

// A file descriptor, closed when its owner goes (errno kept).
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(Descriptor&& d) noexcept : fd_(d.release()) {}
  Descriptor& operator=(Descriptor&& d) noexcept {
    reset(d.release());
    return *this;
  }
  ~Descriptor() { reset(); }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1);

 private:
  int fd_;
};

// Why an output is not written, its parts kept apart until it is said:
// `subject` (a path or a descriptor as shown, "" for the output itself)
// is `is`; or, where `is` is "", `reason` says it all.
struct Refusal {
  std::string subject, is, reason;
  bool empty() const { return is.empty() && reason.empty(); }
  // As said of the output itself ("it is ...").
  std::string text() const { return is.empty() ? reason : (subject.empty() ? "it" : subject) + " is " + is; }
};
// A refusal that `reason` says all of.
inline Refusal refusalFor(std::string reason) { return {"", "", std::move(reason)}; }
// A refusal that says `subject` is `what` ("" for the output itself).
inline Refusal refusalThat(std::string subject, std::string what) { return {std::move(subject), std::move(what), ""}; }

// Where a path leads: the folder it ends in and the last name there.
struct Place {
  Descriptor folder;         // held open (O_PATH)
  std::string shown;         // the folder as the path names it, ending in "/" ("" where it started)
  std::string name;          // "" when every name was a folder
  Descriptor there;          // what the last name is, where it is there (O_PATH)
  struct stat found {};      // and its status
  bool throughLink = false;  // the last name was a link, followed
  int descriptor = -1;       // or the caller's own descriptor, which the path names
};

// One output, written as this file's top says: check(), open(), write()
// and commit(), or refused with one reason at the first step that fails.
class SafeFile {
 public:
  SafeFile() = default;
  ~SafeFile();
  SafeFile(const SafeFile&) = delete;
  SafeFile& operator=(const SafeFile&) = delete;

  // Finds what `path` (from the folder `at`, AT_FDCWD by default) names,
  // once, first: false with the refusal set when it cannot be written, or
  // not safely. `binary` data goes to no terminal; a `shot` writes no
  // FIFO, so that it never waits; a link at the last name is followed
  // only where `followLast`.
  bool check(const std::string& path, bool binary, bool shot = false, int at = AT_FDCWD, bool followLast = true);
  // Opens what check() found: a FIFO waits for its reader here. False
  // with the refusal set.
  bool open();
  // Buffered; false once the output has failed.
  bool write(const char* data, size_t size);
  // Writes the rest and puts the file in place; false with the refusal set.
  bool commit();
  bool fail(Refusal why);
  bool failed() const { return !why_.empty(); }
  const Refusal& refusal() const { return why_; }
  std::string error() const { return why_.text(); }
  // Equal for two outputs that end up at one file; "" for /dev/null.
  const std::string& identity() const { return identity_; }
  // The identity of the folder of a file output, and its name there.
  const std::string& folderIdentity() const { return folderIdentity_; }
  const std::string& name() const { return p_.name; }
  // Whether the last name of the path was a link, followed.
  bool throughLink() const { return p_.throughLink; }
  bool waitsForReader() const { return S_ISFIFO(p_.found.st_mode) && exists_; }

 private:
  // Why what is there under the name is not written, or nothing (and then
  // whether it is written in place); `folder` is its folder's status.
  Refusal whyNot(const struct stat& folder);
  // Gives the new file the old one's owner, group, mode and access list,
  // as far as no reader gets in whom the old file kept out.
  bool keepAccess();
  // What was found, opened again with `flags` (through /proc, or by its
  // name where there is none); nothing with errno set, or with `replaced`
  // where the name now holds something else.
  Descriptor reopen(int flags, bool& replaced) const;
  // The name was given to something else `during` the start or the run.
  Refusal changed(const char* during) const;
  bool flush();
  // Writes `size` bytes out, in as few writes as the target takes.
  bool writeOut(const char* data, size_t size);
  bool failWithErrno();
  // Makes what `make` makes (the file, or a name of it) under a temporary
  // name of its own in the folder, listed first to be taken back; false
  // with errno set, or with the refusal set where the list is full.
  bool makeTemporary(const std::function<bool(const std::string&)>& make);
  bool publish();
  void discard();
  static void flushStreams();

  Place p_;                  // where the path led
  std::string path_;         // the file as the walk reached it
  std::string folderShown_;  // the folder as the path names it
  bool exists_ = false;      // a file or special file is there
  bool binary_ = false, shot_ = false;
  Descriptor fd_;            // what is written
  bool inPlace_ = false;     // written where it is, not renamed
  std::string temp_;         // the temporary name it has, or ""
  int place_ = -1;           // its place in the list a signal takes back
  std::string buffer_, identity_, folderIdentity_;
  Refusal why_;
};

// Opens the folder `path`, making it and the folders missing on its way
// (each listed to be taken back) as a path is walked for an output;
// nothing, with `why` set, where it cannot.
Descriptor openFolder(const std::string& path, Refusal& why);
// The names in the folder `folder` but . and ..; none where it may not be
// read.
std::vector<std::string> namesIn(int folder);
// Equal for two statuses of one file; "" for the null device.
std::string identityOf(const struct stat& st);
// Why a temporary file could not be made in the folder `folder`, as errno
// says.
Refusal cannotMakeIn(const std::string& folder);

}  // namespace rt
