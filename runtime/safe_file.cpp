#include "runtime/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/kcmp.h>
#include <linux/magic.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "runtime/messages.h"
#include "runtime/process.h"

namespace rt {

void Descriptor::reset(int fd) {
  int error = errno;
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  errno = error;
}

namespace {

// Why a name is not made when what a signal takes back cannot be listed.
const char kListFull[] = "the run makes too many files and folders at once to take them back on a signal";

// A short name of its own, hidden, that no one can guess ahead.
std::string temporaryName() {
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuv";
  unsigned char bytes[10];
  ssize_t n;
  do n = getrandom(bytes, sizeof bytes, 0);
  while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(sizeof bytes)) {
    // No getrandom (an old kernel): the system's other source.
    std::random_device source;
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(source());
  }
  std::string name = ".out-";
  for (unsigned char b : bytes) name += kDigits[b & 31];
  return name;
}

// The outputs written in place, flushed before a message is said; kept
// for one thread, as all of the outputs' state is.
std::vector<SafeFile*> streams;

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

std::string descriptorName(int fd) {
  static const char* const kNames[] = {"the standard input", "the standard output", "the standard error"};
  return fd < 3 ? kNames[fd] : "descriptor " + std::to_string(fd);
}

// The descriptor a name in a list of descriptors (N in /dev/fd/N) gives,
// or -1.
int descriptorNumber(const std::string& name) {
  bool number = !name.empty() && name.size() < 10 && name.find_first_not_of("0123456789") == std::string::npos;
  return number ? std::stoi(name) : -1;
}

// The caller's descriptor that `path` names as it is mostly spelled
// (/dev/stdout, /dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N),
// known so without /proc; or -1.
int descriptorNamed(const std::string& path) {
  static const char* const kStandard[] = {"/dev/stdin", "/dev/stdout", "/dev/stderr"};
  for (int fd = 0; fd < 3; ++fd)
    if (path == kStandard[fd]) return fd;
  for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"})
    if (path.rfind(prefix, 0) == 0) return descriptorNumber(path.substr(prefix.size()));
  return -1;
}

// Whether `folder` is the list in /proc of the caller's own descriptors,
// however the path came to it.
bool ownDescriptors(int folder) {
  struct stat st, own;
  if (fstatat(folder, ".", &st, 0) != 0) return false;
  for (const char* path : {"/proc/self/fd", "/proc/thread-self/fd"})
    if (stat(path, &own) == 0 && own.st_dev == st.st_dev && own.st_ino == st.st_ino) return true;
  return false;
}

// Whether `folder` is a list of descriptors in /proc (the fd folder of a
// process or of one of its threads), however the path came to it: a name
// in it is a descriptor, and the text of its link is no name.
bool descriptorList(int folder) {
  struct statfs fs;
  struct stat st, list;
  return (folder == AT_FDCWD ? statfs(".", &fs) : fstatfs(folder, &fs)) == 0 && fs.f_type == PROC_SUPER_MAGIC &&
         fstatat(folder, ".", &st, 0) == 0 && fstatat(folder, "../fd", &list, 0) == 0 && st.st_dev == list.st_dev &&
         st.st_ino == list.st_ino;
}

// Whether the link `link`, found in `folder`, is one of /proc below its
// root (a process's cwd, root, exe or descriptor): it leads to what the
// kernel holds, and its text is no name. Those at the root (self,
// thread-self, mounts, net) are links of text.
bool heldByKernel(int link, int folder) {
  constexpr ino_t kProcRoot = 1;
  struct statfs fs;
  struct stat in;
  return fstatfs(link, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC && fstatat(folder, ".", &in, 0) == 0 &&
         in.st_ino != kProcRoot;
}

// The process (or thread) whose descriptors the list `folder` holds, as
// its stat in /proc gives it; -1 where it cannot be read.
pid_t processOf(int folder) {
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
std::string descriptorKind(const struct stat& st, int target) {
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
Refusal heldDescriptor(int list, int n, const std::string& path, int& fd) {
  pid_t pid = processOf(list);
  if (ownDescriptors(list) || (pid > 0 && syscall(SYS_kcmp, getpid(), pid, KCMP_FILES, 0, 0) == 0)) {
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
  return refusalThat(shown(path), what + ", which leads to " + descriptorKind(st, target.get()) +
                             " that the run does not hold: the run writes in place only a descriptor of its own, "
                             "and takes a descriptor's link for no name");
}

// What the path ends in when it can only name a folder ("/", ".", ".."),
// or "".
std::string folderEnding(const std::string& path) {
  if (!path.empty() && path.back() == '/') return "/";
  std::string last = path.substr(path.rfind('/') + 1);
  return last == "." || last == ".." ? last : "";
}

bool ownedByUserOrRoot(const struct stat& st) { return st.st_uid == geteuid() || st.st_uid == 0; }

// "user 1001", with the name the system knows the user by.
std::string userOf(const struct stat& st) {
  const passwd* pw = getpwuid(st.st_uid);
  return "user " + std::to_string(st.st_uid) + (pw ? " (" + shown(pw->pw_name) + ")" : "");
}

// The caller's descriptor `fd` as /proc names it.
std::string procPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Signals wait while it lives, so that what is listed for them to take
// back is never half done.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &was_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &was_, nullptr); }

 private:
  sigset_t was_;
};

// How a temporary file went into place.
// kSwapped: what the temporary name held was not the run's file when it
// was put in place, and is back under that name.
enum class Placed { kDone, kTaken, kSwapped, kFailed };

// Whether `name` in `folder` holds the file of `identity`.
bool holds(int folder, const char* name, const std::string& identity) {
  struct stat st;
  return fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && identityOf(st) == identity;
}

// Renames `temp` to `name` in `folder` where nothing holds the name, or
// says it is taken. A file system that cannot rename so gets a second
// name, which is never made over another, and the first is removed; one
// that makes no second name either is looked at just before the rename.
//
// Someone who may move what is in the folder can put another file under
// the temporary name meanwhile: what then came under `name` (not the
// file of `mine`) is given back its temporary name, or its second name
// is removed, and the answer is kSwapped.
Placed placeNew(int folder, const char* temp, const char* name, const std::string& mine) {
  if (renameat2(folder, temp, folder, name, RENAME_NOREPLACE) == 0) {
    if (holds(folder, name, mine)) return Placed::kDone;
    renameat2(folder, name, folder, temp, RENAME_NOREPLACE);
    return Placed::kSwapped;
  }
  if (errno == EINVAL || errno == ENOSYS) {
    if (linkat(folder, temp, folder, name, 0) == 0) {
      if (!holds(folder, name, mine)) return unlinkat(folder, name, 0), Placed::kSwapped;
      unlinkat(folder, temp, 0);
      return Placed::kDone;
    }
    struct stat st;
    if (errno == EPERM && fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
      return renameat(folder, temp, folder, name) == 0 ? Placed::kDone : Placed::kFailed;
  }
  return errno == EEXIST ? Placed::kTaken : Placed::kFailed;
}

// Renames `temp` over `name` in `folder` only while the name holds the
// file of `identity` and `temp` the run's file of `mine`: the two are
// exchanged, and exchanged back where what came back, or what went, is
// another (kSwapped where only the temporary name's file was another).
// Where nothing holds the name, as placeNew(). A file system that cannot
// exchange two names is looked at just before the rename.
Placed replaceSame(int folder, const char* temp, const char* name, const std::string& identity,
                   const std::string& mine) {
  struct stat st;
  if (renameat2(folder, temp, folder, name, RENAME_EXCHANGE) == 0) {
    bool oldBack = holds(folder, temp, identity), minePlaced = holds(folder, name, mine);
    if (oldBack && minePlaced) {
      unlinkat(folder, temp, 0);
      return Placed::kDone;
    }
    renameat2(folder, temp, folder, name, RENAME_EXCHANGE);
    return oldBack ? Placed::kSwapped : Placed::kTaken;
  }
  bool cannotExchange = errno == EINVAL || errno == ENOSYS;
  if (!cannotExchange && errno != ENOENT) return Placed::kFailed;
  int error = errno;
  if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? placeNew(folder, temp, name, mine) : Placed::kFailed;
  if (identityOf(st) != identity) return Placed::kTaken;
  if (!cannotExchange) return errno = error, Placed::kFailed;
  return renameat(folder, temp, folder, name) == 0 ? Placed::kDone : Placed::kFailed;
}

// Whether a sync failed only because the file or its file system does
// not sync.
bool cannotSync() { return errno == EINVAL || errno == EROFS || errno == ENOTSUP; }

Refusal aTerminal(const std::string& subject) {
  return refusalThat(subject, "a terminal, and a PNG is binary data, which a terminal would take for codes of its own");
}

// Enters, as `held`, the folder that the caller's descriptor `fd` holds,
// whatever its name is now (`path` names the descriptor).
Refusal intoFolderOf(int fd, const std::string& path, Descriptor& held) {
  if (closedAtStart(fd)) return refusalThat(descriptorName(fd), "closed");
  held.reset(openat(fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!held) return errno == ENOTDIR ? refusalThat(shown(path), "not a folder") : refusalFor(errnoText());
  struct stat st {};
  if (fstat(held.get(), &st) != 0) return refusalFor(errnoText());
  return st.st_nlink == 0 ? refusalThat(shown(path), "a folder that was removed") : Refusal{};
}

// Whether the folder `st` lets others make and remove what is in it, but
// only what is theirs.
bool stickyForOthers(const struct stat& st) { return (st.st_mode & S_ISVTX) && (st.st_mode & (S_IWGRP | S_IWOTH)); }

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
// as `made`. Between the two, someone who may write `at` can put another
// thing under the name: refused unless it is a folder of the user's with
// nothing in it, as the one made.
Refusal makeFolder(int at, const std::string& name, const std::string& path, Descriptor& made) {
  Descriptor parent(at == AT_FDCWD ? ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC) : fcntl(at, F_DUPFD_CLOEXEC, 3));
  if (!parent) return refusalFor(errnoText());
  bool madeIt;
  int place, error;
  {
    // Listed as it is made, for a signal that comes in between.
    SignalsHeld held;
    madeIt = mkdirat(at, name.c_str(), 0777) == 0;
    error = errno;
    place = madeIt ? listToTakeBack(parent.get(), name, true) : -1;
    // Made, but the list is full: not left behind.
    if (madeIt && place < 0) unlinkat(at, name.c_str(), AT_REMOVEDIR);
  }
  struct stat came {};
  if (!madeIt && error == EEXIST && fstatat(at, name.c_str(), &came, AT_SYMLINK_NOFOLLOW) == 0)
    return refusalFor("cannot make " + shown(path) + ": " + kindOf(came.st_mode) + " of " + userOf(came) +
                   " came under its name as the run made it");
  errno = error;
  if (!madeIt) return refusalFor("cannot make " + shown(path) + ": " + errnoText());
  if (place < 0) return refusalFor("cannot make " + shown(path) + ": " + kListFull);
  parent.release();
  made.reset(openat(at, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!made || fstat(made.get(), &st) != 0) return refusalFor(errnoText());
  if (S_ISDIR(st.st_mode) && st.st_uid == geteuid() && namesIn(made.get()).empty()) return {};
  // Not the run's to take back.
  stopTakingBack(place);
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
  Refusal descriptorStep(int fd, const std::string& named, bool& done);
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
    if (int fd = rest_.empty() || rest_[0] != '/' ? -1 : descriptorNamed(rest_); fd >= 0) {
      bool done = false;
      if (Refusal why = descriptorStep(fd, std::exchange(rest_, ""), done); !why.empty() || done) return why;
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
    if (int n = descriptorNumber(name); n >= 0 && descriptorList(from())) {
      int fd = -1;
      bool done = false;
      if (Refusal why = heldDescriptor(from(), n, sofar_ + name, fd); !why.empty()) return why;
      if (Refusal why = descriptorStep(fd, sofar_ + name, done); !why.empty() || done) return why;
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

Refusal Walk::descriptorStep(int fd, const std::string& named, bool& done) {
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
  if (heldByKernel(here.get(), from())) {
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
  held_ = std::move(here);
  sofar_ += name + "/";
  return {};
}

Refusal walk(int at, std::string path, Place& p, bool make, bool followLast = true) {
  return Walk(at, std::move(path), p, make, followLast).run();
}

}  // namespace

std::string identityOf(const struct stat& st) {
  // What goes to the null device is thrown away: outputs may share it.
  if (S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3)) return "";
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

Refusal cannotMakeIn(const std::string& folder) {
  if (errno == EACCES || errno == EPERM) return refusalFor("no permission to write into the folder " + shown(folder));
  if (errno == EROFS) return refusalFor("the folder " + shown(folder) + " is on a read-only file system");
  return refusalFor(errnoText());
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

SafeFile::~SafeFile() { discard(); }

bool SafeFile::check(const std::string& path, bool binary, bool shot, int at, bool followLast) {
  binary_ = binary;
  shot_ = shot;
  if (std::string ending = folderEnding(path); !ending.empty())
    return fail(refusalFor("the name ends in \"" + ending + "\", so it names a folder, not a file"));
  if (Refusal why = walk(at, path, p_, false, followLast); !why.empty()) return fail(why);
  if (int fd = p_.descriptor; fd >= 0) {
    std::string name = descriptorName(fd);
    int flags = closedAtStart(fd) ? -1 : fcntl(fd, F_GETFL);
    if (flags < 0 || fstat(fd, &p_.found) != 0) return fail(refusalThat(name, "closed"));
    if ((flags & O_ACCMODE) == O_RDONLY) return fail(refusalThat(name, "not open for writing"));
    if (S_ISDIR(p_.found.st_mode)) return fail(refusalThat("", "a folder"));
    if (binary && isatty(fd)) return fail(aTerminal(name));
    exists_ = inPlace_ = true;
    identity_ = identityOf(p_.found);
    return true;
  }
  path_ = p_.shown + p_.name;
  folderShown_ = p_.shown.size() > 1 ? p_.shown.substr(0, p_.shown.size() - 1) : p_.shown.empty() ? "." : "/";
  exists_ = static_cast<bool>(p_.there);
  struct stat folder;
  if (fstat(p_.folder.get(), &folder) != 0) return failWithErrno();
  folderIdentity_ = identityOf(folder);
  identity_ = exists_ ? identityOf(p_.found) : "new " + folderIdentity_ + "/" + p_.name;
  if (p_.name.empty() || S_ISDIR(p_.found.st_mode))
    return fail(refusalThat("", shot ? "a folder, which the shots do not write" : "a folder"));
  Refusal why = exists_ ? whyNot(folder) : Refusal{};
  return why.empty() || fail(why);
}

Refusal SafeFile::whyNot(const struct stat& folder) {
  const struct stat& st = p_.found;
  bool mine = st.st_uid == geteuid();
  if (S_ISLNK(st.st_mode)) return refusalThat("", "a link made during the run, which a shot does not follow");
  if (S_ISFIFO(st.st_mode) && shot_) return refusalThat("", "a FIFO, which the shots do not write");
  if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
    // Another user's reads what is written into it.
    if (!ownedByUserOrRoot(st))
      return refusalThat(shown(path_), kindOf(st.st_mode) + (" of " + userOf(st)) +
                                  ": the run writes into no other user's FIFO or device, so that no one else reads what it writes");
    // A second name, like a link's, may sit where someone else chose.
    if (st.st_nlink > 1)
      return refusalThat(shown(path_), kindOf(st.st_mode) + std::string(" with another name, so who put it here cannot be known: "
                                                               "the run writes into no FIFO or device that has one"));
    inPlace_ = true;
    return {};
  }
  if (!S_ISREG(st.st_mode)) return refusalThat("", kindOf(st.st_mode) + std::string(", which the run does not write"));
  // A sticky folder others may write is theirs to make files in too.
  if (stickyForOthers(folder) && !mine && st.st_uid != folder.st_uid)
    return refusalThat(shown(path_), "a file of " + userOf(st) +
                                " in a sticky folder that others may write, where the run replaces only the user's "
                                "files and the folder owner's");
  // As the shell's > would refuse it, read from the file found, which need
  // not be readable (or, on a kernel without statx, opened to read).
  struct statx attributes {};
  bool immutable = false, appendOnly = false;
  if (statx(p_.there.get(), "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, 0, &attributes) == 0) {
    immutable = attributes.stx_attributes & STATX_ATTR_IMMUTABLE;
    appendOnly = attributes.stx_attributes & STATX_ATTR_APPEND;
  } else {
    bool replaced = false;
    int flags = 0;
    Descriptor readable = reopen(O_RDONLY | O_NONBLOCK, replaced);
    if (readable && ioctl(readable.get(), FS_IOC_GETFLAGS, &flags) == 0) {
      immutable = flags & FS_IMMUTABLE_FL;
      appendOnly = flags & FS_APPEND_FL;
    }
  }
  if (immutable || appendOnly)
    return refusalThat(shown(path_), (immutable ? "immutable" : "append-only") + std::string(", which no one may replace"));
  // Asked of the file found, not of its name again (by name only on a
  // kernel that cannot ask it of a descriptor).
  int access = faccessat(p_.there.get(), "", W_OK, AT_EACCESS | AT_EMPTY_PATH);
  if (access != 0 && (errno == EINVAL || errno == ENOSYS))
    access = faccessat(p_.folder.get(), p_.name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW);
  if (access != 0)
    return errno == EACCES || errno == EPERM ? refusalFor("no permission to write " + shown(path_)) : cannotMakeIn(folderShown_);
  // Replaced, it would become the user's; root keeps its owner.
  if (!mine && geteuid() != 0)
    return refusalThat(shown(path_), "a file of " + userOf(st) +
                                ", which a replacement would take from its owner: the run replaces only the user's own files");
  return {};
}

Descriptor SafeFile::reopen(int flags, bool& replaced) const {
  flags |= O_NOCTTY | O_CLOEXEC;
  Descriptor fd(::open(procPath(p_.there.get()).c_str(), flags));
  // No /proc: by its name, and then only if it is still what was found.
  if (!fd && errno == ENOENT) fd.reset(openat(p_.folder.get(), p_.name.c_str(), flags | O_NOFOLLOW));
  struct stat st;
  replaced = fd && (fstat(fd.get(), &st) != 0 || identityOf(st) != identity_);
  if (replaced) fd.reset();
  return fd;
}

Refusal SafeFile::changed(const char* during) const {
  struct stat now {};
  bool there = fstatat(p_.folder.get(), p_.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
  std::string said = shown(path_) + (!there ? " was removed" : exists_ ? " was replaced" : " was taken") + " during the " + during;
  if (there)
    said += std::string(" by ") + kindOf(now.st_mode) + " of " + userOf(now) + (now.st_uid != geteuid() ? ", another user" : "");
  return refusalFor(said);
}

bool SafeFile::open() {
  if (failed()) return false;
  if (inPlace_) {
    bool replaced = false;
    // A FIFO waits here for its reader, as with any program.
    fd_ = p_.descriptor >= 0 ? Descriptor(fcntl(p_.descriptor, F_DUPFD_CLOEXEC, 3))
                             : reopen(O_WRONLY | (shot_ ? O_NONBLOCK : 0), replaced);
    if (replaced) return fail(changed("start"));
    if (!fd_) return failWithErrno();
    if (p_.descriptor < 0 && binary_ && isatty(fd_.get())) return fail(aTerminal(""));
    streams.push_back(this);
    beforeSaying = flushStreams;
    return true;
  }
  // A replacement lets no one but the user in until it has the old mode.
  mode_t mode = exists_ ? 0600 : 0666;
  // Unnamed until it is whole, where the file system makes such files and
  // one can be named later (through /proc).
  if (access("/proc/self/fd", F_OK) == 0) fd_.reset(openat(p_.folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
  auto make = [&](const std::string& name) {
    fd_.reset(openat(p_.folder.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    return static_cast<bool>(fd_);
  };
  if (!fd_ && !makeTemporary(make)) return !failed() && fail(cannotMakeIn(folderShown_));
  return !exists_ || keepAccess();
}

bool SafeFile::keepAccess() {
  mode_t kept = p_.found.st_mode & 07777 & ~(S_ISUID | S_ISGID);
  // Root keeps another user's file theirs. A group the user may not give
  // it is not kept, nor then are the group's rights, which would go to
  // another group, and others get no more than the old group had.
  uid_t owner = p_.found.st_uid == geteuid() ? static_cast<uid_t>(-1) : p_.found.st_uid;
  if (fchown(fd_.get(), owner, p_.found.st_gid) != 0) {
    if (owner != static_cast<uid_t>(-1)) return failWithErrno();
    kept = (kept & ~(S_IRWXG | S_IRWXO)) | (kept & S_IRWXO & (kept >> 3));
  }
  // The old file's access list, or none where it had none (not the one the
  // folder's default list gave the new file); read from the file found,
  // never through a name that may lead elsewhere now.
  static const char kList[] = "system.posix_acl_access";
  std::string list(1 << 16, '\0');
  ssize_t n = getxattr(procPath(p_.there.get()).c_str(), kList, list.data(), list.size());
  if (n < 0 && errno == ENOENT) {
    // No /proc: through a descriptor open for reading, if the user may.
    bool replaced = false;
    Descriptor readable = reopen(O_RDONLY | O_NONBLOCK, replaced);
    if (replaced) return fail(changed("start"));
    if (!readable && (errno == EACCES || errno == EPERM))
      return fail(refusalFor("its access list, which a replacement keeps, cannot be read: there is no /proc, and "
                          "the file may not be read"));
    n = readable ? fgetxattr(readable.get(), kList, list.data(), list.size()) : -1;
  }
  bool listed = n >= 0 ? fsetxattr(fd_.get(), kList, list.data(), static_cast<size_t>(n), 0) == 0
                       : (errno == ENODATA || errno == ENOTSUP) &&
                             (fremovexattr(fd_.get(), kList) == 0 || errno == ENODATA || errno == ENOTSUP);
  return (listed && fchmod(fd_.get(), kept) == 0) || failWithErrno();
}

bool SafeFile::write(const char* data, size_t size) {
  constexpr size_t kBuffered = 1 << 16;
  if (failed() || !fd_) return false;
  // What fills the buffer by itself (a page) goes out as it stands.
  if (buffer_.empty() && size >= kBuffered) return writeOut(data, size);
  buffer_.append(data, size);
  return buffer_.size() < kBuffered || flush();
}

bool SafeFile::flush() {
  std::string pending = std::move(buffer_);
  buffer_.clear();
  return writeOut(pending.data(), pending.size());
}

bool SafeFile::writeOut(const char* data, size_t size) {
  // Whole lines where another writer may share the stream: text written
  // in place into what is not a file.
  bool lines = inPlace_ && !binary_ && !S_ISREG(p_.found.st_mode);
  return writeAll(fd_.get(), data, size, lines) || failWithErrno();
}

void SafeFile::flushStreams() {
  for (SafeFile* out : streams)
    if (!out->failed() && !out->buffer_.empty()) out->flush();
}

bool SafeFile::makeTemporary(const std::function<bool(const std::string&)>& make) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string name = temporaryName();
    if ((place_ = listToTakeBack(p_.folder.get(), name, false)) < 0) return fail(refusalFor(kListFull));
    if (make(name)) {
      temp_ = name;
      return true;
    }
    stopTakingBack(std::exchange(place_, -1));
    if (errno != EEXIST) break;
  }
  return false;
}

bool SafeFile::publish() {
  int folder = p_.folder.get();
  struct stat made;
  // On the disk before it has the name, so that no power cut leaves the
  // name to an empty file.
  if ((fsync(fd_.get()) != 0 && !cannotSync()) || fstat(fd_.get(), &made) != 0) return failWithErrno();
  // Named first, then put in place.
  auto name = [&](const std::string& temp) {
    return linkat(AT_FDCWD, procPath(fd_.get()).c_str(), folder, temp.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
           (errno == ENOENT && linkat(fd_.get(), "", folder, temp.c_str(), AT_EMPTY_PATH) == 0);
  };
  if (temp_.empty() && !makeTemporary(name)) return !failed() && failWithErrno();
  if (::close(fd_.release()) != 0 && errno != EINTR) return failWithErrno();
  Placed placed;
  int error;
  {
    // The temporary name holds the old file for a moment, or another
    // user's until it is given back: no signal takes it meanwhile.
    SignalsHeld held;
    std::string mine = identityOf(made);
    placed = exists_ ? replaceSame(folder, temp_.c_str(), p_.name.c_str(), identity_, mine)
                     : placeNew(folder, temp_.c_str(), p_.name.c_str(), mine);
    error = errno;
    if (placed == Placed::kDone || !holds(folder, temp_.c_str(), mine)) {
      stopTakingBack(std::exchange(place_, -1));
      temp_.clear();
    }
  }
  if (placed == Placed::kTaken) return fail(changed("run"));
  if (placed == Placed::kSwapped)
    return fail(refusalFor("another file was swapped for it as it was put in place, by someone who may write "
                           "its folder " + shown(folderShown_)));
  if (placed == Placed::kFailed) {
    struct stat now {};
    bool there = fstatat(folder, p_.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
    if (there != exists_ || (there && identityOf(now) != identity_)) return fail(changed("run"));
    errno = error;
    // Not known before the run where the file could not be read.
    return fail(refusalFor(errnoText() + (error == EPERM ? " (it may be append-only or immutable)" : "")));
  }
  // The new name on the disk too, where the folder may be read.
  Descriptor list(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (list && fsync(list.get()) != 0 && !cannotSync())
    return fail(refusalFor("it is in place, but its folder could not be synced: " + errnoText()));
  return true;
}

bool SafeFile::commit() {
  if (!fd_ && !failed()) fail(refusalFor("it was not opened"));
  if (!failed()) flush();
  if (!failed() && !inPlace_) publish();
  if (fd_ && inPlace_ && ::close(fd_.release()) != 0 && errno != EINTR && !failed()) failWithErrno();
  discard();
  return !failed();
}

bool SafeFile::fail(Refusal why) {
  if (why_.empty()) why_ = std::move(why);
  return false;
}

bool SafeFile::failWithErrno() { return fail(refusalFor(errnoText())); }

void SafeFile::discard() {
  std::erase(streams, this);
  fd_.reset();
  if (!temp_.empty()) unlinkat(p_.folder.get(), temp_.c_str(), 0);
  temp_.clear();
  stopTakingBack(std::exchange(place_, -1));
  p_.folder.reset();
  p_.there.reset();
}

}  // namespace rt
