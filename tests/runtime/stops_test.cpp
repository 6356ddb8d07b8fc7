// A run ended by a signal, as its caller sees it: it dies by the signal,
// says nothing, and leaves its outputs as they were before the run, with
// no file of its own behind; at a terminal's Ctrl-C, when its window's
// display goes away, and while its window waits for a key.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/exit_status.h"
#include "tools/virtual_display.h"
#include "tests/harness.h"
// Last: the X headers define macros (None, Bool) that clash with the others.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// The top-level windows of the display.
std::vector<::Window> windowsOf(::Display* dpy) {
  ::Window root = DefaultRootWindow(dpy), parent, *children = nullptr;
  unsigned n = 0;
  XQueryTree(dpy, root, &root, &parent, &children, &n);
  std::vector<::Window> out(children, children + n);
  if (children) XFree(children);
  return out;
}

using namespace run_harness;

// Each signal that ends a run does so at once, wherever the run is: the
// outputs not yet in place are as they were, the shots already named
// stay. A signal ignored when the run started stays ignored; one held
// then is taken all the same.
TEST(Endings, SignalsEndTheRunAsTheCallerExpects) {
  struct Case {
    const char* name;
    std::vector<int> sent;
    int ending;
    std::vector<int> ignored = {};
    std::vector<int> blocked = {};
  };
  const Case cases[] = {
      {"hang-up", {SIGHUP}, -SIGHUP},
      {"Ctrl-C", {SIGINT}, -SIGINT},
      {"stop", {SIGTERM}, -SIGTERM},
      {"quit", {SIGQUIT}, -SIGQUIT},
      {"an alarm", {SIGALRM}, -SIGALRM},
      {"out of CPU time", {SIGXCPU}, -SIGXCPU},
      {"kill", {SIGKILL}, -SIGKILL},
      {"stops held at start", {SIGTERM}, -SIGTERM, {}, {SIGTERM, SIGINT, SIGHUP}},
      // nohup, a background job of a script: the run goes on to its end.
      {"stops and an alarm ignored at start", {SIGINT, SIGHUP, SIGALRM}, 0, {SIGINT, SIGHUP, SIGALRM}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder f("signal");
    fs::path err = f.dir / "err", trace = f.dir / "t.jsonl", png = f.dir / "p.png", shots = f.dir / "shots";
    put(png, "before");
    bool ends = c.ending != 0;
    Spawn spawn({"kelvaro", "--headless", "--size", "640x360", "--keys", longScript(ends ? 5000 : 60), "--trace",
                 trace.string(), "--png", png.string(), "--shots", shots.string()},
                {kNoLeaks}, err);
    spawn.ignored = c.ignored;
    spawn.blocked = c.blocked;
    pid_t pid = start(spawn);
    ASSERT_GT(pid, 0);
    // Under way: its third shot is in place.
    ASSERT_TRUE(until([&] { return fs::exists(shots / "shot-0003.png"); }, pid));
    // A headless run is one thread.
    auto tasks = fs::directory_iterator("/proc/" + std::to_string(pid) + "/task");
    EXPECT_EQ(std::distance(tasks, fs::directory_iterator()), 1);
    for (int sig : c.sent) kill(pid, sig);
    EXPECT_EQ(ending(pid), c.ending);
    EXPECT_EQ(linesOf(slurp(err)), std::vector<std::string>{});
    if (ends) {
      EXPECT_EQ(slurp(png), "before");
      EXPECT_FALSE(fs::exists(trace));
    } else {
      expectWholePng(png);
      expectWholeTrace(trace);
    }
    expectOnlyWholeOutputs(f);
  }
}

// A run stopped while it waits for a FIFO's reader never began: it takes
// back the --shots folders it made, as a refusal does, and the other
// output's temporary file.
TEST(Endings, ASignalWhileAFifoWaitsForItsReaderTakesBackTheFoldersMade) {
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sigabbrev_np(sig));
    Folder f("fifo_wait");
    fs::path fifo = f.dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Spawn s({"kelvaro", "--headless", "--keys", "1", "--shots", (f.dir / "new" / "a").string(), "--trace",
             fifo.string(), "--png", (f.dir / "new" / "a" / "p.png").string()},
            {kNoLeaks}, f.dir.string() + ".err");
    pid_t pid = start(s);
    // The folders are made, and the run waits for the reader it never gets.
    ASSERT_TRUE(until([&] { return fs::exists(f.dir / "new" / "a") && catches(pid, sig); }, pid));
    kill(pid, sig);
    EXPECT_EQ(ending(pid), -sig);
    EXPECT_EQ(linesOf(slurp(s.err)), std::vector<std::string>{});
    fs::remove(s.err);
    EXPECT_EQ(f.entries(), std::set<std::string>{"fifo"});
  }
}

