// The platform layer the lessons draw and read keys through: one page
// surface in 16 palette colours, the drawing operations, fonts and pen,
// the key queue of a window or of a headless key script, the random
// numbers and the clock. It knows nothing of lessons.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

#include "runtime/display.h"
#include "runtime/drawing.h"
#include "runtime/kept.h"
#include "runtime/options.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_font_options cairo_font_options_t;
typedef struct _cairo_matrix cairo_matrix_t;

namespace rt {

class FontBook;
class RunOutputs;

class Runtime {
 public:
  explicit Runtime(const Options& options);
  // For tests: a headless runtime of the given size with its own key queue.
  Runtime(int width, int height, std::vector<int> keys = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // ---- drawing (each call is a step boundary of the calculation check) ----
  // form 0 segment, 1 box outline, 2 box with border `colour` filled in
  // `fill` (fill < 0: the border colour); step: (x2, y2) is an offset.
  void LINE(float x1, float y1, float x2, float y2, int colour, int form = 0, int fill = -1,
            bool step = false, std::source_location where = std::source_location::current());
  // start = end = 0: whole circle; else the arc from start to end in
  // fractions of a turn (0 right, 0.25 down, clockwise on the screen).
  // filled: disc or sector, in `fill` (fill < 0: in `colour`) with the rim
  // stroked in `colour`.
  void CIRCLE(float cx, float cy, float r, int colour, float start = 0, float end = 0,
              bool filled = false, int fill = -1,
              std::source_location where = std::source_location::current());
  // Open polyline, or a polygon filled in `fill` bordered in `colour`.
  void CONNECT(const std::vector<Point>& points, int colour, bool filled = false, int fill = -1,
               std::source_location where = std::source_location::current());
  // Text in the current font, glyph cell top-left at (x, y), magnified
  // whole times across and down.
  void SYMBOL(float x, float y, const std::string& text, float mh, float mv, int colour,
              std::source_location where = std::source_location::current());
  void CLS();

  // ---- window, font, pen ----
  void SETFONTNAME(const std::string& name) { font_.name = name; }
  void SETFONTSIZE(float size) { font_.size = size; }
  void SETFONTBOLD(int on) { font_.bold = on != 0; }
  void SETFONTITALIC(int on) { font_.italic = on != 0; }
  void SETDRAWWIDTH(float width, std::source_location where = std::source_location::current());
  float GETDRAWWIDTH() const { return penWidth_; }
  const std::string& fontName() const { return font_.name; }
  float fontSize() const { return font_.size; }
  bool fontBold() const { return font_.bold; }
  bool fontItalic() const { return font_.italic; }

  // ---- keys ----
  // "" when no key waits (after idling briefly), else one character.
  std::string INKEY(std::source_location where = std::source_location::current());
  // The error screen's endless wait: returns never; throws ProgramEnd.
  [[noreturn]] void holdUntilClosed();

  // ---- numbers and clock ----
  float RND();
  void RANDOMIZE(double seed);
  std::string TIME() const;
  // A fixed seed replaces the clock's (headless --seed).
  std::optional<uint32_t> fixedSeed() const { return seed_; }

  // ---- measuring: nothing reaches the page or the trace meanwhile ----
  void beginMeasure() { ++measuring_; }
  void endMeasure() { if (measuring_ > 0) --measuring_; }
  bool measuring() const { return measuring_ > 0; }
  // An error ends every measure in progress.
  void abortMeasure() { measuring_ = 0; }

  // ---- the page, trace and outputs ----
  // The page is drawn in device pixels at scale(): a lesson coordinate v
  // lies at v * scale() on the page. width() and height() are the page's
  // size in lesson pixels, those that lie whole on it (at scale 1, the
  // device size).
  int width() const { return scale_.lw; }
  int height() const { return scale_.lh; }
  int deviceWidth() const { return scale_.w; }
  int deviceHeight() const { return scale_.h; }
  double scale() const { return scale_.s; }
  // Palette index at the lesson pixel (x, y), read at its centre (-1
  // outside the page or not a palette colour).
  int pixel(int x, int y) const;
  // Every device pixel's palette index, row by row (-1: not a palette
  // colour).
  std::vector<signed char> devicePixels() const;
  uint32_t rgb(int colour) const;
  // Writes the page to `path`; false when it could not.
  bool writePng(const std::string& path) const;
  // Trace lines recorded in memory (tests), in the documented JSON form.
  void recordTrace(bool on) { recordTrace_ = on; }
  const std::vector<std::string>& trace() const { return traceLines_; }
  void clearTrace() { traceLines_.clear(); }
  // Ends the outputs of a run, as RunOutputs::finish() says: false when any
  // output could not be written.
  bool finish();
  // The part of the page that drawing touched since the last present.
  const Rect& touched() const { return touched_; }
  // What the window has presented so far (all zero in a headless run).
  PresentStats presentStats() const { return display_->stats(); }
  void setTitle(const std::string& title) { display_->setTitle(title); }
  // Tests: queue keys or a window close on a test runtime.
  void pushKeys(const std::vector<int>& keys) { display_->push(keys); }
  void pushClose() { display_->pushClose(); }
  // Benchmarks and key drivers: called each time the program asks for a
  // key, before the queue is polled; it may queue keys or a close.
  void setKeyWaitHook(std::function<void()> hook) { keyWaitHook_ = std::move(hook); }
  // The window's area became w x h (a window's resize, or a test's): the
  // page is made again at its new scale and drawn again from what is kept
  // of what was drawn on it since it was cleared.
  void resize(int w, int h);
  // Tests: the operations kept for drawing the page again.
  size_t keptOperations() const { return kept_.size(); }

 private:
  // Trace lines are built only while a trace is written or recorded.
  bool tracing() const;
  void emit(const std::string& json);
  // The page as PNG bytes, as a Page (output.h) gives them.
  std::string png() const;
  // Makes the page surface of w x h device pixels, blank; throws
  // CannotStart when there is no memory for it.
  void makePage(int w, int h);
  void present();
  cairo_t* pen(int colour, float width);

  // ---- drawing statements: each is checked, made a value and recorded ----
  // Traces the drawing and hands it to the kept drawings, which draw it.
  void record(Drawing d);
  // Draws on the page at its scale; returns what the drawing covers.
  Extent draw(const Drawing& d);
  Extent drawShape(const Line& l, int colour, int fill);
  Extent drawShape(const Circle& c, int colour, int fill);
  Extent drawShape(const Path& p, int colour, int fill);
  Extent drawShape(const Text& t, int colour, int fill);
  // A text's font set on the page for drawing in lesson units: its
  // hinting, and its size magnified; returns the font matrix.
  cairo_matrix_t setFontSize(const Text& t);
  // How far below its cell's top a text's baseline lies, in the font set.
  double ascent(const Text& t);

  PageScale scale_;
  bool fitted_ = false;
  KeptDrawings kept_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  // Gothic text up to this many pixels high is drawn hinted.
  static constexpr double kHintedPixels = 24;
  cairo_font_options_t *hintedText_ = nullptr, *plainText_ = nullptr;
  std::unique_ptr<Display> display_;
  Options options_;
  std::unique_ptr<RunOutputs> outputs_;
  bool recordTrace_ = false;
  std::vector<std::string> traceLines_;
  int measuring_ = 0;
  Rect touched_;

  // The pen and font drawing uses.
  float penWidth_ = 1;
  Font font_;

  std::mt19937 rng_;
  std::optional<uint32_t> seed_;
  std::unique_ptr<FontBook> fonts_;
  std::function<void()> keyWaitHook_;
};

}  // namespace rt
