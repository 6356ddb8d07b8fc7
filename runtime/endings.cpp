#include "runtime/endings.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "runtime/exit_status.h"
#include "runtime/messages.h"
#include "runtime/pending.h"
#include "runtime/streams.h"

namespace rt {

namespace {

// Set once at start, before any handler is installed.
long mainThread = 0;
pid_t runPid = 0;
// The realtime signals, which the C library numbers as it starts.
const int realtimeFirst = SIGRTMIN, realtimeLast = SIGRTMAX;

long long clockNs(clockid_t clock) {
  timespec ts{};
  if (clock_gettime(clock, &ts) != 0) return 0;
  return static_cast<long long>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// ---- the counts ----

// The main thread's CPU clock and its /proc files, and the display
// server's once the run is connected to a local one. Without /proc, the
// waits for a CPU read as 0: they count as blocked.
clockid_t mainCpuClock = CLOCK_THREAD_CPUTIME_ID;
int mainSchedstat = -1, mainStat = -1;
std::atomic<int> serverSchedstat{-1}, serverStat{-1};

// What a file of /proc holds, from its start; "" where it cannot be read.
struct ProcText {
  explicit ProcText(int fd) {
    ssize_t n = fd >= 0 ? pread(fd, text, sizeof text - 1, 0) : 0;
    text[n > 0 ? n : 0] = '\0';
  }
  char text[96];
};

Reading readNow() {
  Reading r;
  r.clock = clockNs(CLOCK_MONOTONIC);
  r.cpu = clockNs(mainCpuClock);
  r.cpuWait = schedstatWaitNs(ProcText(mainSchedstat).text);
  r.serverWait = schedstatWaitNs(ProcText(serverSchedstat).text);
  r.serverRunnable = runnableState(ProcText(serverStat).text);
  return r;
}

long long blockedNs(const Reading& r) { return r.clock - r.cpu - r.cpuWait; }

// Whether what began at a reading's blocked time and clock is overdue now.
bool overdueSince(const Reading& now, long long blockedAtNs, long long clockAtNs, bool pastCeiling) {
  return endingOverdue((blockedNs(now) - blockedAtNs) / 1'000'000, (now.clock - clockAtNs) / 1'000'000, pastCeiling);
}

// Whether the main thread is on a CPU or waiting for one: then what the
// watchdog reads of it may hold a wait for a CPU that the kernel has not
// added up yet. False where it cannot be told.
bool mainRunnable() { return runnableState(ProcText(mainStat).text); }

// ---- the stop ----

std::atomic<int> stopSignal{0};
// The counts when the stop was taken; the server's from when it was
// known, when that was later.
std::atomic<long long> atStop[4];
std::atomic<FilesTime> files{FilesTime{}};
int filesDepth = 0;  // the main thread's alone

Reading readingAtStop() { return {atStop[0], atStop[1], atStop[2], atStop[3]}; }

SinceStop since(const Reading& now) {
  SinceStop s = sinceStop(readingAtStop(), now, 0);
  s.files = filesMs(files, s.blocked());
  return s;
}

// ---- the watch ----

sem_t wake;  // wakes the watchdog
bool haveSemaphore = false, haveWatchdog = false, haveTimer = false;
timer_t timer;
// The main thread was asked by the watchdog to end the run, at this
// reading's blocked time and clock (-1: not asked).
std::atomic<long long> askedBlockedNs{-1}, askedClockNs{0};
// The ending at once under way: its signal, and when it began.
std::atomic<int> endingBy{0};
std::atomic<long long> endingBlockedNs{0}, endingClockNs{0};
std::atomic<bool> endingPastCeiling{false};
constexpr long long kForeverMs = 1LL << 40;

void armTimer(long long ms) {
  itimerspec when{};
  ms = std::clamp(ms, 1LL, kForeverMs);
  when.it_value.tv_sec = static_cast<time_t>(ms / 1000);
  when.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1'000'000;
  timer_settime(timer, 0, &when, nullptr);
}

// Lets the watch look now.
void lookSoon() {
  if (haveWatchdog) sem_post(&wake);
  else if (haveTimer) armTimer(1);
}

// Dies by `sig` on the calling thread, whatever the handler or the mask.
[[noreturn]] void dieHere(int sig) {
  signal(sig, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  syscall(SYS_tgkill, getpid(), syscall(SYS_gettid), sig);
  std::_Exit(kSignalled + sig);
}

// The handling each signal had before the run's own.
struct sigaction before[NSIG];

bool isFault(int sig) { return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL; }

How howSpent(Verdict v) {
  return v == Verdict::kCeiling ? How::kCeiling : v == Verdict::kFilesUnwritten ? How::kFilesUnwritten : How::kStillWaiting;
}

// Ends the process at once, on the main thread (in a handler): says so and
// which outputs are left as they were, removes the files of ours not
// complete yet, and lets the signal end it. The watch ends it should any
// of that stay blocked.
void endAtOnce(int sig, siginfo_t* info, How how) {
  int saved = errno;
  Reading now = readNow();
  endingBlockedNs = blockedNs(now);
  endingClockNs = now.clock;
  endingPastCeiling = how == How::kCeiling;
  endingBy = sig;
  if (haveWatchdog) {
    sem_post(&wake);
  } else if (haveTimer) {
    // The look signal, held in this handler, may end the line's wait.
    armTimer(kEndingMs);
    sigset_t look;
    sigemptyset(&look);
    sigaddset(&look, lookSignal());
    pthread_sigmask(SIG_UNBLOCK, &look, nullptr);
  }
  Line line;
  addHow(line, sig, how);
  line.addOutputs(true);
  line.write();
  removeTemporaries();
  // A fault comes back when the handler returns and meets the handler that
  // was there before (a sanitizer's report), which the watch leaves to
  // take its time; a sent signal meets the default action.
  if (!(isFault(sig) && info && info->si_code > 0)) dieHere(sig);
  sigaction(sig, &before[sig], nullptr);
  endingBy = 0;
  errno = saved;
}

// One look at the stop or the ending under way, by the watchdog or on the
// main thread (the timer's tick or the watchdog's request). On the main
// thread a bound spent ends the run at once; the watchdog asks the main
// thread to, and should it not within kEndingMs, says the line itself and
// ends the process. Returns how long the next look may wait, in ms.
long long look(bool onMain) {
  Reading now = readNow();
  if (int by = endingBy) {
    if (overdueSince(now, endingBlockedNs, endingClockNs, endingPastCeiling) &&
        (onMain || endingPastCeiling || !mainRunnable()))
      dieHere(by);
    return kLookAgainMs;
  }
  int stop = stopSignal;
  if (!stop) return kForeverMs;
  Judgement j = judge(since(now));
  if (j.verdict == Verdict::kGoOn) {
    if (onMain) askedBlockedNs = -1;
    return std::max(j.leftMs, onMain ? 1LL : kLookAgainMs);
  }
  if (onMain) endAtOnce(stop, nullptr, howSpent(j.verdict));
  // The main thread looks again with its own count, which is exact; it
  // lets the request go when nothing is spent by it.
  long long asked = askedBlockedNs;
  if (asked < 0) {
    askedBlockedNs = blockedNs(now);
    askedClockNs = now.clock;
    syscall(SYS_tgkill, runPid, mainThread, lookSignal());
    return kLookAgainMs;
  }
  // A runnable main thread takes the request once it has a CPU; what the
  // watchdog reads of it may hold a wait for one, not added up yet.
  bool ceiling = j.verdict == Verdict::kCeiling;
  if (!overdueSince(now, asked, askedClockNs, ceiling) || (!ceiling && mainRunnable())) return kLookAgainMs;
  // Not taken: the main thread is held in a call no signal ends, or holds
  // the signal. The outputs being named may be either.
  Line line;
  addHow(line, stop, howSpent(j.verdict));
  line.addOutputs(false);
  line.write();
  dieHere(stop);
}

void* watch(void*) {
  for (;;) {
    long long ms = stopSignal || endingBy ? look(false) : kForeverMs;
    if (ms >= kForeverMs) {
      while (sem_wait(&wake) != 0 && errno == EINTR) {
      }
      continue;
    }
    timespec until{};
    clock_gettime(CLOCK_MONOTONIC, &until);
    long long ns = until.tv_nsec + std::clamp(ms, 1LL, 60'000LL) * 1'000'000;
    until.tv_sec += static_cast<time_t>(ns / 1'000'000'000);
    until.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    while (sem_clockwait(&wake, CLOCK_MONOTONIC, &until) != 0 && errno == EINTR) {
    }
  }
}

// Starts the watchdog, with every signal held; 0, or why it could not be.
int startWatchdog() {
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  int why = pthread_create(&thread, &attr, watch, nullptr);
  pthread_attr_destroy(&attr);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (why == 0) {
    pthread_setname_np(thread, "watchdog");
    haveWatchdog = true;
  }
  return why;
}

// A timer of the kernel's that sends the look signal to the main thread.
bool startTimer() {
  sigevent ev{};
  ev.sigev_notify = SIGEV_THREAD_ID;
  ev.sigev_signo = lookSignal();
  ev._sigev_un._tid = static_cast<pid_t>(mainThread);  // sigev_notify_thread_id
  haveTimer = timer_create(CLOCK_MONOTONIC, &ev, &timer) == 0;
  return haveTimer;
}

// ---- the handlers ----

bool ignoredAtStart[NSIG];

bool isStop(int sig) { return sig == SIGTERM || sig == SIGINT || sig == SIGHUP; }

// Whether `sig` ends a process (but SIGKILL) and is the run's to take: a
// stop, or a signal that ends the run at once (a few with a core), sent
// or raised by a fault. Not the look signal, nor the realtime ones the C
// library keeps for itself.
bool taken(int sig) {
  switch (sig) {
    case SIGKILL: case SIGSTOP: case SIGCHLD: case SIGCONT: case SIGTSTP: case SIGTTIN: case SIGTTOU:
    case SIGURG: case SIGWINCH: case SIGPIPE: case SIGXFSZ:
      return false;
    default:
      return sig < 32 || (sig >= realtimeFirst && sig < realtimeLast);
  }
}

// The signals every handler holds while it runs, so that one runs at a
// time: all it takes but a fault's, and the look signal.
sigset_t handlersHold() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig = 1; sig <= realtimeLast; ++sig)
    if (taken(sig) && !isFault(sig)) sigaddset(&set, sig);
  sigaddset(&set, lookSignal());
  return set;
}

sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, sig);
  return set;
}

// A signal meant for the process that reached another thread goes on to
// the main thread; true when it was sent on. In a process the run forked,
// which has not yet put the default handling back, it does what the
// default would.
bool sentToMain(int sig, siginfo_t* info) {
  if (runPid != 0 && getpid() != runPid) dieHere(sig);
  long self = syscall(SYS_gettid);
  if (mainThread == 0 || self == mainThread || (isFault(sig) && info && info->si_code > 0)) return false;
  syscall(SYS_tgkill, runPid, mainThread, sig);
  return true;
}

void onLook(int sig, siginfo_t* info, void*) {
  if (sentToMain(sig, info)) return;
  int saved = errno;
  long long next = look(true);
  if (!haveWatchdog && haveTimer && next < kForeverMs) armTimer(next);
  errno = saved;
}

void onFatal(int sig, siginfo_t* info, void*) {
  if (!sentToMain(sig, info)) endAtOnce(sig, info, How::kFatal);
}

void onStop(int sig, siginfo_t* info, void*) {
  if (sentToMain(sig, info)) return;
  int saved = errno;
  Reading now = readNow();
  if (!stopSignal) {
    atStop[0] = now.clock, atStop[1] = now.cpu, atStop[2] = now.cpuWait, atStop[3] = now.serverWait;
    stopSignal = sig;
    lookSoon();
  } else if (!sameAct((now.clock - atStop[0]) / 1'000'000)) {
    // Asked again: the run did not get to stop, so it ends now.
    endAtOnce(sig, info, How::kStoppedAgain);
  }
  errno = saved;
}

// No call waits on a signal but the waits of waitFor: a call the signal
// lands in is simply restarted.
void install(int sig, void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction sa {};
  sa.sa_sigaction = handler;
  // A fault's handler runs on a stack of its own, so that it runs after
  // the stack ran out too.
  sa.sa_flags = SA_SIGINFO | SA_RESTART | (isFault(sig) ? SA_ONSTACK : 0);
  sa.sa_mask = handlersHold();
  sigaction(sig, &sa, &before[sig]);
}

// The process that forks: the run, or a process the run forked.
pid_t forking = 0;

void beforeFork() { forking = getpid(); }

// A process the run forks (a library's helper, a message box) is not the
// run: it takes the default handling of every signal, and dies with the
// run. A process that one of those forks is theirs, and left alone.
void afterFork() {
  if (forking != runPid) return;
  for (int sig = 1; sig <= realtimeLast; ++sig)
    if ((taken(sig) || sig == SIGPIPE || sig == SIGXFSZ || sig == lookSignal()) && !ignoredAtStart[sig])
      signal(sig, SIG_DFL);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The run ended before the line above: so does this process.
  if (getppid() != runPid) kill(getpid(), SIGKILL);
}

bool ignored(int sig) {
  struct sigaction was {};
  return sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_IGN;
}

// Keeps the main thread's clocks at hand for the watch.
void watchMainThread() {
  pthread_getcpuclockid(pthread_self(), &mainCpuClock);
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%ld/schedstat", mainThread);
  mainSchedstat = open(path, O_RDONLY | O_CLOEXEC);
  std::snprintf(path, sizeof path, "/proc/self/task/%ld/stat", mainThread);
  mainStat = open(path, O_RDONLY | O_CLOEXEC);
}

void addSignal(Line& line, int sig) {
  if (sig >= realtimeFirst && sig <= realtimeLast) {
    line.add("SIGRTMIN+");
    line.add(sig - realtimeFirst);
    return;
  }
  const char* name = sigabbrev_np(sig);
  line.add(name ? "SIG" : "signal ");
  if (name) line.add(name);
  else line.add(sig);
}

}  // namespace

int lookSignal() { return SIGRTMAX; }

std::string catchEndings() {
  mainThread = syscall(SYS_gettid);
  runPid = getpid();
  // The writer the handlers use is made before any handler can run.
  errorStream();
  for (int sig : {SIGPIPE, SIGXFSZ}) {
    ignoredAtStart[sig] = ignored(sig);
    signal(sig, SIG_IGN);
  }
  // The main thread's stack for a fault's handler, unless one is there (a
  // sanitizer's).
  stack_t now{};
  if (sigaltstack(nullptr, &now) == 0 && (now.ss_flags & SS_DISABLE)) {
    static char faultStack[64 * 1024];
    stack_t own{};
    own.ss_sp = faultStack;
    own.ss_size = sizeof faultStack;
    sigaltstack(&own, nullptr);
  }
  watchMainThread();
  haveSemaphore = sem_init(&wake, 0, 0) == 0;
  install(lookSignal(), onLook);
  if (!startTimer()) {
    int why = haveSemaphore ? startWatchdog() : errno;
    if (why != 0)
      return std::string("neither a thread nor a timer could be had to bound a stop (") + strerror(why) + ")";
  }
  // A signal ignored when the program was started (nohup, a background
  // job of a script) stays ignored. A signal held is not ignored: the
  // stops and the look signal are taken whatever mask the run started with.
  for (int sig = 1; sig < realtimeLast; ++sig) {
    if (!taken(sig)) continue;
    ignoredAtStart[sig] = ignored(sig);
    if (!ignoredAtStart[sig]) install(sig, isStop(sig) ? onStop : onFatal);
  }
  sigset_t open = stopSignals();
  sigaddset(&open, lookSignal());
  pthread_sigmask(SIG_UNBLOCK, &open, nullptr);
  pthread_atfork(beforeFork, nullptr, afterFork);
  return "";
}

void waitsOnDisplayServer(int connection) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (serverSchedstat >= 0 || getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.pid <= 0)
    return;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%ld/stat", static_cast<long>(peer.pid));
  serverStat = open(path, O_RDONLY | O_CLOEXEC);
  std::snprintf(path, sizeof path, "/proc/%ld/schedstat", static_cast<long>(peer.pid));
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  // Counted from now on, also when the stop came before.
  atStop[3] = schedstatWaitNs(ProcText(fd).text);
  serverSchedstat = fd;
}

