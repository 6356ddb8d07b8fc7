// The benchmark: each program of the tour against a floor program of its
// own (bench/floor: one window, one Cairo surface, one line of the same
// face, built from the same libraries), side by side and as ratios:
// start-up to the main menu's first frame in a window and headless, each
// key's CPU of drawing and of presenting over a tour of every screen, the
// CPU and the wake-ups of a window left waiting at each kind of key wait,
// how soon a window waiting for a key takes a key and a stop, what an
// output costs (a shot, against the least that writes the same page as
// safely), and peak memory (at 1920 x 1080 against a bound, at other sizes against the
// floor's at the same size, whose page alone grows with the screen).
// The window parts run on a virtual display of the benchmark's own and are
// skipped, with a message, where none can be started; should that display
// go away, the benchmark ends with a line that says so (status 3).
//
//   build/bin/lesson_bench [--size WxH] [--starts N] [--idle-seconds S] [--no-window]
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "runtime/basic.h"
#include "runtime/drawing.h"
#include "runtime/exit_status.h"
#include "runtime/options.h"
#include "tour/tour.h"
#include "tools/virtual_display.h"
// Last: the X headers define macros (None, Bool) that clash with the others.
#include <X11/Xlib.h>
#include <cairo.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The targets.
constexpr double kStartupRatio = 1.2;      // windowed start-up CPU against the floor's
constexpr double kWaitingPercent = 0.2;    // CPU, % of a core, while a window waits for a key
constexpr double kWakeupsPerSecond = 2.1;  // the run's threads' wake-ups a second meanwhile
constexpr double kSentPerChanged = 2.0;    // pixels presented per pixel that changed
constexpr double kWindowMemoryMB = 40;         // at 1920 x 1080
constexpr double kWindowMemoryRatio = 1.1;      // at other sizes, against the floor's at the same size
constexpr double kKeyLatencyMs = 150;           // a key or a stop taken by a window waiting for a key

fs::path binDir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

struct ChildRun {
  double wallMs = 0, cpuMs = 0, maxrssMB = 0;
  int status = -1;
  std::string out;
};

double cpuMsOf(const rusage& ru) {
  return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-3;
}

// The child is traced only to stop it at its exit: its peak memory is read
// there from its own VmHWM. The rusage peak of a spawned child would count
// this benchmark's own pages, which the child shares until it execs.
pid_t spawn(std::vector<std::string> args, const std::string& outFile, bool traced = true) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int null = open("/dev/null", O_WRONLY);
    if (out < 0 || null < 0 || dup2(out, 1) < 0 || dup2(null, 2) < 0) _exit(127);
    if (traced) ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    execve(argv[0], argv.data(), environ);
    _exit(127);
  }
  // Stopped at its exec: from here on it stops only at its exit.
  int status = 0;
  if (traced && pid > 0 && waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
    ptrace(PTRACE_CONT, pid, nullptr, 0);
  }
  return pid;
}

// VmHWM of a process, in MB (0 when it cannot be read).
double peakMBOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

ChildRun finish(pid_t pid, Clock::time_point t0, const std::string& outFile) {
  ChildRun run;
  int status = 0;
  rusage ru{};
  while (pid > 0 && wait4(pid, &status, 0, &ru) == pid) {
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      run.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      run.cpuMs = cpuMsOf(ru);
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    int signal = 0;
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      run.maxrssMB = peakMBOf(pid);
    } else {
      signal = WSTOPSIG(status);
    }
    ptrace(PTRACE_CONT, pid, nullptr, signal);
  }
  std::ifstream in(outFile);
  std::getline(in, run.out);
  fs::remove(outFile);
  return run;
}

std::string outFile() { return (fs::temp_directory_path() / ("lesson_bench_" + std::to_string(getpid()))).string(); }

