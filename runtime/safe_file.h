// A file written safely on a machine shared with other users.
//
// A new or regular file is written to a temporary file of the run's own in
// the target's folder (unnamed where the file system allows), synced, put
// under the target's name once whole as placing.h says, and the folder
// synced after: a reader sees the old file or the new one, never half of
// one. A replaced file keeps its permission bits (not the
// set-ID bits), its access list, and its group where the user may set it;
// where not, its group bits are cleared and others get no more than the
// old group had. An existing FIFO or character device, or the caller's
// own descriptor (/dev/stdout, /dev/fd/N, however the path spells it), is
// written in place. A descriptor link in /proc, of any process, is a
// descriptor and never a name: written in place where it is the same open
// file as one the caller started with, refused otherwise.
//
// The path is walked as path_walk.h says. Refused:
// another user's FIFO or device, or one with another name, another
// user's file in a sticky folder others may write (but the folder
// owner's), a file the user may not write or that is append-only or
// immutable, and another user's file that a replacement would take over
// (but by root). What these rules cannot give: in a folder
// that another user may write and that is not sticky, root's too, that
// user can move what is in it, as under the shell's >, and any link, FIFO
// or folder lying there they can move into a sticky folder too.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cstddef>
#include <string>

#include "runtime/path_walk.h"
#include "runtime/placing.h"

namespace rt {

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
  // A shot's folder, as the command line names it, for its lines.
  void showFolderAs(const std::string& folder) { within_ = folder; }
  // Once failed: whether the page holds its name all the same (a last
  // step failed), and the hidden name it left a file under, or "".
  bool placedAnyway() const { return placedAnyway_; }
  const std::string& leftHidden() const { return leftHidden_; }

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
  // Puts the file written in place, as placing.h says.
  bool publish();
  // The line of `placed`, filled in: `temp` the temporary name, `error`
  // why a call failed.
  std::string said(Placed placed, const std::string& temp, int error) const;
  void discard();
  static void flushStreams();

  Place p_;                  // where the path led
  std::string path_;         // the file as the walk reached it
  std::string folderShown_;  // the folder as the path names it
  std::string within_;       // the folder `at` names, as shown; "" for "."
  bool placedAnyway_ = false;
  std::string leftHidden_;
  bool exists_ = false;      // a file or special file is there
  bool binary_ = false, shot_ = false;
  Descriptor fd_;            // what is written
  bool inPlace_ = false;     // written where it is, not renamed
  Temporary temp_;           // the temporary name it has, if any
  std::string buffer_, identity_, folderIdentity_;
  Refusal why_;
};

// Why a temporary file could not be made in the folder `folder`, as errno
// says.
Refusal cannotMakeIn(const std::string& folder);

}  // namespace rt
