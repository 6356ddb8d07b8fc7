// The window on a virtual display: what it shows, what a wait costs, and
// the refusal to start without a display.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "framework/framework.h"
#include "lessons/triangles/lessons.h"
#include "runtime/display.h"
#include "runtime/options.h"
#include "runtime/runtime.h"
#include "tests/harness.h"
#include "tools/virtual_display.h"

// Last: the X headers define macros (None, Bool) that clash with the others.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {


// How often this thread has given up the CPU of its own accord: slept in
// a call.
long voluntarySwitches() {
  rusage ru{};
  getrusage(RUSAGE_THREAD, &ru);
  return ru.ru_nvcsw;
}

// The layout area of the one top-level window, as the display server
// shows it, in 0xRRGGBB.
std::vector<uint32_t> windowPixels(int w, int h) {
  std::vector<uint32_t> out;
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return out;
  ::Window root = DefaultRootWindow(dpy), parent, *children = nullptr;
  unsigned n = 0;
  XQueryTree(dpy, root, &root, &parent, &children, &n);
  for (unsigned i = 0; i < n && out.empty(); ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable || a.width < w) continue;
    XImage* image = XGetImage(dpy, children[i], 0, 0, w, h, AllPlanes, ZPixmap);
    if (!image) continue;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) out.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xffffff);
    XDestroyImage(image);
  }
  if (children) XFree(children);
  XCloseDisplay(dpy);
  return out;
}

// Resizes the one top-level window, as a window manager or a person would.
bool resizeWindow(int w, int h) {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return false;
  ::Window root = DefaultRootWindow(dpy), parent, *children = nullptr;
  unsigned n = 0;
  bool done = false;
  XQueryTree(dpy, root, &root, &parent, &children, &n);
  for (unsigned i = 0; i < n && !done; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable) continue;
    // At the top-left, so that all of it is on the screen to be read back.
    XMoveResizeWindow(dpy, children[i], 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
    done = true;
  }
  XSync(dpy, False);
  if (children) XFree(children);
  XCloseDisplay(dpy);
  return done;
}

// What a headless run of `script` fitted to w x h draws, device pixel by
// device pixel.
std::vector<signed char> fittedHeadlessPage(const std::string& script, int w, int h) {
  rt::Options o;
  o.headless = true, o.fitted = true, o.sizeGiven = true, o.seed = 5;
  o.width = w, o.height = h, o.keys = rt::parseKeys(script);
  rt::Runtime headless(o);
  EXPECT_EQ(TriangleLessons(headless).Run(), 0);
  return headless.devicePixels();
}

// Where the window shows other than the page: "" when nowhere.
std::string firstDifference(const std::vector<uint32_t>& shown, const std::vector<signed char>& page, int w, int h,
                            const rt::Runtime& r) {
  if (shown.size() != static_cast<size_t>(w) * h || page.size() != shown.size()) return "no window of that size";
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      size_t i = static_cast<size_t>(y) * w + x;
      if (page[i] < 0 || shown[i] != r.rgb(page[i])) return std::to_string(x) + "," + std::to_string(y);
    }
  return "";
}

class WindowOnDisplay : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    display_ = new VirtualDisplay(1920, 1080);
    if (!display_->ok()) return;
    setenv("DISPLAY", display_->name().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
  }
  static void TearDownTestSuite() {
    delete display_;
    display_ = nullptr;
  }
  void SetUp() override {
    if (!display_->ok()) GTEST_SKIP() << "no virtual display (Xvfb) could be started";
  }
  static rt::Options windowOptions() {
    rt::Options o;
    o.width = 1920, o.height = 1080, o.sizeGiven = true, o.seed = 5;
    return o;
  }
  static VirtualDisplay* display_;
};

VirtualDisplay* WindowOnDisplay::display_ = nullptr;

struct Probe : Framework {
  using Framework::Framework;
};

// A prompt left waiting sleeps on the event queue: its cursor dot, erased
// and drawn again at each empty poll, changes no pixel and sends nothing,
// and each empty poll gives up the CPU rather than spinning (how little it
// uses is the benchmark's figure).
TEST_F(WindowOnDisplay, NumberPromptLeftWaitingPresentsNothingAndSleeps) {
  rt::Runtime r(windowOptions());
  Probe p(r, "Kelvaro");
  p.KAIX = 1056, p.KAIY = 648;
  p.SETFONTNAME("ゴシック");
  p.SETDRAWWIDTH(3);
  constexpr int kPolls = 40;
  int waits = 0;
  rt::PresentStats before, after;
  long sleeps = 0;
  r.setKeyWaitHook([&] {
    // The prompt's first present follows the first wait's hook.
    if (++waits == 2) {
      before = r.presentStats(), sleeps = voluntarySwitches();
    } else if (waits == 2 + kPolls) {
      after = r.presentStats(), sleeps = voluntarySwitches() - sleeps;
      r.pushKeys({'7', rt::kEnter});
    }
  });
  EXPECT_EQ(p.RunGuarded([&] { p.AskMenuNumber(); }), 0);
  ASSERT_GE(waits, 2 + kPolls);
  EXPECT_GT(before.presents, 0);
  EXPECT_EQ(after.presents, before.presents);
  EXPECT_GE(sleeps, kPolls / 2) << "a busy wait";
  EXPECT_EQ(p.AINP, 7) << "keys still come after the wait";
}