// A signal that comes the moment a temporary file has its name, sent then
// by a preloaded library, finds the name known and takes the file away:
// a file unnamed until it is whole, and one written under a temporary
// name from the start where the file system makes no unnamed files.
TEST(Endings, NoSignalLeavesATemporaryFileJustMade) {
  for (bool unnamed : {true, false}) {
    for (int sig : {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGALRM, SIGXCPU}) {
      SCOPED_TRACE(std::string(sigabbrev_np(sig)) + (unnamed ? ", unnamed" : ", under a temporary name"));
      Folder f("temporary_signal");
      fs::path png = f.dir / "p.png", trace = f.dir / "t.jsonl";
      put(png, "before");
      std::string preload = SIGNAL_AFTER_TEMPORARY;
      if (!unnamed) preload += std::string(":") + NO_UNNAMED_FILES;
      fs::path err = f.dir.parent_path() / ("temporary_signal_err_" + std::to_string(getpid()));
      Outcome o = run({{"kelvaro", "--headless", "--keys", "1 Enter", "--png", png.string(), "--trace", trace.string()},
                       {kNoLeaks + ":verify_asan_link_order=0", "LD_PRELOAD=" + preload,
                        "LESSON_SIGNAL=" + std::to_string(sig)},
                       err});
      fs::remove(err);
      EXPECT_EQ(o.ending, -sig);
      EXPECT_EQ(o.says, std::vector<std::string>{});
      EXPECT_EQ(slurp(png), "before");
      EXPECT_EQ(f.entries(), std::set<std::string>{"p.png"});
    }
  }
}

// Ctrl-C at a terminal reaches the whole job: the shell running a loop of
// runs stops, as the run died of the signal.
TEST(Endings, CtrlCStopsTheShellLoopAroundARun) {
  Folder f("loop");
  put(f.dir / "keys", longScript());
  std::string loop = "for i in 1 2 3; do " + std::string(LESSON_BIN_DIR) +
                     "/kelvaro --headless --keys \"$(cat keys)\" --png o$i.png; echo \"run $i $?\"; done";
  Spawn job({"/bin/bash", "-c", loop}, {kNoLeaks}, f.dir / "err");
  job.out = f.dir / "out";
  job.cwd = f.dir;
  job.ownGroup = true;
  pid_t shell = start(job);
  ASSERT_GT(shell, 0);
  ASSERT_TRUE(until(
      [&] {
        auto runs = processesNamed("kelvaro", shell, 0);
        return !runs.empty() && catches(runs[0], SIGINT);
      },
      shell));
  kill(-shell, SIGINT);
  EXPECT_EQ(ending(shell), -SIGINT) << "the loop went on";
  EXPECT_EQ(slurp(f.dir / "out"), "");
  EXPECT_EQ(linesOf(slurp(f.dir / "err")), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(f.dir / "o1.png"));
  EXPECT_FALSE(fs::exists(f.dir / "o2.png"));
  expectOnlyWholeOutputs(f);
}

// Destroys every top-level window of the display, as another client can.
void destroyWindows(const std::string& display) {
  ::Display* dpy = XOpenDisplay(display.c_str());
  ASSERT_NE(dpy, nullptr);
  for (::Window w : windowsOf(dpy)) XDestroyWindow(dpy, w);
  XSync(dpy, False);
  XCloseDisplay(dpy);
}