ChildRun runChild(const std::vector<std::string>& args) {
  Clock::time_point t0 = Clock::now();
  return finish(spawn(args, outFile()), t0, outFile());
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Medians of wall time, CPU and peak memory over `count` fresh processes.
struct Starts {
  double wallMs = 0, cpuMs = 0, maxrssMB = 0;
  std::string out;
  bool ok = true;
};

// The program and the floor started by turns, so that the load of the
// machine weighs on both alike.
std::pair<Starts, Starts> starts(const std::vector<std::string>& program,
                                 const std::vector<std::string>& floor, int count) {
  std::vector<double> wall[2], cpu[2], mem[2];
  Starts s[2];
  for (int i = 0; i < count; ++i)
    for (int k = 0; k < 2; ++k) {
      ChildRun r = runChild(k == 0 ? program : floor);
      if (r.status != 0) s[k].ok = false;
      wall[k].push_back(r.wallMs), cpu[k].push_back(r.cpuMs), mem[k].push_back(r.maxrssMB);
      s[k].out = r.out;
    }
  for (int k = 0; k < 2; ++k)
    s[k].wallMs = median(wall[k]), s[k].cpuMs = median(cpu[k]), s[k].maxrssMB = median(mem[k]);
  return {s[0], s[1]};
}

// What a process has used so far, read from outside while it runs: its
// CPU from the process's CPU clock (nanoseconds, with the threads that
// have ended), and the voluntary context switches of each of its threads,
// each one a time the thread went to sleep and so a wake-up after it.
struct Usage {
  bool ok = false;
  double cpuSeconds = 0;
  std::map<pid_t, long long> switches;  // by thread
};

Usage usageOf(pid_t pid) {
  Usage u;
  clockid_t clock;
  timespec ts{};
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &ts) != 0) return u;
  u.cpuSeconds = static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  std::error_code ec;
  for (const fs::directory_entry& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(task.path() / "status");
    for (std::string line; std::getline(in, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
        u.switches[std::atoi(task.path().filename().c_str())] = std::atoll(line.c_str() + 24);
  }
  u.ok = !ec && !u.switches.empty();
  return u;
}

// Why a child of this process has ended, without taking its status: ""
// while it runs.
std::string endedWhy(pid_t pid) {
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return "it is gone";
  if (info.si_pid == 0) return "";
  if (info.si_code == CLD_EXITED) return "it exited with status " + std::to_string(info.si_status);
  return "it ended by signal " + std::to_string(info.si_status) + ", " + strsignal(info.si_status);
}

// A process's CPU, as % of a core, and wake-ups a second between two
// samples. A thread that ended between them took its last switches with
// it (and one that began and ended between them is not seen at all): the
// wake-ups are then at least the figure.
struct Rates {
  double percent = 0, wakeups = 0;
  int threadsEnded = 0;
};

Rates ratesBetween(const Usage& a, const Usage& b, double seconds) {
  Rates r;
  r.percent = 100.0 * (b.cpuSeconds - a.cpuSeconds) / seconds;
  long long switches = 0;
  for (const auto& [tid, n] : b.switches) {
    auto before = a.switches.find(tid);
    switches += n - (before == a.switches.end() ? 0 : before->second);
  }
  for (const auto& [tid, n] : a.switches) r.threadsEnded += b.switches.count(tid) == 0;
  r.wakeups = static_cast<double>(switches) / seconds;
  return r;
}

// Whether the process's main thread sleeps in a call.
bool asleep(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t name = stat.rfind(')');
  return name != std::string::npos && stat.compare(name, 3, ") S") == 0;
}

// Waits for `ready` while the run goes on, for at most a minute.
bool waitFor(const std::function<bool()>& ready, pid_t pid,
             Clock::duration step = std::chrono::milliseconds(5)) {
  for (Clock::time_point end = Clock::now() + std::chrono::seconds(60); !ready();) {
    if (Clock::now() > end || !endedWhy(pid).empty()) return false;
    std::this_thread::sleep_for(step);
  }
  return true;
}

struct Waiting {
  Rates program, server;
  double maxrssMB = 0;
  std::string failure;  // why nothing was measured; "" when it was
};

// A window started with `keys` and left waiting: its CPU and wake-ups and
// the display server's over `seconds`, once it has settled in the wait.
// A run or a server that ends before the interval does is not waiting:
// the measurement fails.
Waiting waitingAt(const fs::path& exe, const std::string& keys, pid_t server, double seconds) {
  Waiting w;
  Clock::time_point t0 = Clock::now();
  std::string out = outFile();
  // Not traced: a traced child would sit in each signal stop while nobody
  // waits on it.
  pid_t pid = spawn({exe.string(), "--keys", keys}, out, false);
  if (pid <= 0) {
    w.failure = "the program could not be started";
    return w;
  }
  // Each sample is followed by the look at whether the run and the server
  // still run, so that no sample can be of a run that had ended.
  auto check = [&](const Usage& p, const Usage& s, const char* when) {
    std::string why;
    if (std::string ended = endedWhy(server); !ended.empty()) {
      why = "the display server ended " + std::string(when) + " (" + ended + ")";
    } else if (std::string ended = endedWhy(pid); !ended.empty()) {
      why = "the run ended " + std::string(when) + " (" + ended + ")";
    } else if (!p.ok || !s.ok) {
      why = "what the run or the server used could not be read from /proc";
    }
    return why;
  };
  // Settled in its wait: asleep, with less than 5 ms of CPU over the last
  // half second (its start-up takes a hundred times that).
  std::vector<double> cpu;
  bool settled = waitFor(
      [&] {
        cpu.push_back(usageOf(pid).cpuSeconds);
        return cpu.size() > 5 && cpu.back() - cpu[cpu.size() - 6] < 0.005 && asleep(pid);
      },
      pid, std::chrono::milliseconds(100));
  if (!settled) w.failure = "the run did not settle in its wait within a minute";
  Usage a = usageOf(pid), sa = usageOf(server);
  Clock::time_point from = Clock::now();
  if (w.failure.empty()) w.failure = check(a, sa, "before the interval");
  if (w.failure.empty()) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    Usage b = usageOf(pid), sb = usageOf(server);
    double measured = std::chrono::duration<double>(Clock::now() - from).count();
    w.maxrssMB = peakMBOf(pid);
    w.failure = check(b, sb, "during the interval");
    w.program = ratesBetween(a, b, measured);
    w.server = ratesBetween(sa, sb, measured);
  }
  kill(pid, SIGTERM);
  finish(pid, t0, out);
  return w;
}

