// The two places a page is shown and keys come from: a real window, or a
// headless run fed by a key script.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/drawing.h"
#include "runtime/keys.h"

typedef struct _cairo_surface cairo_surface_t;

namespace rt {

// What a window has shown so far: the presents that sent pixels to the
// screen, the pixels they sent, the pixels that differed from what the
// screen showed, and the CPU time spent presenting.
struct PresentStats {
  long long presents = 0;
  long long pixelsSent = 0;
  long long pixelsChanged = 0;
  double cpuSeconds = 0;
};

// Where keys come from and where the page is shown.
class Display {
 public:
  explicit Display(std::vector<int> keys) : queue_(keys.begin(), keys.end()) {}
  virtual ~Display() = default;
  // Pending key, or -1 when none waits. Throws ProgramEnd when the window
  // was closed or a key script is spent.
  virtual int poll() = 0;
  // Nothing waits: sleep on the event queue until an event comes or a
  // little while has passed.
  virtual void idle() {}
  // Drawing touched `touched` of the page since the last present (and
  // nothing outside it); show what changed.
  virtual void present(cairo_surface_t* page, const Rect& touched) {}
  // Called from a poll or a wait when the window's drawing area has a new
  // size: the page is made again at that size and presented.
  void onResize(std::function<void(int width, int height)> handler) { resized_ = std::move(handler); }
  // The error screen: keep showing the page until the window is closed.
  virtual void holdUntilClosed() {}
  virtual void setTitle(const std::string&) {}
  virtual PresentStats stats() const { return {}; }
  void push(const std::vector<int>& keys) { queue_.insert(queue_.end(), keys.begin(), keys.end()); }
  void pushClose() { queue_.push_back(kCloseEvent); }

 protected:
  std::deque<int> queue_;
  std::function<void(int width, int height)> resized_;
};

std::unique_ptr<Display> makeHeadlessDisplay(std::vector<int> keys);
// Opens the maximised window; width and height return its client area
// (or are the size to use when sizeGiven).
std::unique_ptr<Display> makeWindowDisplay(std::vector<int> keys, bool sizeGiven, int& width,
                                           int& height);
// A message a teacher sees even without a terminal: a dialog box when a
// display is there, and always a line on stderr.
void showStartupError(const std::string& message, bool headless);
// Called when the window's display goes away under a run (the display
// server ended, another program destroyed the window), with the start of
// the line that will say so ("the display was lost (...)"); it must not
// return. Without one, the run says so and ends with its own status.
void onDisplayLost(std::function<void(const std::string& what)> handler);

}  // namespace rt
