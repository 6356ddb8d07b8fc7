#include "runtime/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/exit_status.h"

namespace rt {

void (*beforeSaying)() = nullptr;

namespace {

// One list of what a signal takes back. A place is filled before its
// name can exist and emptied once the name is gone or stays; the handler
// reads only this. The run fills and empties it from one thread only.
struct Entry {
  volatile sig_atomic_t folder = -1;
  bool isFolder = false;
  char name[NAME_MAX + 1] = {};
};
Entry listed[64];

pid_t runPid = 0;
std::vector<int> openFirst;
bool runBegun = false;

// The name at `place` is gone or stays: the list forgets it (-1: none).
void stopTakingBack(int place) {
  if (place < 0) return;
  int folder = listed[place].folder;
  listed[place].folder = -1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (listed[place].isFolder) ::close(folder);
  listed[place].isFolder = false;
}

// What a sweep of the list does: removes every name listed, as a signal
// does; or removes the folders and forgets them; or forgets the folders,
// which then stay.
enum class Sweep { kRemoveAll, kRemoveFolders, kKeepFolders };

// Goes over what is listed, the last listed first: a folder made is listed
// before what is made in it.
void sweepListed(Sweep sweep) {
  for (int i = std::size(listed) - 1; i >= 0; --i) {
    if (listed[i].folder < 0 || (sweep != Sweep::kRemoveAll && !listed[i].isFolder)) continue;
    if (sweep != Sweep::kKeepFolders)
      unlinkat(listed[i].folder, listed[i].name, listed[i].isFolder ? AT_REMOVEDIR : 0);
    if (sweep != Sweep::kRemoveAll) stopTakingBack(i);
  }
}

// Takes back what is listed and dies by the signal, as it would have
// without a handler. A process the run forked leaves it alone.
void onEnding(int sig) {
  if (getpid() == runPid) sweepListed(Sweep::kRemoveAll);
  signal(sig, SIG_DFL);
  ::raise(sig);
}

constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGPOLL, SIGPROF, SIGVTALRM, SIGXCPU};

// Whether the number `fd`, which poll() found no open file at, lies within
// the process's table of descriptors, sized to the highest number it has
// held: select() leaves out a number past the table's end and refuses a
// closed one within it; what it neither refuses nor leaves out is a
// descriptor opened only as a path (O_PATH), which poll() does not look
// at either. Where select() fails for another reason, the number is
// taken as within, and asked.
bool withinTable(int fd, std::vector<unsigned long>& set) {
  constexpr int kBits = CHAR_BIT * sizeof(unsigned long);
  set.assign(fd / kBits + 1, 0);
  set.back() = 1UL << (fd % kBits);
  timeval none{};
  if (select(fd + 1, nullptr, nullptr, reinterpret_cast<fd_set*>(set.data()), &none) < 0) return true;
  return fcntl(fd, F_GETFD) >= 0;
}

// The descriptors open now: those /proc lists but its list's own; or,
// without /proc, those that one poll() over the numbers up to the limit
// finds open (it marks the others POLLNVAL), and those opened only as a
// path, which it marks so too: the marked numbers within the table are
// asked one at a time.
std::vector<int> openNow() {
  std::vector<int> open;
  int list = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = list >= 0 ? fdopendir(list) : nullptr;
  if (!listing && list >= 0) ::close(list);
  while (const dirent* e = listing ? readdir(listing) : nullptr) {
    char* end = nullptr;
    long fd = std::strtol(e->d_name, &end, 10);
    if (*e->d_name != '.' && *end == '\0' && fd != list) open.push_back(static_cast<int>(fd));
  }
  if (listing) {
    closedir(listing);
    std::sort(open.begin(), open.end());
    return open;
  }
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  // No more than the limit, as poll() takes no more.
  int last = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 16));
  std::vector<pollfd> asked(last);
  for (int fd = 0; fd < last; ++fd) asked[fd] = {fd, 0, 0};
  std::vector<int> unseen;
  if (poll(asked.data(), asked.size(), 0) >= 0) {
    for (const pollfd& p : asked) (p.revents & POLLNVAL ? unseen : open).push_back(p.fd);
    // The table's end, halving: the numbers before it are within.
    std::vector<unsigned long> set;
    size_t within = 0, past = unseen.size();
    while (within < past) {
      size_t mid = within + (past - within) / 2;
      if (withinTable(unseen[mid], set))
        within = mid + 1;
      else
        past = mid;
    }
    unseen.resize(within);
  } else {
    // Too many to ask at once (no memory for them): each number asked.
    for (int fd = 0; fd < last; ++fd) unseen.push_back(fd);
  }
  for (int fd : unseen)
    if (fcntl(fd, F_GETFD) >= 0) open.push_back(fd);
  std::sort(open.begin(), open.end());
  return open;
}

// Whether `count` more descriptors can be opened now; errno says why not.
bool descriptorsLeft(int count) {
  std::vector<int> taken;
  for (int fd; static_cast<int>(taken.size()) < count && (fd = fcntl(0, F_DUPFD_CLOEXEC, 0)) >= 0;)
    taken.push_back(fd);
  int why = errno;
  for (int fd : taken) ::close(fd);
  errno = why;
  return static_cast<int>(taken.size()) == count;
}

}  // namespace

void startRun() {
  runPid = getpid();
  openFirst = openNow();
  // A closed standard descriptor would be taken by the first file opened.
  for (int fd = 0; fd <= 2; ++fd) {
    if (!closedAtStart(fd)) continue;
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
  // Before the start (a test of the outputs alone), as it is now.
  if (runPid == 0) return fcntl(fd, F_GETFD) < 0;
  return !std::binary_search(openFirst.begin(), openFirst.end(), fd);
}

const std::vector<int>& openAtStart() { return openFirst; }

void beginRun() {
  runBegun = true;
  sweepListed(Sweep::kKeepFolders);
}

void endNow(int status) {
  sweepListed(Sweep::kRemoveAll);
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

ListedName::ListedName(int folder, const std::string& name, bool isFolder) {
  for (int i = 0; i < static_cast<int>(std::size(listed)); ++i) {
    Entry& l = listed[i];
    if (l.folder >= 0) continue;
    std::snprintf(l.name, sizeof l.name, "%s", name.c_str());
    l.isFolder = isFolder;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    l.folder = folder;
    place_ = i;
    return;
  }
}

void ListedName::forget() { stopTakingBack(std::exchange(place_, -1)); }

const char kListFull[] = "the run makes too many files and folders at once to take them back on a signal";

SignalsHeld::SignalsHeld() {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &was_);
}

SignalsHeld::~SignalsHeld() { sigprocmask(SIG_SETMASK, &was_, nullptr); }

void takeBackFolders() { sweepListed(Sweep::kRemoveFolders); }

void cannotStartIfOutOfDescriptors() {
  if (!runBegun && errno == EMFILE) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    throw CannotStart("too many open files: the run may have " + std::to_string(limit.rlim_cur) +
                      " open at once (ulimit -n)");
  }
  if (!runBegun && errno == ENFILE) throw CannotStart("too many open files on the system");
}

void needDescriptors(int count) {
  if (!descriptorsLeft(count)) cannotStartIfOutOfDescriptors();
}

std::string errnoText() {
  cannotStartIfOutOfDescriptors();
  return std::strerror(errno);
}

}  // namespace rt
