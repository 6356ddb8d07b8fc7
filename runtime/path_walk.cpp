// The walk of a path, one name at a time, and whose links, folders and
// descriptors it takes.
#include "runtime/path_walk.h"

#include <dirent.h>
#include <linux/kcmp.h>
#include <linux/magic.h>
#include <pwd.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/messages.h"
#include "runtime/process.h"

namespace rt {

void Descriptor::reset(int fd) {
  int error = errno;
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  errno = error;
}

const char* kindOf(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFDIR: return "a folder";
    case S_IFIFO: return "a FIFO";
    case S_IFSOCK: return "a socket";
    case S_IFBLK: return "a block device";
    case S_IFLNK: return "a link";
    case S_IFREG: return "a file";
    case S_IFCHR: return "a character device";
    default: return "a special file";
  }
}

std::string ownDescriptorName(int fd) {
  static const char* const kNames[] = {"the standard input", "the standard output", "the standard error"};
  return fd < 3 ? kNames[fd] : "descriptor " + std::to_string(fd);
}

bool ownedByUserOrRoot(const struct stat& st) { return st.st_uid == geteuid() || st.st_uid == 0; }

std::string userOf(const struct stat& st) {
  const passwd* pw = getpwuid(st.st_uid);
  return "user " + std::to_string(st.st_uid) + (pw ? " (" + shown(pw->pw_name) + ")" : "");
}

bool stickyForOthers(const struct stat& st) { return (st.st_mode & S_ISVTX) && (st.st_mode & (S_IWGRP | S_IWOTH)); }

std::string identityOf(const struct stat& st) {
  // What goes to the null device is thrown away: outputs may share it.
  if (S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3)) return "";
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

