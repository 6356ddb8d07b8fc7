#include "runtime/output.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "runtime/basic.h"
#include "runtime/exit_status.h"
#include "runtime/messages.h"

namespace rt {

namespace {

// ---- the temporary names the signal handler removes ----

// A slot is set before its name can exist and cleared once the name is
// gone (renamed over the target or removed); the handler reads only this.
struct Temporary {
  volatile sig_atomic_t folder = -1;
  char name[32] = {};
};
constexpr int kSlots = 8;
Temporary temporaries[kSlots];
bool slotTaken[kSlots];

// The folders made for --shots, innermost first, each as its parent held
// open and its name there: taken back when the run does not begin.
struct MadeFolder {
  int parent;
  std::string name;
  MadeFolder* next;
};
std::atomic<MadeFolder*> madeFolders{nullptr};

pid_t runPid = 0;
bool stdClosed[3];
bool begun = false;

void removeTemporaries() {
  for (Temporary& t : temporaries)
    if (t.folder >= 0) unlinkat(t.folder, t.name, 0);
}

void removeMadeFolders() {
  for (MadeFolder* m = madeFolders.load(); m; m = m->next) unlinkat(m->parent, m->name.c_str(), AT_REMOVEDIR);
}

void forgetMadeFolders() {
  for (MadeFolder* m = madeFolders.exchange(nullptr); m;) {
    ::close(m->parent);
    delete std::exchange(m, m->next);
  }
}

// Removes the run's temporary files (and, before it begins, the folders
// it made) and dies by the signal, as it would
// have without a handler. A process the run forked leaves them alone.
void onEnding(int sig) {
  if (getpid() == runPid) {
    removeTemporaries();
    removeMadeFolders();
  }
  signal(sig, SIG_DFL);
  ::raise(sig);
}

constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGPOLL, SIGPROF, SIGVTALRM, SIGXCPU};

void record(int slot, int folder, const std::string& name) {
  Temporary& t = temporaries[slot];
  t.folder = -1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::snprintf(t.name, sizeof t.name, "%s", name.c_str());
  std::atomic_signal_fence(std::memory_order_seq_cst);
  t.folder = folder;
}

void forget(int slot) {
  if (slot >= 0) temporaries[slot].folder = -1;
}

// A short name of its own, hidden, that no one can guess ahead.
std::string temporaryName() {
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuv";
  unsigned char bytes[10];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(std::rand());
  std::string name = ".out-";
  for (unsigned char b : bytes) name += kDigits[b & 31];
  return name;
}

std::vector<Output*> streams;

std::string identityOf(const struct stat& st) {
  // What goes to the null device is thrown away: outputs may share it.
  if (S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3)) return "";
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

const char* kindOf(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFDIR: return "a folder";
    case S_IFIFO: return "a FIFO";
    case S_IFSOCK: return "a socket";
    case S_IFBLK: return "a block device";
    default: return "a special file";
  }
}

std::string descriptorName(int fd) {
  switch (fd) {
    case 0: return "the standard input";
    case 1: return "the standard output";
    case 2: return "the standard error";
    default: return "descriptor " + std::to_string(fd);
  }
}

// The caller's descriptor that `path` names (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N, /proc/thread-self/fd/N), or -1.
int descriptorNamed(const std::string& path) {
  static const char* const kStandard[] = {"/dev/stdin", "/dev/stdout", "/dev/stderr"};
  for (int fd = 0; fd < 3; ++fd)
    if (path == kStandard[fd]) return fd;
  for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"}) {
    std::string n = path.substr(std::min(path.size(), prefix.size()));
    if (path.rfind(prefix, 0) == 0 && !n.empty() && n.size() < 10 && n.find_first_not_of("0123456789") == std::string::npos)
      return std::stoi(n);
  }
  return -1;
}

// What the path ends in when it can only name a folder ("/", ".", ".."),
// or "".
std::string folderEnding(const std::string& path) {
  if (!path.empty() && path.back() == '/') return "/";
  std::string last = path.substr(path.rfind('/') + 1);
  return last == "." || last == ".." ? last : "";
}

