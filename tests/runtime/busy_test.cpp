// A stopped run on a busy machine: sharing one CPU with its display server
// and with busy processes of higher priority, a run stopped while it makes
// its window waits seconds for a CPU, and so does the server it waits on.
// That waiting is not the run's: it still writes its outputs. A server
// that never stops working, or waiting for a CPU, holds a stopped run no
// longer than the ceiling.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stddef.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "tests/runtime/run_harness.h"
#include "tools/virtual_display.h"

namespace {

using namespace run_harness;

// Busy processes on `cpu`, at this process's priority; ended with the
// object.
struct BusyLoops {
  BusyLoops(int count, int cpu) {
    for (int i = 0; i < count; ++i) {
      pid_t pid = fork();
      if (pid == 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        sched_setaffinity(0, sizeof one, &one);
        for (;;) asm volatile("");
      }
      if (pid > 0) loops.push_back(pid);
    }
  }
  ~BusyLoops() {
    for (pid_t pid : loops) kill(pid, SIGKILL);
    for (pid_t pid : loops) waitpid(pid, nullptr, 0);
  }
  std::vector<pid_t> loops;
};

// Two of the CPUs this test may use: one for the display server and the
// busy loops, one for the run (the same one where there is only one).
std::pair<int, int> twoCpus() {
  cpu_set_t mine;
  sched_getaffinity(0, sizeof mine, &mine);
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &mine)) cpus.push_back(cpu);
  return {cpus.front(), cpus.back()};
}

void pinIdle(pid_t pid, int cpu) {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  ASSERT_EQ(sched_setaffinity(pid, sizeof one, &one), 0);
  sched_param none{};
  ASSERT_EQ(sched_setscheduler(pid, SCHED_IDLE, &none), 0);
}

// The display server waits for a CPU by the test's choice: for 2.5 s
// after the stop, busy loops on its CPU leave it none (it runs only when
// nothing else would, and eight loops leave it not a slice in seconds),
// whatever else the machine does; then it has the CPU again. A run
// stopped while it makes its window waits on the server all that while,
// and keeps its outputs.
TEST(Endings, AStopWithAStarvedDisplayServerKeepsTheOutputs) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
  auto [serverCpu, runCpu] = twoCpus();
  VirtualDisplay display(1500, 800);
  ASSERT_TRUE(display.ok());
  pinIdle(display.pid(), serverCpu);
  Folder f("starved");
  fs::path trace = f.dir / "t.jsonl", png = f.dir / "p.png";
  pid_t pid;
  {
    BusyLoops busy(8, serverCpu);
    pid = start({{"/usr/bin/taskset", "-c", std::to_string(runCpu), std::string(LESSON_BIN_DIR) + "/kelvaro",
                  "--keys", "1 Enter", "--trace", trace.string(), "--png", png.string()},
                 {"DISPLAY=" + display.name(), kNoLeaks},
                 f.dir / "err"});
    ASSERT_TRUE(until([&] { return catches(pid, SIGTERM); }, pid));
    kill(pid, SIGTERM);
    std::this_thread::sleep_for(2500ms);
  }
  sched_param none{};
  ASSERT_EQ(sched_setscheduler(display.pid(), SCHED_OTHER, &none), 0);
  EXPECT_EQ(ending(pid), -SIGTERM);
  EXPECT_EQ(linesOf(slurp(f.dir / "err")),
            std::vector<std::string>{"stopped by SIGTERM; the outputs hold the run as it stood"});
  expectWholeTrace(trace);
  expectWholePng(png);
}

// The run's main thread waits for a CPU by the test's choice: stopped at
// its own work (writing its trace to its standard output, a file, where
// a preloaded library holds it on the CPU until told to go on), for 2.5 s
// busy loops on its CPU leave it none, while its watchdog runs elsewhere.
// What the watchdog reads of it then holds that wait, which the kernel
// adds up only when the wait ends: the run is not ended for it, and keeps
// its outputs.
TEST(Endings, AStopWhileTheRunWaitsForACpuKeepsTheOutputs) {
  auto [mainCpu, otherCpu] = twoCpus();
  if (mainCpu == otherCpu) GTEST_SKIP() << "one CPU only";
  Folder f("run_starved");
  fs::path writing = f.dir.parent_path() / (f.dir.filename().string() + "_writing"), png = f.dir / "p.png";
  Spawn s({"kelvaro", "--headless", "--keys", longScript(), "--trace", "/dev/stdout", "--png", png.string()},
          {kNoLeaks + ":verify_asan_link_order=0", "LD_PRELOAD=" + std::string(SIGNAL_AT), "LESSON_SIGNAL_AT=spin",
           "LESSON_SPIN_MARK=" + writing.string()},
          f.dir / "err");
  s.out = f.dir / "trace";
  pid_t pid = start(s);
  ASSERT_TRUE(until([&] { return fs::exists(writing) && threadNamed(pid, "watchdog") > 0; }, pid));
  cpu_set_t other;
  CPU_ZERO(&other);
  CPU_SET(otherCpu, &other);
  ASSERT_EQ(sched_setaffinity(threadNamed(pid, "watchdog"), sizeof other, &other), 0);
  kill(pid, SIGTERM);
  ASSERT_TRUE(until([&] { return !untaken(pid, SIGTERM); }, pid));
  {
    BusyLoops busy(8, mainCpu);
    pinIdle(pid, mainCpu);
    std::this_thread::sleep_for(2500ms);
  }
  sched_param none{};
  ASSERT_EQ(sched_setscheduler(pid, SCHED_OTHER, &none), 0);
  put(writing.string() + "-go-on", "");
  EXPECT_EQ(ending(pid), -SIGTERM);
  fs::remove(writing);
  fs::remove(writing.string() + "-go-on");
  EXPECT_EQ(linesOf(slurp(f.dir / "err")),
            std::vector<std::string>{"stopped by SIGTERM; the outputs hold the run as it stood"});
  expectWholeTrace(f.dir / "trace");
  expectWholePng(png);
}