void watchFromNowOn() {
  if (haveWatchdog || !haveSemaphore) return;
  // No handler runs while the watch changes hands; a stop under way is
  // the watchdog's from its first look.
  sigset_t hold = handlersHold(), was;
  pthread_sigmask(SIG_BLOCK, &hold, &was);
  if (startWatchdog() == 0 && haveTimer) {
    itimerspec none{};
    timer_settime(timer, 0, &none, nullptr);
    sem_post(&wake);
  }
  pthread_sigmask(SIG_SETMASK, &was, nullptr);
}

int stopAsked() { return stopSignal; }

long long readersShareLeftMs() { return stopAsked() ? readersLeftMs(since(readNow())) : kForeverMs; }

short waitFor(int fd, short events, int timeoutMs, bool untilStop) {
  // The stops are held from the look on, and let in only by the wait
  // itself, so that a stop that comes just before it ends it too.
  sigset_t stops = stopSignals(), was;
  pthread_sigmask(SIG_BLOCK, &stops, &was);
  pollfd p{fd, events, 0};
  int n = 0;
  if (!(untilStop && stopAsked())) {
    timespec limit{timeoutMs / 1000, (timeoutMs % 1000) * 1'000'000L};
    n = ppoll(&p, 1, timeoutMs < 0 ? nullptr : &limit, &was);
  }
  int saved = errno;
  pthread_sigmask(SIG_SETMASK, &was, nullptr);
  errno = saved;
  if (n < 0) return errno == EINTR ? 0 : -1;
  return n > 0 ? p.revents : 0;
}