// A window run whose display goes away writes its outputs, and then says
// in one line what happened and what the outputs hold, after any line of
// an output that failed. A signal ends a window run at once, also one
// whose display server is frozen or gone with the signal, as at a logout.
TEST(Endings, AWindowRunThatLosesItsDisplayWritesItsOutputs) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
  enum How { kEndServer, kDestroyWindow, kSignal, kSignalWithServer, kSignalWithServerFrozen };
  struct Case {
    const char* name;
    How how;
    int signal;
    std::string png;  // "" for a file of the test's own
    int ending;
    std::vector<std::string> says;  // each the start of a line
    bool errClosed = false;         // the run starts without a standard error
    bool noDevNull = false;         // nor a /dev/null to hold its number with
    // The file system makes no unnamed files, and the page cannot be made
    // for want of memory (the shots can).
    bool pageUnmade = false;
  };
  const std::string hold = "; the outputs hold the run as it stood";
  const Case cases[] = {
      {"the display server ends", kEndServer, 0, "", rt::kDisplayLost, {"the display was lost ("}},
      {"another program destroys the window", kDestroyWindow, 0, "", rt::kDisplayLost,
       {"the window was closed by another program" + hold}},
      {"the display server ends, and an output fails", kEndServer, 0, "/dev/full", rt::kOutputFailed,
       {"--png: cannot write /dev/full: No space left on device", "the display was lost ("}},
      // Its temporary name goes with it.
      {"the display server ends, and a page under a temporary name cannot be made", kEndServer, 0, "",
       rt::kOutputFailed, {"--png: cannot write ", "the display was lost ("}, false, false, true},
      {"hang-up", kSignal, SIGHUP, "", -SIGHUP, {}},
      {"stop", kSignal, SIGTERM, "", -SIGTERM, {}},
      {"a stop as the display server ends", kSignalWithServer, SIGTERM, "", -SIGTERM, {}},
      {"a stop with the display server frozen", kSignalWithServerFrozen, SIGTERM, "", -SIGTERM, {}},
      // The display's connection may take the number of the standard
      // error: no descriptor of the run's own does.
      {"stop with the standard error closed", kSignal, SIGTERM, "/dev/full", -SIGTERM, {}, true},
      {"stop with the standard error closed and no /dev/null", kSignal, SIGTERM, "", -SIGTERM, {}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualDisplay display(1500, 800);
    ASSERT_TRUE(display.ok());
    Folder f("window_end");
    fs::path err = f.dir / "err", trace = f.dir / "t.jsonl", png = f.dir / "p.png", shots = f.dir / "shots";
    Spawn s({"kelvaro", "--keys", "1 Enter", "--trace", trace.string(), "--png", c.png.empty() ? png.string() : c.png,
             "--shots", shots.string()},
            {"DISPLAY=" + display.name(), kNoLeaks}, err);
    if (c.errClosed) s.closed = {2};
    if (c.noDevNull) {
      if (LESSON_SANITIZED || std::system("unshare -rm /bin/sh -c 'mount -t tmpfs none /dev' >/dev/null 2>&1") != 0) {
        std::printf("[ skipped  ] %s: cannot mount over /dev here\n", c.name);
        continue;
      }
      s.args[0] = std::string(LESSON_BIN_DIR) + "/kelvaro";
      s.args.insert(s.args.begin(), {"/usr/bin/unshare", "-rm", "/bin/sh", "-c",
                                     "mount -t tmpfs none /dev && exec \"$0\" \"$@\""});
    }
    if (c.pageUnmade)
      s.env = {"DISPLAY=" + display.name(), kNoLeaks + ":verify_asan_link_order=0",
               "LD_PRELOAD=" + std::string(FAILING_COMPRESSOR) + ":" + NO_UNNAMED_FILES, "LESSON_COMPRESSOR_WORKS=2"};
    pid_t pid = start(s);
    ASSERT_GT(pid, 0);
    // Both keys taken: the window is up.
    ASSERT_TRUE(until([&] { return fs::exists(shots / "shot-0002.png"); }, pid));
    if (c.errClosed) {
      // The number is held for the standard error by a descriptor that
      // writes nowhere (/dev/null, or where there is none the root folder,
      // opened only to hold it).
      char target[256] = {};
      ASSERT_GT(readlink(("/proc/" + std::to_string(pid) + "/fd/2").c_str(), target, sizeof target - 1), 0);
      EXPECT_EQ(std::string(target), c.noDevNull ? "/" : "/dev/null");
    }
    if (c.how == kEndServer) {
      kill(display.pid(), SIGKILL);
    } else if (c.how == kDestroyWindow) {
      destroyWindows(display.name());
    } else if (c.how == kSignal) {
      kill(pid, c.signal);
    } else if (c.how == kSignalWithServerFrozen) {
      stopNow(display.pid());
      kill(pid, c.signal);
    } else {
      // Both come while the run cannot act, and it finds both when it can.
      stopNow(pid);
      kill(pid, c.signal);
      kill(display.pid(), SIGKILL);
      waitpid(display.pid(), nullptr, 0);
      kill(pid, SIGCONT);
    }
    EXPECT_EQ(ending(pid), c.ending);
    if (c.how == kSignalWithServerFrozen) kill(display.pid(), SIGCONT);
    std::vector<std::string> said = c.errClosed ? std::vector<std::string>{} : linesOf(slurp(err));
    ASSERT_EQ(said.size(), c.says.size());
    for (size_t i = 0; i < said.size(); ++i) EXPECT_EQ(said[i].rfind(c.says[i], 0), 0u) << said[i];
    if (c.ending == rt::kOutputFailed) {
      EXPECT_NE(said.back().find("; the other outputs hold the run as it stood"), std::string::npos) << said.back();
    } else if (c.how == kEndServer) {
      EXPECT_NE(said.back().find(hold), std::string::npos) << said.back();
    }
    if (c.signal == 0) {
      expectWholeTrace(trace);
      EXPECT_NE(slurp(trace).find("{\"op\":\"KEY\",\"code\":13}"), std::string::npos)
          << "the trace holds the keys taken";
      if (c.png.empty() && !c.pageUnmade) expectWholePng(png);
    } else {
      EXPECT_FALSE(fs::exists(trace));
    }
    if (c.pageUnmade || c.signal != 0) {
      EXPECT_FALSE(fs::exists(png));
    }
    expectWholePng(shots / "shot-0002.png");
    expectOnlyWholeOutputs(f);
  }
}