// A display server that never answers and never stops working, on a CPU
// it waits for (here a socket under a display's name, whose process only
// spins): every count says the run waits on a server that waits for a
// CPU, and the ceiling ends it.
TEST(Endings, NoStopOutlivesTheCeiling) {
  auto [serverCpu, runCpu] = twoCpus();
  // A display number of its own, with the socket the X library tries
  // first, made and listened on by the process that spins, so that the run
  // finds that process as its server.
  int ready[2];
  ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
  pid_t server = fork();
  if (server == 0) {
    int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    for (int n = 900; n < 1000; ++n) {
      std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
      sockaddr_un at{};
      at.sun_family = AF_UNIX;
      std::memcpy(at.sun_path + 1, path.data(), path.size());
      auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
      if (bind(listening, reinterpret_cast<sockaddr*>(&at), size) == 0 && listen(listening, 8) == 0) {
        if (write(ready[1], &n, sizeof n) != sizeof n) _exit(1);
        for (;;) asm volatile("");
      }
    }
    _exit(1);
  }
  close(ready[1]);
  struct Ended {
    pid_t pid;
    ~Ended() {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } ended{server};
  int n = 0;
  ASSERT_EQ(read(ready[0], &n, sizeof n), static_cast<ssize_t>(sizeof n));
  close(ready[0]);
  std::string number = std::to_string(n);
  pinIdle(server, serverCpu);
  BusyLoops busy(2, serverCpu);
  Folder f("ceiling");
  fs::path trace = f.dir / "t.jsonl", png = f.dir / "p.png";
  put(png, "before");
  pid_t pid = start({{"/usr/bin/taskset", "-c", std::to_string(runCpu), std::string(LESSON_BIN_DIR) + "/kelvaro",
                      "--trace", trace.string(), "--png", png.string()},
                     {"DISPLAY=:" + number, kNoLeaks},
                     f.dir / "err"});
  ASSERT_TRUE(until([&] { return catches(pid, SIGTERM); }, pid));
  auto stopped = Clock::now();
  kill(pid, SIGTERM);
  EXPECT_EQ(ending(pid), -SIGTERM);
  auto took = Clock::now() - stopped;
  EXPECT_GE(took, std::chrono::milliseconds(rt::kCeilingMs));
  EXPECT_LT(took, std::chrono::milliseconds(rt::kCeilingMs) + 5s);
  EXPECT_EQ(linesOf(slurp(f.dir / "err")),
            std::vector<std::string>{"stopped by SIGTERM; not ended within its ceiling of 30000 ms, so ended at once; "
                                     "left as they were before the run: --trace, --png"});
  EXPECT_EQ(slurp(png), "before");
  expectOnlyWholeOutputs(f);
}

TEST(Endings, AStopOnABusyCpuKeepsTheOutputs) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
  if (access("/usr/bin/taskset", X_OK) != 0 || access("/usr/bin/nice", X_OK) != 0)
    GTEST_SKIP() << "no taskset or nice here";
  // One CPU of those this test may use.
  cpu_set_t mine;
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  int cpu = 0;
  while (!CPU_ISSET(cpu, &mine)) ++cpu;
  VirtualDisplay display(1500, 800);
  ASSERT_TRUE(display.ok());
  // The server and the run below the busy loops' priority, all on that CPU.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  ASSERT_EQ(sched_setaffinity(display.pid(), sizeof one, &one), 0);
  ASSERT_EQ(setpriority(PRIO_PROCESS, display.pid(), getpriority(PRIO_PROCESS, 0) + 8), 0);
  BusyLoops busy(12, cpu);
  Folder f("busy");
  fs::path trace = f.dir / "t.jsonl", png = f.dir / "p.png";
  pid_t pid = start({{"/usr/bin/nice", "-n", "8", "/usr/bin/taskset", "-c", std::to_string(cpu),
                      std::string(LESSON_BIN_DIR) + "/kelvaro", "--keys", "1 Enter", "--trace", trace.string(), "--png",
                      png.string()},
                     {"DISPLAY=" + display.name(), kNoLeaks},
                     f.dir / "err"});
  // Stopped as soon as it takes a stop: while it makes its window, which
  // takes seconds here.
  ASSERT_TRUE(until([&] { return catches(pid, SIGTERM); }, pid));
  kill(pid, SIGTERM);
  EXPECT_EQ(ending(pid), -SIGTERM);
  EXPECT_EQ(linesOf(slurp(f.dir / "err")),
            std::vector<std::string>{"stopped by SIGTERM; the outputs hold the run as it stood"});
  expectWholeTrace(trace);
  expectWholePng(png);
  expectOnlyWholeOutputs(f);
}

}  // namespace