// A thread's time on a CPU and time waiting for one, in ns, as the kernel
// counts them in `schedstat` (a process's: its main thread's); {-1, -1}
// where it does not say.
struct Times {
  long long cpu = -1, queued = -1;
  long long both() const { return cpu + queued; }
};

Times timesOf(const std::string& schedstat) {
  std::ifstream in(schedstat);
  Times t;
  in >> t.cpu >> t.queued;
  return t;
}

long long realNs() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

// The run's main thread and the display server at one moment.
struct Moment {
  Moment(pid_t run, pid_t server)
      : run(timesOf("/proc/" + std::to_string(run) + "/task/" + std::to_string(run) + "/schedstat")),
        server(timesOf("/proc/" + std::to_string(server) + "/schedstat")),
        clock(realNs()) {}
  Times run, server;
  long long clock;
};

// The time the run was blocked from `from` until `endNs` (by the real
// clock), in ms: the clock's time less the run's time on a CPU and waiting
// for one, and less the display server's waiting for a CPU, which the run
// waits on. A busy machine does not stretch it.
double blockedMs(const Moment& from, const Moment& to, long long endNs) {
  long long wall = endNs - from.clock, run = to.run.both() - from.run.both();
  long long server = std::clamp(to.server.queued - from.server.queued, 0LL, std::max(0LL, wall - run));
  return static_cast<double>(wall - run - server) / 1e6;
}

