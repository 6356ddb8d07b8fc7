#include "runtime/output.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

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

pid_t runPid = 0;
bool stdClosed[3];

void removeTemporaries() {
  for (Temporary& t : temporaries)
    if (t.folder >= 0) unlinkat(t.folder, t.name, 0);
}

// Removes the run's temporary files and dies by the signal, as it would
// have without a handler. A process the run forked leaves them alone.
void onEnding(int sig) {
  if (getpid() == runPid) removeTemporaries();
  signal(sig, SIG_DFL);
  raise(sig);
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
// /proc/self/fd/N), or -1.
int descriptorNamed(const std::string& path) {
  static const char* const kStandard[] = {"/dev/stdin", "/dev/stdout", "/dev/stderr"};
  for (int fd = 0; fd < 3; ++fd)
    if (path == kStandard[fd]) return fd;
  for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/"}) {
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

// Why a temporary file could not be made in the folder `folder`.
std::string cannotMakeIn(const std::string& folder) {
  if (errno == EACCES || errno == EPERM) return "no permission to write into the folder " + shown(folder);
  if (errno == EROFS) return "the folder " + shown(folder) + " is on a read-only file system";
  return std::strerror(errno);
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

bool Output::check(const std::string& path, bool binary, bool shot, int at) {
  at_ = at;
  path_ = path;
  binary_ = binary;
  shot_ = shot;
  if (std::string ending = folderEnding(path); !ending.empty())
    return fail("the name ends in \"" + ending + "\", so it names a folder, not a file");
  // Links are followed to what they lead to, which may not be there yet.
  for (int links = 0;; ++links) {
    if (int fd = descriptorNamed(path_); fd >= 0) {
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
    exists_ = fstatat(at, path_.c_str(), &found_, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists_ && errno != ENOENT) return failWithErrno();
    if (!exists_ || !S_ISLNK(found_.st_mode)) break;
    if (links == 40) {
      errno = ELOOP;
      return failWithErrno();
    }
    std::string to(PATH_MAX, '\0');
    ssize_t n = readlinkat(at, path_.c_str(), to.data(), to.size());
    if (n < 0) return failWithErrno();
    to.resize(static_cast<size_t>(n));
    size_t slash = path_.rfind('/');
    path_ = to[0] == '/' || slash == std::string::npos ? to : path_.substr(0, slash + 1) + to;
  }
  if (exists_ && !S_ISREG(found_.st_mode)) {
    if (S_ISCHR(found_.st_mode) || (S_ISFIFO(found_.st_mode) && !shot)) {
      inPlace_ = true;
      identity_ = identityOf(found_);
      return true;
    }
    if (S_ISDIR(found_.st_mode)) return fail("it is a folder");
    return fail(std::string("it is ") + kindOf(found_.st_mode) + ", which the run does not write");
  }
  size_t slash = path_.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
  name_ = path_.substr(slash + 1);
  folder_ = openat(at, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  struct stat st;
  if (folder_ < 0 || fstat(folder_, &st) != 0) {
    if (errno == ENOENT) return fail("the folder " + shown(folder) + " does not exist");
    if (errno == ENOTDIR) return fail(shown(folder) + " is not a folder");
    if (errno == EACCES) return fail("no permission to look into the folder " + shown(folder));
    return failWithErrno();
  }
  folderIdentity_ = identityOf(st);
  identity_ = exists_ ? identityOf(found_) : "new " + folderIdentity_ + "/" + name_;
  // Where it is made is found when it is opened: before the run all the
  // same.
  return true;
}

bool Output::open() {
  if (failed()) return false;
  if (inPlace_) {
    if (stream_ >= 0) {
      fd_ = fcntl(stream_, F_DUPFD_CLOEXEC, 3);
    } else {
      // A FIFO waits here for its reader, as with any program.
      fd_ = openat(at_, path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (shot_ ? O_NONBLOCK : 0));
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
  if (fd_ < 0) {
    size_t slash = path_.rfind('/');
    return fail(cannotMakeIn(slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash)));
  }
  if (exists_) {
    mode_t kept = found_.st_mode & 07777 & ~(S_ISUID | S_ISGID);
    // A group the user may not give it is not kept; nor then are the
    // group's rights, which would go to another group.
    if (fchown(fd_, static_cast<uid_t>(-1), found_.st_gid) != 0) kept &= ~S_IRWXG;
    if (fchmod(fd_, kept) != 0) return failWithErrno();
  }
  return true;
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

bool Output::failWithErrno() { return fail(std::strerror(errno)); }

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
  std::string sofar = path[0] == '/' ? "/" : "";
  for (size_t i = 0; i < path.size();) {
    size_t j = std::min(path.find('/', i), path.size());
    std::string part = path.substr(i, j - i);
    i = j + 1;
    if (part.empty()) continue;
    sofar += part;
    if (part != "." && part != "..") {
      if (mkdir(sofar.c_str(), 0777) == 0) made_.push_back(sofar);
      else if (errno != EEXIST) return "cannot make " + shown(sofar) + ": " + std::strerror(errno);
    }
    sofar += "/";
  }
  fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0) return errno == ENOTDIR ? shown(path) + " is not a folder" : std::strerror(errno);
  identity_ = identityOf(st);
  if (faccessat(fd_, ".", W_OK | X_OK, AT_EACCESS) != 0) return cannotMakeIn(path);
  // What a shot would meet under its name: a file or a link to one is
  // replaced, a device written; a folder or a FIFO is refused now.
  DIR* listing = fdopendir(fcntl(fd_, F_DUPFD_CLOEXEC, 3));
  if (!listing) return "";
  std::string problem;
  while (const dirent* e = readdir(listing)) {
    if (!isShotName(e->d_name) || fstatat(fd_, e->d_name, &st, 0) != 0) continue;
    std::string is = shown(path + "/" + e->d_name) + (e->d_type == DT_LNK ? " leads to " : " is ") + kindOf(st.st_mode);
    if (S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode)) problem = is + ", which the shots do not write";
    else if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) problem = is + ", which the run does not write";
    if (!problem.empty()) break;
  }
  closedir(listing);
  return problem;
}

void ShotsFolder::unmake() {
  for (auto m = made_.rbegin(); m != made_.rend(); ++m) rmdir(m->c_str());
  made_.clear();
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