// Only the changed parts are sent, yet a window of 1024 x 768 ends up
// showing exactly the page that a headless run of the same keys fitted to
// that size writes; resized, it shows the page drawn afresh at the new
// size, whole: after a motion screen's keys, after a long session on it
// (the paper strip through 15 rounds of 36 Left and 36 Right), and after
// the main menu's prompt has blinked its cursor through a few empty polls.
TEST_F(WindowOnDisplay, ShowsTheFittedHeadlessPageAndItsRedrawingWhenResized) {
  struct Case {
    std::string script;
    int waitsBeforeResize;
  };
  std::string session = "3 Enter 1 Enter Space";
  for (int round = 0; round < 15; ++round)
    for (const char* key : {" Left", " Right"})
      for (int i = 0; i < 36; ++i) session += key;
  for (const Case& c : {Case{"3 Enter 1 Enter Space Right Right Left", 2}, Case{session, 2}, Case{"", 8}}) {
    SCOPED_TRACE("keys \"" + c.script + "\"");
    rt::Options o = windowOptions();
    o.width = 1024, o.height = 768;
    rt::Runtime r(o);
    TriangleLessons lessons(r);
    std::vector<int> keys = rt::parseKeys(c.script);
    size_t next = 0;
    int waitsAfter = 0, waitsResizing = 0;
    bool resized = false;
    std::vector<uint32_t> shown, shownResized;
    r.setKeyWaitHook([&] {
      if (next < keys.size()) {
        r.pushKeys({keys[next++]});
      } else if (!resized && ++waitsAfter == c.waitsBeforeResize) {
        // The last key's frame was presented after the wait before this one.
        shown = windowPixels(1024, 768);
        resized = resizeWindow(1600, 900);
        if (!resized) r.pushClose();
      } else if (resized && r.deviceWidth() == 1600 && r.deviceHeight() == 900) {
        // The new size was taken in a poll, and the page presented there.
        shownResized = windowPixels(1600, 900);
        r.pushClose();
      } else if (resized && ++waitsResizing > 200) {
        ADD_FAILURE() << "the window's new size never came";
        r.pushClose();
      }
    });
    EXPECT_EQ(lessons.Run(), 0);
    ASSERT_TRUE(resized) << "no window found";
    EXPECT_EQ(firstDifference(shown, fittedHeadlessPage(c.script, 1024, 768), 1024, 768, r), "");
    EXPECT_EQ(firstDifference(shownResized, fittedHeadlessPage(c.script, 1600, 900), 1600, 900, r), "");
  }
}

// The main menu in a maximised window on a small, a usual and a large
// screen: its panel, drawn at (22, 10) and 1320 x 600 in the lessons'
// coordinates with a border of the page's colour at the pen width 3,
// shows whole at the screen's scale: from (24, 12) to (1341, 609) times s.
TEST(FittedWindow, MainMenuPanelShowsWholeAtTheScreensScale) {
  struct Screen {
    int w, h;
  };
  for (Screen screen : {Screen{1024, 768}, Screen{1920, 1080}, Screen{3840, 2160}}) {
    SCOPED_TRACE(std::to_string(screen.w) + "x" + std::to_string(screen.h));
    VirtualDisplay display(screen.w, screen.h);
    if (!display.ok()) GTEST_SKIP() << "no virtual display (Xvfb) could be started";
    setenv("DISPLAY", display.name().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    rt::Options o;
    o.seed = 5;
    rt::Runtime r(o);
    TriangleLessons lessons(r);
    std::vector<uint32_t> shown;
    int waits = 0;
    r.setKeyWaitHook([&] {
      // The menu's first frame was presented after the first wait's hook.
      if (++waits == 2) {
        shown = windowPixels(screen.w, screen.h);
        r.pushClose();
      }
    });
    EXPECT_EQ(lessons.Run(), 0);
    ASSERT_EQ(shown.size(), static_cast<size_t>(screen.w) * screen.h) << "no window found";
    int x0 = screen.w, y0 = screen.h, x1 = -1, y1 = -1;
    for (int y = 0; y < screen.h; ++y)
      for (int x = 0; x < screen.w; ++x)
        if (shown[static_cast<size_t>(y) * screen.w + x] == r.rgb(10))
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    const double s = std::min(screen.w / 1342.0, screen.h / 720.0);
    EXPECT_NEAR(r.scale(), s, 1e-9);
    EXPECT_NEAR(x0, 24 * s, 2);
    EXPECT_NEAR(y0, 12 * s, 2);
    EXPECT_NEAR(x1 + 1, 1341 * s, 2);
    EXPECT_NEAR(y1 + 1, 609 * s, 2);
  }
}

TEST(NoDisplay, SaysSoInOneLineAndExits1AtOnce) {
  namespace fs = std::filesystem;
  fs::path err = fs::temp_directory_path() / ("nodisplay_" + std::to_string(getpid()) + ".err");
  // A run that hangs is killed and fails here; the bound is loose, as the
  // start alone takes most of a second on a busy machine.
  int rc = std::system(("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout -s KILL 10 " +
                        std::string(LESSON_BIN_DIR) + "/kelvaro 2>" + err.string())
                           .c_str());
  EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 1);
  std::ifstream in(err);
  std::string line, more;
  std::getline(in, line);
  EXPECT_NE(line.find("--headless"), std::string::npos) << line;
  EXPECT_FALSE(std::getline(in, more)) << "a second line: " << more;
  fs::remove(err);
}

}  // namespace