struct Latency {
  double keyMs = -1, stopMs = -1;
  std::string failure;  // why nothing was measured; "" when it was
};

// A window waiting for a key takes a key typed into it, and a stop, at
// once: the time its main thread spent blocked (neither on a CPU nor
// waiting for one) from the two keys typed to the second one's shot
// seen, and from SIGTERM to its end.
Latency keyLatency(const fs::path& exe, const VirtualDisplay& display) {
  Latency l;
  fs::path shots = fs::temp_directory_path() / ("lesson_bench_shots_" + std::to_string(getpid()));
  fs::remove_all(shots);
  std::string out = outFile();
  pid_t pid = spawn({exe.string(), "--keys", "1 Enter", "--shots", shots.string()}, out, false);
  ::Display* dpy = nullptr;
  auto shot = [&](int n) {
    char name[32];
    std::snprintf(name, sizeof name, "shot-%04d.png", n);
    return shots / name;
  };
  auto fail = [&](const std::string& why) {
    l.failure = why;
    if (dpy) XCloseDisplay(dpy);
    kill(pid, SIGTERM);
    finish(pid, Clock::now(), out);
    fs::remove_all(shots);
    return l;
  };
  if (pid <= 0) return fail("the program could not be started");
  if (!waitFor([&] { return fs::exists(shot(2)); }, pid)) return fail("the window never took its first keys");
  if (Moment(pid, display.pid()).run.cpu < 0) return fail("the kernel does not count a thread's time here");
  dpy = XOpenDisplay(display.name().c_str());
  if (!dpy) return fail("the display could not be opened");
  ::Window root = DefaultRootWindow(dpy), parent, *children = nullptr;
  unsigned n = 0;
  XQueryTree(dpy, root, &root, &parent, &children, &n);
  if (n != 1) {
    if (children) XFree(children);
    return fail("not one window on the display");
  }
  XSetInputFocus(dpy, children[0], RevertToParent, CurrentTime);
  XFree(children);
  XSync(dpy, False);
  if (!waitFor([&] { return asleep(pid); }, pid)) return fail("the run never slept in its wait");
  // Two keys typed one after the other, as a keyboard types them: the
  // second comes while the run draws the first.
  KeyCode space = XKeysymToKeycode(dpy, XK_space);
  Moment typed(pid, display.pid());
  for (int key = 0; key < 2; ++key) {
    XTestFakeKeyEvent(dpy, space, True, CurrentTime);
    XTestFakeKeyEvent(dpy, space, False, CurrentTime);
  }
  XSync(dpy, False);
  // Looked for at each millisecond: the figure runs to the look that sees
  // the shot, and so is at most a millisecond or so more than the run's.
  if (!waitFor([&] { return fs::exists(shot(4)); }, pid, std::chrono::milliseconds(1)))
    return fail("the typed keys were not taken");
  Moment seen(pid, display.pid());
  l.keyMs = blockedMs(typed, seen, seen.clock);
  XCloseDisplay(dpy);
  dpy = nullptr;
  // The stop comes while the run sleeps in its wait.
  if (!waitFor([&] { return asleep(pid); }, pid)) return fail("the run never slept in its wait again");
  Moment stopped(pid, display.pid());
  kill(pid, SIGTERM);
  siginfo_t info{};
  waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
  // An ended run's thread keeps its counts until it is collected. Its end
  // is known by this benchmark's clock only, when the wait for it returns:
  // the figure is at most that much more than the run's.
  Moment ended(pid, display.pid());
  finish(pid, Clock::now(), out);
  fs::remove_all(shots);
  if (ended.run.cpu < 0) {
    l.failure = "the ended run's times could not be read";
    return l;
  }
  l.stopMs = blockedMs(stopped, ended, ended.clock);
  return l;
}