// A window run waiting for a key sleeps in its wait, and takes the keys
// typed into it, the second while it draws the first; a stop that comes
// while it sleeps ends it by the signal, without a word. (How soon each is
// taken is the benchmark's figure.)
TEST(Endings, AWindowWaitingForAKeyTakesAKeyOrAStopAtOnce) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
  VirtualDisplay display(1500, 800);
  ASSERT_TRUE(display.ok());
  Folder f("key_wait");
  fs::path shots = f.dir / "shots", err = f.dir / "err";
  pid_t pid = start({{"kelvaro", "--keys", "1 Enter", "--shots", shots.string()},
                     {"DISPLAY=" + display.name(), kNoLeaks},
                     err});
  // Both keys taken: the window waits for the next.
  ASSERT_TRUE(until([&] { return fs::exists(shots / "shot-0002.png"); }, pid));
  ::Display* dpy = XOpenDisplay(display.name().c_str());
  ASSERT_NE(dpy, nullptr);
  std::vector<::Window> windows = windowsOf(dpy);
  ASSERT_EQ(windows.size(), 1u);
  XSetInputFocus(dpy, windows[0], RevertToParent, CurrentTime);
  XSync(dpy, False);
  ASSERT_TRUE(until([&] { return asleep(pid); }, pid));
  KeyCode space = XKeysymToKeycode(dpy, XK_space);
  for (int key = 0; key < 2; ++key) {
    XTestFakeKeyEvent(dpy, space, True, CurrentTime);
    XTestFakeKeyEvent(dpy, space, False, CurrentTime);
  }
  XSync(dpy, False);
  ASSERT_TRUE(until([&] { return fs::exists(shots / "shot-0004.png"); }, pid));
  XCloseDisplay(dpy);
  expectWholePng(shots / "shot-0003.png");
  // The stop comes while the run sleeps in its wait.
  ASSERT_TRUE(until([&] { return asleep(pid); }, pid));
  kill(pid, SIGTERM);
  EXPECT_EQ(ending(pid), -SIGTERM);
  EXPECT_EQ(slurp(err), "");
  EXPECT_FALSE(fs::exists(shots / "shot-0005.png"));
  expectOnlyWholeOutputs(f);
}

}  // namespace