// Why a call failed, as errno says. A run out of file descriptors before
// it begins cannot start: its command line is not at fault.
std::string failure() {
  if (!begun && errno == EMFILE) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    throw CannotStart("too many open files: the run may have " + std::to_string(limit.rlim_cur) +
                      " open at once (ulimit -n)");
  }
  if (!begun && errno == ENFILE) throw CannotStart("too many open files on the system");
  return std::strerror(errno);
}

// Why a temporary file could not be made in the folder `folder`.
std::string cannotMakeIn(const std::string& folder) {
  if (errno == EACCES || errno == EPERM) return "no permission to write into the folder " + shown(folder);
  if (errno == EROFS) return "the folder " + shown(folder) + " is on a read-only file system";
  return failure();
}

bool ownedByUserOrRoot(const struct stat& st) { return st.st_uid == geteuid() || st.st_uid == 0; }

// "user 1001", with the name the system knows the user by.
std::string userOf(const struct stat& st) {
  const passwd* pw = getpwuid(st.st_uid);
  return "user " + std::to_string(st.st_uid) + (pw ? " (" + shown(pw->pw_name) + ")" : "");
}

// Where a path leads: the folder it ends in and the last name there.
struct Place {
  int folder = -1;      // held open (O_PATH), for the caller to close
  std::string shown;    // the folder as the path names it, ending in "/" ("" where it started)
  std::string name;     // "" when every name was a folder
  bool exists = false;  // what the last name is, where it is there
  struct stat found {};
  int descriptor = -1;  // or the caller's own descriptor, which the path names
};