// What an output costs a run: headless runs of one key script with and
// without --shots, by turns, the difference over the shots made. Against
// it, the floor: the least that gives each of those shots as safely, in
// this process: the shot's page (read back from it) encoded by the same
// library, written in one write to a new file, synced, renamed into place
// and its folder synced. Medians over `count` pairs of runs.
struct OutputCost {
  double wallMs = 0, cpuMs = 0, floorWallMs = 0, floorCpuMs = 0;
  double floorSyncMs = 0;  // of the floor's wall time, its two syncs
  bool ok = true;
};

double threadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

// The floor's writing of the shots in `shots` again, into `into`: wall
// and CPU ms a shot, and the wall ms of its syncs; -1 where none was
// written.
struct FloorShot {
  double wallMs = -1, cpuMs = -1, syncMs = -1;
};

FloorShot floorOfShots(const fs::path& shots, const fs::path& into) {
  fs::create_directory(into);
  int folder = open(into.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  double wallMs = 0, cpuMs = 0, syncMs = 0;
  auto synced = [&](int fd) {
    Clock::time_point t0 = Clock::now();
    bool ok = fsync(fd) == 0;
    syncMs += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    return ok;
  };
  int n = 0;
  for (const fs::directory_entry& shot : fs::directory_iterator(shots)) {
    if (!shot.is_regular_file()) continue;
    cairo_surface_t* page = cairo_image_surface_create_from_png(shot.path().c_str());
    Clock::time_point t0 = Clock::now();
    double cpu0 = threadCpuMs();
    std::string bytes;
    auto append = [](void* out, const unsigned char* data, unsigned int size) {
      static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(data), size);
      return CAIRO_STATUS_SUCCESS;
    };
    cairo_surface_write_to_png_stream(page, append, &bytes);
    int fd = openat(folder, ".new", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool written = fd >= 0 && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                   synced(fd);
    if (fd >= 0) close(fd);
    written = written && renameat(folder, ".new", folder, shot.path().filename().c_str()) == 0 && synced(folder);
    cpuMs += threadCpuMs() - cpu0;
    wallMs += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    cairo_surface_destroy(page);
    n += written;
  }
  if (folder >= 0) close(folder);
  return n > 0 ? FloorShot{wallMs / n, cpuMs / n, syncMs / n} : FloorShot{};
}

OutputCost outputCost(const fs::path& exe, const std::string& size, int count) {
  const int kShots = 10;
  std::string keys = "1";
  for (int i = 1; i < kShots; ++i) keys += i % 2 ? " Backspace" : " 1";
  fs::path shots = fs::temp_directory_path() / ("lesson_bench_outputs_" + std::to_string(getpid()));
  std::vector<std::string> without = {exe.string(), "--headless", "--keys", keys, "--size", size};
  std::vector<std::string> with = without;
  with.insert(with.end(), {"--shots", shots.string()});
  std::vector<double> wall, cpu, floorWall, floorCpu, floorSync;
  OutputCost c;
  for (int i = 0; i < count; ++i) {
    fs::remove_all(shots);
    ChildRun plain = runChild(without), shooting = runChild(with);
    int made = static_cast<int>(std::distance(fs::directory_iterator(shots), fs::directory_iterator()));
    FloorShot floor = floorOfShots(shots, shots.string() + ".floor");
    fs::remove_all(shots.string() + ".floor");
    if (plain.status != 0 || shooting.status != 0 || made != kShots || floor.wallMs < 0) {
      c.ok = false;
      continue;
    }
    wall.push_back((shooting.wallMs - plain.wallMs) / made), cpu.push_back((shooting.cpuMs - plain.cpuMs) / made);
    floorWall.push_back(floor.wallMs), floorCpu.push_back(floor.cpuMs), floorSync.push_back(floor.syncMs);
  }
  fs::remove_all(shots);
  c.wallMs = median(wall), c.cpuMs = median(cpu), c.floorWallMs = median(floorWall), c.floorCpuMs = median(floorCpu);
  c.floorSyncMs = median(floorSync);
  return c;
}

// The benchmark cannot go on: its virtual display is gone.
struct BenchEnd {
  std::string why;
};

void requireDisplay(const VirtualDisplay& display) {
  if (std::string why = endedWhy(display.pid()); !why.empty())
    throw BenchEnd{"the virtual display " + display.name() + " is gone (" + why + ")"};
}

// The tour in a window. A run whose window cannot be opened (its display
// gone, most likely) ends before the run does, so outside it.
TourResult windowTour(const TourProgram& program, const rt::Options& options, const VirtualDisplay& display) {
  try {
    return tour(program, options);
  } catch (const rt::ProgramEnd& end) {
    requireDisplay(display);
    throw BenchEnd{"the window tour of " + program.name + " ended outside its run, with status " +
                   std::to_string(end.status)};
  } catch (const rt::CannotStart& e) {
    throw BenchEnd{"the window tour of " + program.name + " could not start: " + e.what()};
  }
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

struct Summary {
  double median = 0, worst = 0;
  std::string worstWhere = "-";
  size_t count = 0;
};

Summary summarise(const std::vector<TourStep>& steps, double TourStep::*field) {
  Summary s;
  std::vector<double> v;
  for (const TourStep& st : steps) {
    if (st.*field < 0) continue;
    v.push_back(st.*field);
    if (st.*field >= s.worst) s.worst = st.*field, s.worstWhere = st.where;
  }
  s.median = median(v);
  s.count = v.size();
  return s;
}

void printTour(const char* mode, const TourResult& t) {
  std::printf("  %s tour: %d screens entered, %d keys, %d run(s); start-up in process %.1f ms\n", mode,
              t.screensEntered, t.keys, t.runs, t.startupMs);
  Summary wall = summarise(t.steps, &TourStep::ms);
  Summary draw = summarise(t.steps, &TourStep::drawCpuMs);
  std::printf("    per key, drawing:    wall median %.3f ms, worst %.3f ms (%s); CPU median %.3f ms, worst %.3f ms (%s)\n",
              wall.median, wall.worst, wall.worstWhere.c_str(), draw.median, draw.worst, draw.worstWhere.c_str());
  for (const std::string& f : t.failures) std::printf("    not completed: %s\n", f.c_str());
}

}  // namespace

int bench(int argc, char** argv) {
  int width = 1920, height = 1080, count = 21;
  double idleSeconds = 10;
  bool window = true;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--size" && i + 1 < argc) {
      std::sscanf(argv[++i], "%dx%d", &width, &height);
    } else if (a == "--starts" && i + 1 < argc) {
      count = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--idle-seconds" && i + 1 < argc) {
      idleSeconds = std::max(1.0, std::atof(argv[++i]));
    } else if (a == "--no-window") {
      window = false;
    } else {
      std::fprintf(stderr, "usage: lesson_bench [--size WxH] [--starts N] [--idle-seconds S] [--no-window]\n");
      return 2;
    }
  }

  std::unique_ptr<VirtualDisplay> display;
  if (window) {
    display = std::make_unique<VirtualDisplay>(width, height);
    if (display->ok()) {
      setenv("DISPLAY", display->name().c_str(), 1);
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("SDL_VIDEODRIVER");
    } else {
      std::printf("window part skipped: no virtual display could be started (is Xvfb installed?)\n");
      window = false;
    }
  }
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const fs::path floorExe = binDir() / "lesson_floor";
  std::printf("Against the floor (%s), at %s, medians of %d fresh processes%s\n", floorExe.filename().c_str(),
              size.c_str(), count, window ? (", window on virtual display " + display->name()).c_str() : "");
  // The window's page is the screen's, the layout fitted to it; the
  // headless runs draw at scale 1.
  if (window)
    std::printf("The window's page is drawn at scale %.3f\n",
                std::min(double(width) / rt::kLayoutWidth, double(height) / rt::kLayoutHeight));

  if (!fs::exists(floorExe)) {
    std::fprintf(stderr, "%s is missing: build the lesson_floor target\n", floorExe.c_str());
    return 1;
  }

  bool allMet = true;
  double floorDraw = 0, floorShow = 0;  // the floor's drawing and its one present, CPU ms
  for (const TourProgram& program : tourPrograms()) {
    fs::path exe = binDir() / program.name;
    std::printf("\n%s                                   program      floor    ratio  target\n", program.name.c_str());
    auto row = [](const char* what, double p, double f, const char* unit, const std::string& target) {
      std::printf("  %-32s %8.1f %-3s %7.1f %-3s %6.2f  %s\n", what, p, unit, f, unit, f > 0 ? p / f : 0.0,
                  target.c_str());
    };
    auto [headless, floorHeadless] =
        starts({exe.string(), "--headless", "--keys", "", "--size", size}, {floorExe.string(), "--headless"}, count);
    row("start-up headless, wall", headless.wallMs, floorHeadless.wallMs, "ms", "");
    row("start-up headless, CPU", headless.cpuMs, floorHeadless.cpuMs, "ms", "");
    row("peak memory headless", headless.maxrssMB, floorHeadless.maxrssMB, "MB", "");
    OutputCost output = outputCost(exe, size, count);
    const char* measured = output.ok ? "" : "(some runs failed)";
    row("an output (a shot), wall", output.wallMs, output.floorWallMs, "ms", measured);
    row("an output (a shot), CPU", output.cpuMs, output.floorCpuMs, "ms", measured);
    std::printf("    of the floor's wall time a shot, its two syncs (the file's and its folder's): %.1f ms\n",
                output.floorSyncMs);
    if (window) {
      requireDisplay(*display);
      // The window ends through the main menu's end item once it has shown
      // its first frame.
      auto [shown, floorWindow] =
          starts({exe.string(), "--keys", std::to_string(program.endItem) + " Enter"}, {floorExe.string()}, count);
      std::sscanf(floorWindow.out.c_str(), "%lf %lf", &floorDraw, &floorShow);
      bool met = shown.ok && shown.cpuMs <= kStartupRatio * floorWindow.cpuMs;
      allMet &= met;
      row("start-up window, wall", shown.wallMs, floorWindow.wallMs, "ms", "");
      row("start-up window, CPU", shown.cpuMs, floorWindow.cpuMs, "ms",
          "<= " + std::to_string(kStartupRatio).substr(0, 3) + " x floor: " + verdict(met));
      // A page alone grows with the screen: at other sizes than the usual
      // one the floor's page is the measure.
      bool usual = width == 1920 && height == 1080;
      met = usual ? shown.maxrssMB < kWindowMemoryMB : shown.maxrssMB <= kWindowMemoryRatio * floorWindow.maxrssMB;
      allMet &= met;
      row("peak memory window", shown.maxrssMB, floorWindow.maxrssMB, "MB",
          (usual ? "< " + std::to_string(static_cast<int>(kWindowMemoryMB)) + " MB: "
                 : "<= " + std::to_string(kWindowMemoryRatio).substr(0, 3) + " x floor: ") +
              verdict(met));
    }

    rt::Options options;
    options.width = width, options.height = height, options.seed = 5;
    options.headless = true;
    printTour("headless", tour(program, options));
    if (window) {
      options.headless = false;
      requireDisplay(*display);
      TourResult t = windowTour(program, options, *display);
      printTour("window", t);
      Summary show = summarise(t.steps, &TourStep::showCpuMs);
      std::printf("    per key, presenting: CPU median %.3f ms, worst %.3f ms (%s); the floor's one whole frame %.3f ms"
                  " (worst/floor %.2f)\n",
                  show.median, show.worst, show.worstWhere.c_str(), floorShow, floorShow > 0 ? show.worst / floorShow : 0);
      long long sent = 0, changed = 0;
      for (const TourStep& s : t.steps) sent += s.sent, changed += s.changed;
      double ratio = changed > 0 ? static_cast<double>(sent) / static_cast<double>(changed) : 0;
      bool met = ratio <= kSentPerChanged;
      allMet &= met;
      std::printf("    pixels presented %lld, changed %lld: %.2f per changed pixel (target <= %.0f: %s);"
                  " whole pages %.1f\n",
                  sent, changed, ratio, kSentPerChanged, verdict(met),
                  static_cast<double>(sent) / (static_cast<double>(width) * height));

      requireDisplay(*display);
      Latency latency = keyLatency(exe, *display);
      if (!latency.failure.empty()) {
        allMet = false;
        std::printf("    key and stop latency not measured: %s: MISSED\n", latency.failure.c_str());
      } else {
        bool keyMet = latency.keyMs < kKeyLatencyMs, stopMet = latency.stopMs < kKeyLatencyMs;
        allMet &= keyMet && stopMet;
        std::printf("    a window waiting for a key, blocked until: a key is taken %.1f ms (target < %.0f: %s);"
                    " a stop ends it %.1f ms (target < %.0f: %s)\n",
                    latency.keyMs, kKeyLatencyMs, verdict(keyMet), latency.stopMs, kKeyLatencyMs, verdict(stopMet));
      }

      rusage self{};
      getrusage(RUSAGE_SELF, &self);
      std::printf("    peak memory of this benchmark after both tours: %.1f MB (a bound for a whole tour in a window)\n",
                  static_cast<double>(self.ru_maxrss) / 1024.0);
      std::printf("  waiting over %.0f s (program / display server): %% of a core, wake-ups a second"
                  " (one wake-up more: +%.2f)\n",
                  idleSeconds, 1 / idleSeconds);
      struct Wait {
        const char* name;
        std::string keys;
      };
      for (const Wait& w : {Wait{"number prompt", ""}, Wait{"any-key wait", program.anyKeyWait},
                            Wait{"motion pause", program.motionPause}}) {
        if (w.name != std::string("number prompt") && w.keys.empty()) continue;
        requireDisplay(*display);
        Waiting waiting = waitingAt(exe, w.keys, display->pid(), idleSeconds);
        if (!waiting.failure.empty()) {
          allMet = false;
          std::printf("    %-14s not measured: %s: MISSED\n", w.name, waiting.failure.c_str());
          continue;
        }
        const Rates& p = waiting.program;
        bool cpuMet = p.percent <= kWaitingPercent, wakeupsMet = p.wakeups <= kWakeupsPerSecond;
        allMet &= cpuMet && wakeupsMet;
        std::printf("    %-14s CPU %6.3f%% / %6.3f%%   wake-ups %5.2f%s / %5.2f%s   peak memory %.1f MB\n", w.name,
                    p.percent, waiting.server.percent, p.wakeups, p.threadsEnded > 0 ? "+" : "",
                    waiting.server.wakeups, waiting.server.threadsEnded > 0 ? "+" : "", waiting.maxrssMB);
        std::printf("    %-14s target CPU <= %.1f%%: %s; wake-ups <= %.1f a second: %s\n", "", kWaitingPercent,
                    verdict(cpuMet), kWakeupsPerSecond, verdict(wakeupsMet));
        if (p.threadsEnded + waiting.server.threadsEnded > 0)
          std::printf("    %-14s (+: threads ended meanwhile, %d of the run, %d of the server; their last wake-ups"
                      " are not counted)\n",
                      "", p.threadsEnded, waiting.server.threadsEnded);
      }
    }
  }
  std::printf("\n%s\n", window ? (allMet ? "all targets met" : "some targets MISSED")
                               : "window targets not measured");
  return allMet ? 0 : 1;
}

int main(int argc, char** argv) {
  // Each line goes out as it is printed: a display lost inside a window
  // tour ends this process at once, and what was measured by then stays.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  try {
    return bench(argc, argv);
  } catch (const BenchEnd& end) {
    std::printf("\nbenchmark ended: %s; the window parts cannot go on\n", end.why.c_str());
    return 3;
  }
}
