// The walk of a path to what an output writes, with the rules on whose
// links, folders and descriptors it takes on the way.
//
// A path is walked one folder at a time, each name looked at once,
// following only a link that is the user's or root's and has no other
// name (whoever gave it another name chose where that one sits). A path
// turns out to be a descriptor in three ways: its text spells one of the
// caller's own (/dev/stdout, /dev/fd/N); a name in a list of descriptors
// in /proc, the caller's own or another process's, is one; or a link of
// /proc leads to what the kernel holds (a process's cwd, root, exe). A
// folder on the way to the shots follows the rule for files in a sticky
// folder.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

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

// Walks `path` from the folder `at` into `p`, as this file's top says; a
// link at the last name is followed only where `followLast`. With `make`,
// every name is a folder, made when missing (each listed to be taken
// back). Why not, or nothing.
Refusal walk(int at, std::string path, Place& p, bool make, bool followLast = true);
// Opens the folder `path`, making it and the folders missing on its way
// (each listed to be taken back) as a path is walked for an output;
// nothing, with `why` set, where it cannot.
Descriptor openFolder(const std::string& path, Refusal& why);
// The names in the folder `folder` but . and ..; none where it may not be
// read.
std::vector<std::string> namesIn(int folder);
// Equal for two statuses of one file; "" for the null device.
std::string identityOf(const struct stat& st);

// "a folder", "a FIFO", ... as `mode` says.
const char* kindOf(mode_t mode);
// "user 1001", with the name the system knows the user by.
std::string userOf(const struct stat& st);
bool ownedByUserOrRoot(const struct stat& st);
// Whether the folder `st` lets others make and remove what is in it, but
// only what is theirs.
bool stickyForOthers(const struct stat& st);
// The caller's descriptor `fd` in words: "the standard output",
// "descriptor 5".
std::string ownDescriptorName(int fd);

}  // namespace rt