// Walks `path` from the folder `at` one name at a time, each folder
// opened from the one held before it and never through a link, so that
// no one can swap a step between the check and the write. A link is
// followed, on the way and at the last name (unless `followLast` is
// false), only when it is the user's or root's: another user's link could
// lead the run to write over any file of the user's. With `make`, every
// name is a folder, made when missing (a folder made is listed for
// taking back).
std::string walk(int at, std::string rest, Place& p, bool make, bool followLast = true) {
  int held = -1;  // -1: still `at`
  auto from = [&] { return held >= 0 ? held : at; };
  auto enter = [&](int fd) {
    if (held >= 0) ::close(held);
    held = fd;
  };
  auto failed = [&](const std::string& why) {
    enter(-1);
    return why;
  };
  std::string sofar;
  for (int links = 0;;) {
    if (!rest.empty() && rest[0] == '/') {
      if ((p.descriptor = descriptorNamed(rest)) >= 0) return failed("");
      int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
      if (root < 0) return failed(failure());
      enter(root);
      sofar = "/";
    }
    size_t start = rest.find_first_not_of('/');
    if (start == std::string::npos) break;
    size_t end = std::min(rest.find('/', start), rest.size());
    std::string name = rest.substr(start, end - start);
    rest.erase(0, std::min(rest.find_first_not_of('/', end), rest.size()));
    bool last = rest.empty();
    if (name == ".") continue;
    std::string lookInto = "no permission to look into the folder " + shown(sofar.empty() ? "." : sofar);
    struct stat st {};
    bool there = fstatat(from(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!there && errno != ENOENT) return failed(errno == EACCES ? lookInto : failure());
    if (there && S_ISLNK(st.st_mode) && !ownedByUserOrRoot(st))
      return failed(shown(sofar + name) + " is a link of " + userOf(st) +
                    ": the run follows no other user's link, so that no one else can steer where it writes");
    if (there && S_ISLNK(st.st_mode) && (!last || make || followLast)) {
      std::string to(PATH_MAX, '\0');
      ssize_t n = ++links > 40 ? (errno = ELOOP, -1) : readlinkat(from(), name.c_str(), to.data(), to.size());
      if (n < 0) return failed(failure());
      rest = to.substr(0, static_cast<size_t>(n)) + (last ? "" : "/" + rest);
      continue;
    }
    if (last && !make) {
      p.name = name;
      p.exists = there;
      p.found = st;
      break;
    }
    if (!there && make) {
      int parent = from() == AT_FDCWD ? ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC) : fcntl(from(), F_DUPFD_CLOEXEC, 3);
      if (parent < 0) return failed(failure());
      // Listed as it is made, for a signal that comes in between.
      sigset_t all, was;
      sigfillset(&all);
      sigprocmask(SIG_BLOCK, &all, &was);
      bool made = mkdirat(from(), name.c_str(), 0777) == 0;
      if (made) madeFolders = new MadeFolder{parent, name, madeFolders.load()};
      sigprocmask(SIG_SETMASK, &was, nullptr);
      if (!made) {
        std::string why = "cannot make " + shown(sofar + name) + ": " + failure();
        ::close(parent);
        return failed(why);
      }
    }
    int next = openat(from(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 && errno == ENOENT) {
      std::string folder = sofar + name + "/" + rest;
      return failed("the folder " + shown(make ? sofar + name : folder.substr(0, folder.rfind('/'))) + " does not exist");
    }
    if (next < 0) return failed(errno == ENOTDIR ? shown(sofar + name) + " is not a folder" : errno == EACCES ? lookInto : failure());
    enter(next);
    sofar += name + "/";
  }
  if (held < 0) held = openat(at, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (held < 0) return failure();
  p.folder = held;
  p.shown = sofar;
  return "";
}

}  // namespace

void startRun() {
  runPid = getpid();
  // A closed standard descriptor would be taken by the first file opened.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0) continue;
    stdClosed[fd] = true;
    int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null < 0) null = open("/", O_PATH | O_DIRECTORY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  struct sigaction sa {};
  sa.sa_handler = onEnding;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  for (int sig : kEndingSignals) sigaddset(&sa.sa_mask, sig);
  sigset_t taken;
  sigemptyset(&taken);
  for (int sig : kEndingSignals) {
    // Ignored at the start (nohup, a shell's background job): stays so.
    struct sigaction was {};
    if (sigaction(sig, nullptr, &was) != 0 || was.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
    sigaddset(&taken, sig);
  }
  sigprocmask(SIG_UNBLOCK, &taken, nullptr);
}

bool closedAtStart(int fd) {
  if (fd >= 0 && fd <= 2 && stdClosed[fd]) return true;
  return fcntl(fd, F_GETFD) < 0;
}

void endNow(int status) {
  removeTemporaries();
  removeMadeFolders();
  std::_Exit(status);
}

bool writeAll(int fd, const char* data, size_t size, bool lines) {
  while (size > 0) {
    size_t piece = size;
    if (lines && piece > PIPE_BUF) {
      // A whole line in one write that no other writer of a pipe comes into.
      const void* end = memrchr(data, '\n', PIPE_BUF);
      piece = end ? static_cast<size_t>(static_cast<const char*>(end) - data) + 1 : PIPE_BUF;
    }
    ssize_t n = ::write(fd, data, piece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // The caller's descriptor may not wait: wait for room here.
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, -1);
      continue;
    }
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

Output::~Output() { discard(); }

bool Output::check(const std::string& path, bool binary, bool shot, int at, bool followLast) {
  binary_ = binary;
  shot_ = shot;
  if (std::string ending = folderEnding(path); !ending.empty())
    return fail("the name ends in \"" + ending + "\", so it names a folder, not a file");
  Place p;
  if (std::string why = walk(at, path, p, false, followLast); !why.empty()) return fail(why);
  if (int fd = p.descriptor; fd >= 0) {
    std::string name = descriptorName(fd);
    int flags = closedAtStart(fd) ? -1 : fcntl(fd, F_GETFL);
    if (flags < 0 || fstat(fd, &found_) != 0) return fail(name + " is closed");
    if ((flags & O_ACCMODE) == O_RDONLY) return fail(name + " is not open for writing");
    if (S_ISDIR(found_.st_mode)) return fail("it is a folder");
    if (binary && !terminalRefuses(fd, name).empty()) return fail(terminalRefuses(fd, name));
    stream_ = fd;
    exists_ = inPlace_ = true;
    identity_ = identityOf(found_);
    return true;
  }
  folder_ = p.folder;
  folderShown_ = p.shown.size() > 1 ? p.shown.substr(0, p.shown.size() - 1) : p.shown.empty() ? "." : "/";
  name_ = p.name;
  exists_ = p.exists;
  found_ = p.found;
  struct stat folder;
  if (fstat(folder_, &folder) != 0) return failWithErrno();
  folderIdentity_ = identityOf(folder);
  identity_ = exists_ ? identityOf(found_) : "new " + folderIdentity_ + "/" + name_;
  if (name_.empty() || S_ISDIR(found_.st_mode)) return fail(shot ? "it is a folder, which the shots do not write" : "it is a folder");
  std::string why = exists_ ? refusal(folder, p.shown + name_) : "";
  return why.empty() || fail(why);
}

std::string Output::refusal(const struct stat& folder, const std::string& path) {
  const struct stat& st = found_;
  bool mine = st.st_uid == geteuid();
  if (S_ISLNK(st.st_mode)) return "it is a link made during the run, which a shot does not follow";
  if (S_ISFIFO(st.st_mode) && shot_) return "it is a FIFO, which the shots do not write";
  if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
    // Another user's reads what is written into it.
    if (!ownedByUserOrRoot(st))
      return shown(path) + " is " + kindOf(st.st_mode) + " of " + userOf(st) +
             ": the run writes into no other user's FIFO or device, so that no one else reads what it writes";
    inPlace_ = true;
    return "";
  }
  if (!S_ISREG(st.st_mode)) return std::string("it is ") + kindOf(st.st_mode) + ", which the run does not write";
  // A sticky folder others may write is theirs to make files in too.
  if ((folder.st_mode & S_ISVTX) && (folder.st_mode & (S_IWGRP | S_IWOTH)) && !mine && st.st_uid != folder.st_uid)
    return shown(path) + " is a file of " + userOf(st) +
           " in a sticky folder that others may write, where the run replaces only the user's files and the "
           "folder owner's";
  // As the shell's > would refuse it.
  if (faccessat(folder_, name_.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
    return errno == EACCES || errno == EPERM ? "no permission to write " + shown(path) : cannotMakeIn(folderShown_);
  // Replaced, it would become the user's; root keeps its owner.
  if (!mine && geteuid() != 0)
    return shown(path) + " is a file of " + userOf(st) +
           ", which a replacement would take from its owner: the run replaces only the user's own files";
  return "";
}

bool Output::open() {
  if (failed()) return false;
  if (inPlace_) {
    if (stream_ >= 0) {
      fd_ = fcntl(stream_, F_DUPFD_CLOEXEC, 3);
    } else {
      // A FIFO waits here for its reader, as with any program.
      fd_ = openat(folder_, name_.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC | (shot_ ? O_NONBLOCK : 0));
      struct stat st;
      if (fd_ >= 0 && (fstat(fd_, &st) != 0 || identityOf(st) != identity_))
        return fail("it was replaced before the run began");
      if (fd_ >= 0 && binary_ && !terminalRefuses(fd_, "it").empty()) return fail(terminalRefuses(fd_, "it"));
    }
    if (fd_ < 0) return failWithErrno();
    streams.push_back(this);
    return true;
  }
  slot_ = static_cast<int>(std::find(slotTaken, slotTaken + kSlots, false) - slotTaken);
  if (slot_ == kSlots) {
    slot_ = -1;
    return fail("too many outputs open at once");
  }
  slotTaken[slot_] = true;
  // A replacement lets no one but the user in until it has the old mode.
  mode_t mode = exists_ ? 0600 : 0666;
  // Unnamed until it is whole, where the file system makes such files and
  // one can be named later (through /proc).
  if (access("/proc/self/fd", F_OK) == 0) fd_ = openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  for (int attempt = 0; fd_ < 0 && attempt < 16; ++attempt) {
    if (attempt > 0 && errno != EEXIST) break;
    std::string name = temporaryName();
    record(slot_, folder_, name);
    fd_ = openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd_ >= 0) temp_ = name;
    else forget(slot_);
  }
  if (fd_ < 0) return fail(cannotMakeIn(folderShown_));
  return !exists_ || keepAccess();
}

bool Output::keepAccess() {
  mode_t kept = found_.st_mode & 07777 & ~(S_ISUID | S_ISGID);
  // Root keeps another user's file theirs. A group the user may not give
  // it is not kept, nor then are the group's rights, which would go to
  // another group, and others get no more than the old group had.
  uid_t owner = found_.st_uid == geteuid() ? static_cast<uid_t>(-1) : found_.st_uid;
  if (fchown(fd_, owner, found_.st_gid) != 0) {
    if (owner != static_cast<uid_t>(-1)) return failWithErrno();
    kept = (kept & ~(S_IRWXG | S_IRWXO)) | (kept & S_IRWXO & (kept >> 3));
  }
  // The old file's access list, or none where it had none (not the one the
  // folder's default list gave the new file); read through the old file
  // itself, never through a link put in its place.
  static const char kList[] = "system.posix_acl_access";
  std::string list(1 << 16, '\0');
  int old = openat(folder_, name_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  struct stat st;
  if (old < 0 || fstat(old, &st) != 0 || identityOf(st) != identity_) {
    if (old >= 0) ::close(old);
    return fail("it was replaced before the run began");
  }
  ssize_t n = getxattr(("/proc/self/fd/" + std::to_string(old)).c_str(), kList, list.data(), list.size());
  if (n < 0 && errno == ENOENT) {
    // No /proc: through a descriptor open for reading.
    int readable = openat(folder_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    n = readable >= 0 && fstat(readable, &st) == 0 && identityOf(st) == identity_
            ? fgetxattr(readable, kList, list.data(), list.size())
            : (errno = ESTALE, -1);
    if (readable >= 0) ::close(readable);
  }
  ::close(old);
  bool listed = n >= 0 ? fsetxattr(fd_, kList, list.data(), static_cast<size_t>(n), 0) == 0
                       : (errno == ENODATA || errno == ENOTSUP) &&
                             (fremovexattr(fd_, kList) == 0 || errno == ENODATA || errno == ENOTSUP);
  return (listed && fchmod(fd_, kept) == 0) || failWithErrno();
}

bool Output::write(const char* data, size_t size) {
  if (failed() || fd_ < 0) return false;
  buffer_.append(data, size);
  return buffer_.size() < (1u << 16) || flush();
}

bool Output::flush() {
  std::string pending = std::move(buffer_);
  buffer_.clear();
  return writeAll(fd_, pending.data(), pending.size(), !S_ISREG(found_.st_mode)) || failWithErrno();
}

void Output::flushStreams() {
  for (Output* out : streams)
    if (!out->failed() && !out->buffer_.empty()) out->flush();
}

bool Output::publish() {
  // Named first, then renamed over the target.
  for (int attempt = 0; temp_.empty() && attempt < 16; ++attempt) {
    std::string name = temporaryName();
    record(slot_, folder_, name);
    std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
        (errno == ENOENT && linkat(fd_, "", folder_, name.c_str(), AT_EMPTY_PATH) == 0)) {
      temp_ = name;
    } else {
      forget(slot_);
      if (errno != EEXIST) return failWithErrno();
    }
  }
  if (temp_.empty()) return failWithErrno();
  int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0 && errno != EINTR) return failWithErrno();
  if (renameat(folder_, temp_.c_str(), folder_, name_.c_str()) != 0) return failWithErrno();
  forget(slot_);
  temp_.clear();
  return true;
}

bool Output::commit() {
  if (fd_ < 0 && !failed()) fail("it was not opened");
  if (!failed()) flush();
  if (!failed() && !inPlace_) publish();
  if (fd_ >= 0 && inPlace_) {
    int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0 && errno != EINTR && !failed()) failWithErrno();
  }
  discard();
  return !failed();
}

bool Output::fail(const std::string& why) {
  if (error_.empty()) error_ = why;
  return false;
}

bool Output::failWithErrno() { return fail(failure()); }

void Output::discard() {
  std::erase(streams, this);
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!temp_.empty()) unlinkat(folder_, temp_.c_str(), 0);
  temp_.clear();
  if (slot_ >= 0) {
    forget(slot_);
    slotTaken[slot_] = false;
    slot_ = -1;
  }
  if (folder_ >= 0) ::close(std::exchange(folder_, -1));
  stream_ = -1;
}

ShotsFolder::~ShotsFolder() {
  if (fd_ >= 0) ::close(fd_);
}

std::string ShotsFolder::make(const std::string& path) {
  Place p;
  if (std::string why = walk(AT_FDCWD, path, p, true); !why.empty() || p.descriptor >= 0)
    return why.empty() ? shown(path) + " is not a folder" : why;
  fd_ = p.folder;
  struct stat st;
  if (fstat(fd_, &st) != 0) return failure();
  identity_ = identityOf(st);
  if (faccessat(fd_, ".", W_OK | X_OK, AT_EACCESS) != 0) return cannotMakeIn(path);
  // What a shot would meet under its name is checked as any output: a
  // file, or a link of the user's to one, is replaced, a device written;
  // what is not is refused now.
  int list = openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (list < 0) return errno == EACCES ? "" : failure();
  DIR* listing = fdopendir(list);
  if (!listing) {
    ::close(list);
    return "";
  }
  std::string problem;
  while (const dirent* e = readdir(listing)) {
    if (!isShotName(e->d_name)) continue;
    Output shot;
    bool link = fstatat(fd_, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
    if (shot.check(e->d_name, true, true, fd_)) {
      if (link) links_.emplace_back(e->d_name, shot.identity());
      continue;
    }
    // Said of the shot's path, unless the reason names the shot itself.
    const std::string& why = shot.error();
    std::string shotPath = shown(path + "/" + e->d_name);
    problem = why.rfind("it is ", 0) == 0 ? shotPath + (link ? " leads to " : " is ") + why.substr(6)
              : why.rfind(e->d_name, 0) == 0 ? why
                                             : shotPath + ": " + why;
    break;
  }
  closedir(listing);
  return problem;
}

void ShotsFolder::unmake() {
  removeMadeFolders();
  forgetMadeFolders();
}

bool ShotsFolder::linked(const std::string& name) const {
  return std::any_of(links_.begin(), links_.end(), [&](const auto& l) { return l.first == name; });
}


void needDescriptor() {
  int fd = fcntl(0, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) failure();
  else ::close(fd);
}

namespace {

// Writes the page into an output opened before and puts it in place.
bool writeInto(Output& out, const std::string& png) {
  if (png.empty()) out.fail("there was not enough memory to make the PNG");
  out.write(png.data(), png.size());
  return out.commit();
}

}  // namespace

bool writePage(const std::string& path, const std::string& png) {
  Output out;
  return out.check(path, true) && out.open() && writeInto(out, png);
}

Outputs::Outputs(std::string png, std::string trace, std::string shots)
    : pngName_(std::move(png)), traceName_(std::move(trace)), shotsName_(std::move(shots)) {}

Outputs::~Outputs() = default;

void Outputs::open() {
  if (!shotsName_.empty()) {
    shots_ = std::make_unique<ShotsFolder>();
    if (std::string why = shots_->make(shotsName_); !why.empty())
      refuse("--shots: cannot write into " + shown(shotsName_) + ": " + why);
  }
  struct Given {
    const char* option;
    const std::string& path;
    std::unique_ptr<Output>& out;
    bool binary;
  };
  Given given[] = {{"--png", pngName_, png_, true}, {"--trace", traceName_, trace_, false}};
  std::vector<Given*> files;
  auto refused = [](const Given& g) {
    refuse(std::string(g.option) + ": cannot write " + shown(g.path) + ": " + g.out->error());
  };
  for (Given& g : given) {
    if (g.path.empty()) continue;
    g.out = std::make_unique<Output>();
    if (!g.out->check(g.path, g.binary)) refused(g);
    if (!shots_) {
      files.push_back(&g);
      continue;
    }
    if (g.out->folderIdentity() == shots_->identity() && isShotName(g.out->name()))
      refuse(std::string(g.option) + " " + shown(g.path) + " is one of the shots of --shots " + shown(shotsName_));
    for (const auto& [name, identity] : shots_->links())
      if (!identity.empty() && identity == g.out->identity())
        refuse(std::string(g.option) + " and the shot " + shown(shotsName_ + "/" + name) + " name the same file");
    files.push_back(&g);
  }
  if (files.size() == 2 && !png_->identity().empty() && png_->identity() == trace_->identity())
    refuse("--png and --trace name the same file");
  for (bool fifos : {false, true})
    for (Given* g : files)
      if (g->out->waitsForReader() == fifos && !g->out->open()) refused(*g);
}

void Outputs::takeBack() {
  png_.reset();
  trace_.reset();
  if (shots_) shots_->unmake();
}

void Outputs::begin() {
  begun = true;
  forgetMadeFolders();
}

void Outputs::trace(const std::string& line) {
  // The line and its end in one write, so that what is flushed ends on a
  // line's end.
  std::string text = line + "\n";
  trace_->write(text.data(), text.size());
}

void Outputs::shot(const Page& page) {
  if (!shots_) return;
  std::string name = shotName(++shotCount_);
  Output shot;
  if (!(shot.check(name, true, true, shots_->fd(), shots_->linked(name)) && shot.open() && writeInto(shot, page())) &&
      shotFailures_++ == 0)
    shotError_ = name + ": " + shot.error();
}

bool Outputs::finish(const Page& page) {
  bool ok = true;
  auto report = [&](const char* option, const std::string& what, const std::string& why) {
    say(std::string(option) + ": cannot write " + what + ": " + why);
    ok = false;
    ++failed_;
  };
  // The trace first: it is written already.
  if (trace_ && !trace_->commit()) report("--trace", shown(traceName_), trace_->error());
  trace_.reset();
  if (png_ && !writeInto(*png_, page())) report("--png", shown(pngName_), png_->error());
  png_.reset();
  if (shotFailures_ > 0)
    report("--shots", std::to_string(shotFailures_) + " of " + std::to_string(shotCount_) + " shots in " +
                          shown(shotsName_),
           "first " + shotError_);
  shotFailures_ = 0;
  return ok;
}

void Outputs::endOnDisplayLost(const std::string& what, const Page& page) {
  bool written = finish(page);
  int asked = !pngName_.empty() + !traceName_.empty() + !shotsName_.empty();
  const char* held = asked == 0          ? ""
                     : failed_ == 0      ? "; the outputs hold the run as it stood"
                     : failed_ < asked   ? "; the other outputs hold the run as it stood"
                                         : "; no output could be written";
  say(what + held);
  endNow(written ? kDisplayLost : kOutputFailed);
}

std::string shotName(long n) {
  char name[32];
  std::snprintf(name, sizeof name, "shot-%04ld.png", n);
  return name;
}

bool isShotName(const std::string& name) {
  size_t digits = name.size() > 9 ? name.size() - 9 : 0;
  if (name.size() > 20 || digits < 4 || name.find_first_not_of("0123456789", 5) != 5 + digits) return false;
  long n = std::stol(name.substr(5, digits));
  return n > 0 && shotName(n) == name;
}

std::string terminalRefuses(int fd, const std::string& what) {
  if (!isatty(fd)) return "";
  return what + " is a terminal, and a PNG is binary data, which a terminal would take for codes of its own";
}

}  // namespace rt