namespace {

// The first way a path is a descriptor: a text that spells one of the
// caller's own.

// The descriptor a name in a list of descriptors (N in /dev/fd/N) gives,
// or -1.
int listEntryNumber(const std::string& name) {
  bool number = !name.empty() && name.size() < 10 && name.find_first_not_of("0123456789") == std::string::npos;
  return number ? std::stoi(name) : -1;
}

// The caller's descriptor that `path` names as it is mostly spelled
// (/dev/stdout, /dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N),
// known so without /proc; or -1.
int spelledDescriptor(const std::string& path) {
  static const char* const kStandard[] = {"/dev/stdin", "/dev/stdout", "/dev/stderr"};
  for (int fd = 0; fd < 3; ++fd)
    if (path == kStandard[fd]) return fd;
  for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"})
    if (path.rfind(prefix, 0) == 0) return listEntryNumber(path.substr(prefix.size()));
  return -1;
}

// The second way: a list of descriptors in /proc, the caller's own or
// another process's.

// Whether `folder` is the list in /proc of the caller's own descriptors,
// however the path came to it.
bool isOwnList(int folder) {
  struct stat st, own;
  if (fstatat(folder, ".", &st, 0) != 0) return false;
  for (const char* path : {"/proc/self/fd", "/proc/thread-self/fd"})
    if (stat(path, &own) == 0 && own.st_dev == st.st_dev && own.st_ino == st.st_ino) return true;
  return false;
}

// Whether what `fd` holds (AT_FDCWD: the working folder) is of /proc.
bool onProc(int fd) {
  struct statfs fs;
  return (fd == AT_FDCWD ? statfs(".", &fs) : fstatfs(fd, &fs)) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// Whether `folder` is a list of descriptors in /proc (the fd folder of a
// process or of one of its threads), however the path came to it: a name
// in it is a descriptor, and the text of its link is no name.
bool isDescriptorList(int folder) {
  struct stat st, list;
  return onProc(folder) && fstatat(folder, ".", &st, 0) == 0 && fstatat(folder, "../fd", &list, 0) == 0 &&
         st.st_dev == list.st_dev && st.st_ino == list.st_ino;
}

// The process (or thread) whose descriptors the list `folder` holds, as
// its stat in /proc gives it; -1 where it cannot be read.
pid_t listOwner(int folder) {
  Descriptor stat(openat(folder, "../stat", O_RDONLY | O_CLOEXEC));
  char text[24] = {};
  ssize_t n = stat ? read(stat.get(), text, sizeof text - 1) : -1;
  return n > 0 ? static_cast<pid_t>(std::atoi(text)) : -1;
}

// What two descriptors of one open file share, as fdinfo gives it (`path`
// from `at`): its offset and its status flags; "" where it cannot be read.
std::string openFileState(int at, const std::string& path) {
  Descriptor info(openat(at, path.c_str(), O_RDONLY | O_CLOEXEC));
  char text[128] = {};
  ssize_t n = info ? read(info.get(), text, sizeof text - 1) : -1;
  unsigned long long offset = 0;
  unsigned flags = 0;
  if (n <= 0 || std::sscanf(text, "pos: %llu flags: %o", &offset, &flags) != 2) return "";
  // Close-on-exec is the descriptor's, not the open file's.
  return std::to_string(offset) + " " + std::to_string(flags & ~static_cast<unsigned>(O_CLOEXEC));
}

// What a descriptor leads to (`st`, opened as `target`), in words.
std::string listedKind(const struct stat& st, int target) {
  struct statfs fs {};
  if (S_ISFIFO(st.st_mode) && fstatfs(target, &fs) == 0 && fs.f_type == PIPEFS_MAGIC) return "a pipe";
  if (S_ISREG(st.st_mode) && st.st_nlink == 0) return "a removed file";
  return kindOf(st.st_mode);
}

// The run's own descriptor that descriptor `n` in the list `list` is: `n`
// itself where the list is the run's own (open or not), else the one open
// at the start that is the same open file, as the kernel compares them
// (or, where it cannot, the same file with the same offset and flags).
// Refused where there is none: the run takes the text of no descriptor's
// link for a name.
Refusal listedDescriptor(int list, int n, const std::string& path, int& fd) {
  pid_t pid = listOwner(list);
  if (isOwnList(list) || (pid > 0 && syscall(SYS_kcmp, getpid(), pid, KCMP_FILES, 0, 0) == 0)) {
    fd = n;
    return {};
  }
  std::string what = "descriptor " + std::to_string(n) + (pid > 0 ? " of process " + std::to_string(pid) : "");
  std::string name = std::to_string(n);
  Descriptor target(openat(list, name.c_str(), O_PATH | O_CLOEXEC));
  struct stat st {};
  if (!target && errno == ENOENT) return refusalThat(shown(path), what + ", which is closed");
  if (!target || fstat(target.get(), &st) != 0)
    return errno == EACCES ? refusalThat(shown(path), what + ", which the user may not look at") : refusalFor(errnoText());
  for (int own : openAtStart()) {
    long same = pid > 0 ? syscall(SYS_kcmp, pid, getpid(), KCMP_FILE, n, own) : -1;
    struct stat mine {};
    if (same < 0 && (errno == ENOSYS || errno == EPERM || errno == ESRCH || pid <= 0) && fstat(own, &mine) == 0 &&
        mine.st_dev == st.st_dev && mine.st_ino == st.st_ino) {
      std::string state = openFileState(list, "../fdinfo/" + name);
      same = !state.empty() && state == openFileState(AT_FDCWD, "/proc/self/fdinfo/" + std::to_string(own)) ? 0 : 1;
    }
    if (same == 0) {
      fd = own;
      return {};
    }
  }
  return refusalThat(shown(path), what + ", which leads to " + listedKind(st, target.get()) +
                             " that the run does not hold: the run writes in place only a descriptor of its own, "
                             "and takes a descriptor's link for no name");
}

// The third way: a link of /proc to what the kernel holds.

// Whether the link `link`, found in `folder`, is one of /proc below its
// root (a process's cwd, root, exe or descriptor): it leads to what the
// kernel holds, and its text is no name. Those at the root (self,
// thread-self, mounts, net) are links of text.
bool isKernelLink(int link, int folder) {
  constexpr ino_t kProcRoot = 1;
  struct stat in;
  return onProc(link) && fstatat(folder, ".", &in, 0) == 0 && in.st_ino != kProcRoot;
}

// Enters, as `held`, the folder that the caller's descriptor `fd` holds,
// whatever its name is now (`path` names the descriptor).
Refusal intoFolderOf(int fd, const std::string& path, Descriptor& held) {
  if (closedAtStart(fd)) return refusalThat(ownDescriptorName(fd), "closed");
  held.reset(openat(fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!held) return errno == ENOTDIR ? refusalThat(shown(path), "not a folder") : refusalFor(errnoText());
  struct stat st {};
  if (fstat(held.get(), &st) != 0) return refusalFor(errnoText());
  return st.st_nlink == 0 ? refusalThat(shown(path), "a folder that was removed") : Refusal{};
}

// Why the folder `st`, found in `folder` on the way to the shots, is not
// taken: in a sticky folder that others may write, another user's folder
// (but the sticky folder owner's) is theirs to fill and empty as they like.
Refusal notTaken(int folder, const struct stat& st, const std::string& path) {
  struct stat in;
  if (ownedByUserOrRoot(st) || fstatat(folder, ".", &in, 0) != 0 || !stickyForOthers(in) || st.st_uid == in.st_uid)
    return {};
  return refusalThat(shown(path), "a folder of " + userOf(st) +
                             " in a sticky folder that others may write, where the run takes only the user's "
                             "folders, root's and the folder owner's");
}

// Makes the folder `name` in `at`, listed to be taken back, and opens it
// as `made`. Someone who may write `at` can put another thing under the
// name as the run makes it: refused with a line that says whose came;
// what went again before the run could see it left the name free, which
// is made again. Between the making and the opening, they can put another
// thing in its place: refused unless it is a folder of the user's with
// nothing in it, as the one made.
Refusal makeFolder(int at, const std::string& name, const std::string& path, Descriptor& made) {
  Descriptor parent(at == AT_FDCWD ? ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC) : fcntl(at, F_DUPFD_CLOEXEC, 3));
  if (!parent) return refusalFor(errnoText());
  // As often as what comes may go again before it is seen; what keeps
  // doing so is said as such.
  constexpr int kTries = 100;
  bool madeIt = false;
  int error = 0;
  ListedName listed;
  for (int tries = 1; !madeIt; ++tries) {
    {
      // Listed as it is made, for a signal that comes in between.
      SignalsHeld held;
      madeIt = mkdirat(at, name.c_str(), 0777) == 0;
      error = errno;
      if (madeIt) listed = ListedName(parent.get(), name, true);
      // Made, but the list is full: not left behind.
      if (madeIt && !listed) unlinkat(at, name.c_str(), AT_REMOVEDIR);
    }
    if (madeIt || error != EEXIST) break;
    struct stat came {};
    if (fstatat(at, name.c_str(), &came, AT_SYMLINK_NOFOLLOW) == 0)
      return refusalFor("cannot make " + shown(path) + ": " + kindOf(came.st_mode) + " of " + userOf(came) +
                        " came under its name as the run made it");
    if (errno != ENOENT) return refusalFor("cannot make " + shown(path) + ": " + errnoText());
    if (tries == kTries)
      return refusalFor("cannot make " + shown(path) + ": each time the run made it, something came under its name "
                        "and went again before it could be seen, as someone who may write its folder can do");
  }
  errno = error;
  if (!madeIt) return refusalFor("cannot make " + shown(path) + ": " + errnoText());
  if (!listed) return refusalFor("cannot make " + shown(path) + ": " + kListFull);
  parent.release();
  made.reset(openat(at, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!made || fstat(made.get(), &st) != 0) return listed.leaveListed(), refusalFor(errnoText());
  if (S_ISDIR(st.st_mode) && st.st_uid == geteuid() && namesIn(made.get()).empty())
    return listed.leaveListed(), Refusal{};
  // Not the run's to take back: forgotten as `listed` goes.
  return refusalFor(shown(path) + " was replaced as the run made it, by someone who may write its folder");
}

// Walks `path` from the folder `at` one name at a time, each name looked
// at once (opened, not followed) and each folder entered as that look
// found it, so that no one can swap a step between the look and its use.
// A link is followed, on the way and at the last name (unless
// `followLast` is false), only when it is the user's or root's and has no
// other name: another user's link, or a second name of a link put
// anywhere, could lead the run to write over any file of the user's. With
// `make`, every name is a folder, made when missing.
class Walk {
 public:
  Walk(int at, std::string path, Place& p, bool make, bool followLast)
      : at_(at), rest_(std::move(path)), p_(p), make_(make), followLast_(followLast) {}
  Refusal run();

 private:
  int from() const { return held_ ? held_.get() : at_; }
  // The caller's descriptor `fd`, which the path names as `named`: the
  // output itself where nothing follows, else the folder it holds,
  // entered. `done` where the walk ends there.
  Refusal ownDescriptorStep(int fd, const std::string& named, bool& done);
  // What the one look at `name` found (`here`, `st`) where it is a link:
  // refused, followed by its text (`followed`, the rest of the path now
  // led by it), or, a link of /proc to what the kernel holds, taken as
  // the kernel follows it.
  Refusal linkStep(const std::string& name, Descriptor& here, struct stat& st, bool& followed);
  // Enters the folder `name` as the one look at it found it.
  Refusal folderStep(const std::string& name, Descriptor here, const struct stat& st);

  int at_;
  std::string rest_;   // the path still to walk
  Place& p_;
  bool make_, followLast_;
  Descriptor held_;    // the folder reached; none: still `at_`
  std::string sofar_;  // the path walked, as shown
  int links_ = 0;      // the links followed so far
};

Refusal Walk::run() {
  for (;;) {
    if (int fd = rest_.empty() || rest_[0] != '/' ? -1 : spelledDescriptor(rest_); fd >= 0) {
      bool done = false;
      if (Refusal why = ownDescriptorStep(fd, std::exchange(rest_, ""), done); !why.empty() || done) return why;
      continue;
    }
    if (!rest_.empty() && rest_[0] == '/') {
      held_.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (!held_) return refusalFor(errnoText());
      sofar_ = "/";
    }
    size_t start = rest_.find_first_not_of('/');
    if (start == std::string::npos) break;
    size_t end = std::min(rest_.find('/', start), rest_.size());
    std::string name = rest_.substr(start, end - start);
    rest_.erase(0, std::min(rest_.find_first_not_of('/', end), rest_.size()));
    if (name == ".") continue;
    if (int n = listEntryNumber(name); n >= 0 && isDescriptorList(from())) {
      int fd = -1;
      bool done = false;
      if (Refusal why = listedDescriptor(from(), n, sofar_ + name, fd); !why.empty()) return why;
      if (Refusal why = ownDescriptorStep(fd, sofar_ + name, done); !why.empty() || done) return why;
      continue;
    }
    // The one look at the name: all that follows is decided from what it
    // opened.
    Descriptor here(openat(from(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!here && errno != ENOENT)
      return refusalFor(errno == EACCES ? "no permission to look into the folder " + shown(sofar_.empty() ? "." : sofar_)
                                        : errnoText());
    if (!here && make_)
      if (Refusal why = makeFolder(from(), name, sofar_ + name, here); !why.empty()) return why;
    struct stat st {};
    if (here && fstat(here.get(), &st) != 0) return refusalFor(errnoText());
    bool followed = false;
    if (Refusal why = linkStep(name, here, st, followed); !why.empty()) return why;
    if (followed) continue;
    if (rest_.empty() && !make_) {
      // What else /proc holds as a file (a process's environment, what it
      // says of a descriptor) is the kernel's: nothing can take its name.
      if (here && S_ISREG(st.st_mode) && onProc(here.get()))
        return refusalThat(shown(sofar_ + name), "a file of /proc that is no descriptor: the run writes no such file");
      p_.name = name;
      p_.there = std::move(here);
      p_.found = st;
      break;
    }
    if (Refusal why = folderStep(name, std::move(here), st); !why.empty()) return why;
  }
  if (!held_) held_.reset(openat(at_, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!held_) return refusalFor(errnoText());
  p_.folder = std::move(held_);
  p_.shown = sofar_;
  return {};
}

Refusal Walk::ownDescriptorStep(int fd, const std::string& named, bool& done) {
  if (rest_.empty() && !make_) {
    p_.descriptor = fd;
    done = true;
    return {};
  }
  if (Refusal why = intoFolderOf(fd, named, held_); !why.empty()) return why;
  sofar_ = named + "/";
  return {};
}

Refusal Walk::linkStep(const std::string& name, Descriptor& here, struct stat& st, bool& followed) {
  bool last = rest_.empty();
  if (!here || !S_ISLNK(st.st_mode)) return {};
  if (!ownedByUserOrRoot(st))
    return refusalThat(shown(sofar_ + name),
                       "a link of " + userOf(st) +
                           ": the run follows no other user's link, so that no one else can steer where it writes");
  if (last && !make_ && !followLast_) return {};
  if (isKernelLink(here.get(), from())) {
    // What the kernel holds (a process's folder or program), followed
    // as the kernel follows it, as a folder: its text may name
    // something else now, and it names no file to replace.
    if (last && !make_)
      return refusalThat(shown(sofar_ + name), "a link of /proc to what a process holds: the run writes through no such link");
    here.reset(openat(from(), name.c_str(), O_PATH | O_CLOEXEC));
    if (!here || fstat(here.get(), &st) != 0) return refusalFor(errnoText());
    return {};
  }
  if (st.st_nlink > 1)
    return refusalThat(shown(sofar_ + name),
                       "a link with another name, so who put it here cannot be known: the run follows no such link");
  // Where it leads, read from the link opened, not from its name again.
  std::string to(PATH_MAX, '\0');
  ssize_t n = ++links_ > 40 ? (errno = ELOOP, -1) : readlinkat(here.get(), "", to.data(), to.size());
  if (n < 0) return refusalFor(errnoText());
  rest_ = to.substr(0, static_cast<size_t>(n)) + (last ? "" : "/" + rest_);
  p_.throughLink = last;
  followed = true;
  return {};
}

Refusal Walk::folderStep(const std::string& name, Descriptor here, const struct stat& st) {
  if (!here) {
    // Named as far as the path goes down from it: a ".." further on
    // comes back up.
    std::string folder = sofar_ + name + "/" + rest_;
    folder = ("/" + rest_ + "/").find("/../") == std::string::npos ? folder.substr(0, folder.rfind('/')) : sofar_ + name;
    return refusalFor("the folder " + shown(folder) + " does not exist");
  }
  if (!S_ISDIR(st.st_mode)) return refusalThat(shown(sofar_ + name), "not a folder");
  if (make_)
    if (Refusal why = notTaken(from(), st, sofar_ + name); !why.empty()) return why;
  // Reached through a link of /proc to what a process holds (its cwd):
  // nothing can be made in it.
  if (st.st_nlink == 0) return refusalThat(shown(sofar_ + name), "a folder that was removed");
  held_ = std::move(here);
  sofar_ += name + "/";
  return {};
}

}  // namespace

Refusal walk(int at, std::string path, Place& p, bool make, bool followLast) {
  return Walk(at, std::move(path), p, make, followLast).run();
}

Descriptor openFolder(const std::string& path, Refusal& why) {
  Place p;
  why = walk(AT_FDCWD, path, p, true);
  return why.empty() ? std::move(p.folder) : Descriptor();
}

std::vector<std::string> namesIn(int folder) {
  std::vector<std::string> names;
  int list = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Out of descriptors before the run, it cannot start.
  if (list < 0 && errno != EACCES) cannotStartIfOutOfDescriptors();
  DIR* listing = list >= 0 ? fdopendir(list) : nullptr;
  if (!listing && list >= 0) ::close(list);
  while (const dirent* e = listing ? readdir(listing) : nullptr)
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  if (listing) closedir(listing);
  return names;
}

}  // namespace rt