void addHow(Line& line, int sig, How how) {
  line.add(how == How::kFatal ? "ended at once by " : how == How::kStoppedAgain ? "stopped again by " : "stopped by ");
  addSignal(line, sig);
  const char* after = how == How::kStillWaiting     ? "; still waiting after "
                      : how == How::kFilesUnwritten ? "; its files still not written after "
                      : how == How::kCeiling        ? "; not ended within its ceiling of "
                                                    : nullptr;
  if (how == How::kStoppedAgain) line.add(", at once");
  if (!after) return;
  line.add(after);
  line.add(how == How::kStillWaiting ? kStopBoundMs : how == How::kFilesUnwritten ? kOwnFilesBudgetMs : kCeilingMs);
  line.add(" ms, so ended at once");
}

int endRun(int status) {
  sigset_t stops = stopSignals();
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  if (stopAsked()) endByStop();
  return status;
}

void endByStop() {
  Line line;
  addHow(line, stopAsked(), How::kStopped);
  line.addOutputs(true);
  say(line.text());
  removeTemporaries();
  dieHere(stopAsked());
}

void endAsLost(const std::string& what, int status) {
  if (stopAsked()) endByStop();
  // Said with the stops still taken, so that a stop ends a wait on a
  // stalled reader; one taken meanwhile ends the run by its signal.
  Line line;
  line.add(what.c_str());
  line.addOutputs(true);
  say(line.text());
  endRun(status);
  removeTemporaries();
  std::_Exit(status);
}

void cannotStartNow(const std::string& line) {
  say(line);
  removeTemporaries();
  std::_Exit(kCannotStart);
}

std::string signalName(int sig) {
  Line line;
  addSignal(line, sig);
  return line.text();
}

WritingFiles::WritingFiles() {
  if (filesDepth++ > 0) return;
  FilesTime t = files;
  t.openSinceMs = stopAsked() ? static_cast<int>(std::max(0LL, since(readNow()).blocked())) : 0;
  files = t;
}

WritingFiles::~WritingFiles() {
  if (--filesDepth > 0) return;
  FilesTime t = files;
  if (stopAsked()) t.spentMs = static_cast<int>(filesMs(t, since(readNow()).blocked()));
  t.openSinceMs = -1;
  files = t;
}

}  // namespace rt
