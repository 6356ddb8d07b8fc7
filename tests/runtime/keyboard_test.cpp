// Keys typed on a window's keyboard, through the display server's test
// extension on a virtual display: which key each press queues.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/drawing.h"
#include "runtime/keys.h"
#include "runtime/options.h"
#include "runtime/runtime.h"
#include "tools/virtual_display.h"

// Last: the X headers define macros (None, Bool) that clash with the others.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// The one top-level window the display shows, or 0.
::Window shownWindow(::Display* dpy) {
  ::Window root = DefaultRootWindow(dpy), parent, *children = nullptr, found = 0;
  unsigned n = 0;
  XQueryTree(dpy, root, &root, &parent, &children, &n);
  for (unsigned i = 0; i < n && !found; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable) found = children[i];
  }
  if (children) XFree(children);
  return found;
}

// Each press is a key pressed and let go, named by what the server's map
// gives its key first (the keypad's 8 is KP_Up); the keys it queues.
struct Press {
  KeySym key;
  std::vector<int> queued;
};

TEST(Keyboard, GoOnKeysKeypadAndModifiersAsTyped) {
  VirtualDisplay display(1500, 800);
  if (!display.ok()) GTEST_SKIP() << "no virtual display (Xvfb) could be started";
  setenv("DISPLAY", display.name().c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");

  ::Display* dpy = XOpenDisplay(display.name().c_str());
  ASSERT_NE(dpy, nullptr);
  // NumLock off, as a keyboard may start; the window learns the state when
  // it gets the focus.
  unsigned numLock = XkbKeysymToModifiers(dpy, XK_Num_Lock);
  ASSERT_NE(numLock, 0u);
  XkbLockModifiers(dpy, XkbUseCoreKbd, numLock, 0);
  XSync(dpy, False);

  const std::vector<Press> presses = {
      {XK_Next, {rt::kGoOn}},
      {XK_Prior, {rt::kGoOn}},
      {XK_F5, {rt::kGoOn}},
      {XK_F1, {rt::kGoOn}},
      {XK_F12, {rt::kGoOn}},
      {XK_Tab, {rt::kGoOn}},
      {XK_Home, {rt::kGoOn}},
      {XK_End, {rt::kGoOn}},
      {XK_Insert, {rt::kGoOn}},
      {XK_Delete, {rt::kClear}},
      {XK_Shift_L, {}},
      {XK_Control_L, {}},
      {XK_Alt_L, {}},
      {XK_Super_L, {}},
      {XK_Caps_Lock, {}},
      {XK_Caps_Lock, {}},
      // The keypad with NumLock off: its arrows, the keys printed beside
      // them, Del; Enter and the operators whatever NumLock is.
      {XK_KP_Up, {rt::kUp}},
      {XK_KP_Down, {rt::kDown}},
      {XK_KP_Left, {rt::kLeft}},
      {XK_KP_Right, {rt::kRight}},
      {XK_KP_Begin, {rt::kGoOn}},
      {XK_KP_Home, {rt::kGoOn}},
      {XK_KP_End, {rt::kGoOn}},
      {XK_KP_Prior, {rt::kGoOn}},
      {XK_KP_Next, {rt::kGoOn}},
      {XK_KP_Insert, {rt::kGoOn}},
      {XK_KP_Delete, {rt::kClear}},
      {XK_KP_Enter, {rt::kEnter}},
      {XK_KP_Subtract, {'-'}},
      // With NumLock on, the same keys type digits and a point, once each.
      {XK_Num_Lock, {}},
      {XK_KP_Up, {'8'}},
      {XK_KP_Left, {'4'}},
      {XK_KP_Begin, {'5'}},
      {XK_KP_Insert, {'0'}},
      {XK_KP_Delete, {'.'}},
      {XK_KP_Enter, {rt::kEnter}},
      {XK_Num_Lock, {}},
      {XK_KP_Right, {rt::kRight}},
      // The last: the test reads keys until it comes.
      {XK_z, {'z'}},
  };
  std::vector<int> want;
  for (const Press& p : presses) want.insert(want.end(), p.queued.begin(), p.queued.end());

  {
    rt::Options o;
    o.width = rt::kLayoutWidth, o.height = rt::kLayoutHeight, o.sizeGiven = true;
    rt::Runtime r(o);
    bool typed = false;
    r.setKeyWaitHook([&] {
      if (typed) return;
      typed = true;
      ::Window w = shownWindow(dpy);
      ASSERT_NE(w, 0u) << "no window shown";
      XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
      for (const Press& p : presses) {
        KeyCode code = XKeysymToKeycode(dpy, p.key);
        ASSERT_NE(code, 0) << "no key for " << XKeysymToString(p.key);
        XTestFakeKeyEvent(dpy, code, True, CurrentTime);
        XTestFakeKeyEvent(dpy, code, False, CurrentTime);
      }
      XSync(dpy, False);
    });
    std::vector<int> got;
    while (got.empty() || got.back() != 'z') {
      std::string k = r.INKEY();
      if (!k.empty()) got.push_back(static_cast<unsigned char>(k[0]));
      if (HasFatalFailure()) break;
    }
    EXPECT_EQ(got, want);
  }
  XCloseDisplay(dpy);
}

}  // namespace
