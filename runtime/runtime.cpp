#include "runtime/runtime.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "runtime/basic.h"
#include "runtime/exit_status.h"
#include "runtime/fonts.h"
#include "runtime/output.h"
#include "runtime/process.h"

namespace rt {

namespace {

// The palette. 15 is the page. Read on a projector, every text colour
// reaches a contrast ratio of 4.5:1 on each ground the screens draw it on:
// dark texts on the page and on the pink answer-box fill, light ones on
// the menu panel and on the diagram fills; colour 9, a mid-light blue, is
// text only on the deep maroon and navy of the prompt frames, and a mark
// on the page. Marks and outlines on the page reach 3:1. The fills shown
// side by side (4, 6, 10, 12) keep their hues apart from one another and
// from black.
const uint32_t kPalette[16] = {
    0x000000,  // 0 foreground
    0x0000aa,  // 1 (never drawn)
    0x008800,  // 2 (never drawn)
    0x005878,  // 3 headings
    0x500000,  // 4 maroon: key-wait box fill, the square region, some marks
    0x1a2fb0,  // 5 answers, typed digits
    0xa86000,  // 6 figure fill
    0x146014,  // 7 assignments
    0x555555,  // 8 (never drawn)
    0x4090f3,  // 9 key-wait messages, marks
    0x0a5c38,  // 10 menu panel
    0x22c4c4,  // 11 figure fill
    0x000080,  // 12 navy: next-step box fill, the rectangle region
    0xffc4e4,  // 13 odd menu items, answer-box fill, error text
    0xbebebe,  // 14 every fifth grid line
    0xffffff,  // 15 page
};

void setColour(cairo_t* cr, int colour) {
  uint32_t c = kPalette[colour & 15];
  cairo_set_source_rgb(cr, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0);
}

int paletteIndex(int colour, std::source_location where) {
  if (colour < 0 || colour > 15) raise(kIllegalFunctionCall, "illegal function call", where);
  return colour;
}

// Checks the colours of a shape; the colour it is filled in: `fill`, or
// when none is given (fill < 0), its border's.
int fillColourOf(int colour, int fill, std::source_location where) {
  paletteIndex(colour, where);
  return fill < 0 ? colour : paletteIndex(fill, where);
}

// The palette index of a page pixel's colour, or -1; the page colour,
// the most frequent, is looked for first.
int paletteIndexOf(uint32_t pixel) {
  for (int i = 15; i >= 0; --i)
    if (kPalette[i] == (pixel & 0xffffff)) return i;
  return -1;
}

// A shape filled in `fill` where `filled`, then bordered in `colour` over
// the fill: `outline(true)` lays the path that is filled, `outline(false)`
// the one the border is stroked along.
template <class Outline>
void fillThenStroke(cairo_t* cr, bool filled, int fill, int colour, const Outline& outline) {
  if (filled) {
    setColour(cr, fill);
    outline(true);
    cairo_fill(cr);
    setColour(cr, colour);
  }
  outline(false);
  cairo_stroke(cr);
}

// A text's magnification one way: whole, at least 1.
double magnified(float m) { return std::max(1.0f, std::round(m)); }

// The serif face's cell is narrower than its size and its baseline lies
// lower, so that its italic letters, drawn small and magnified, stand on
// the Gothic text's baseline at the widths of the Gothic cells.
bool serif(const Font& font) { return font.name == "Times New Roman"; }

// The characters a text shows. The symbol face keeps its script ell at the
// code of "l"; the installed substitute has it at U+2113.
std::string shownText(const Text& t) {
  std::string shown = t.text;
  if (t.font.name == "MT Extra")
    for (size_t p = shown.find('l'); p != std::string::npos; p = shown.find('l', p + 3))
      shown.replace(p, 1, "\u2113");
  return shown;
}

// Magnified, the Gothic degree sign is a small ring in the top-left corner
// of its cell, at most a quarter em wide: formula text sets the next
// character a quarter em on (prompt text, unmagnified, a whole cell). The
// installed face's ring is wider, so it is drawn smaller, from the cell's
// left edge, with its top where it was, leaving the quarter's last column
// clear. `m` is the font matrix; the glyph's origin (bx, by) and its
// extents `te` are moved and measured again.
void fitDegreeSign(cairo_t* cr, const Text& t, cairo_matrix_t m, double& bx, double& by,
                   cairo_text_extents_t& te) {
  double room = t.font.size * magnified(t.mh) / 4 - 1.5;
  if (te.width <= room) return;
  double s = room / te.width;
  double top = by + te.y_bearing;
  cairo_matrix_scale(&m, s, s);
  cairo_set_font_matrix(cr, &m);
  cairo_text_extents(cr, t.text.c_str(), &te);
  bx = t.x + 0.5 - te.x_bearing;
  by = top - te.y_bearing;
}

// What the glyphs of a text drawn from (bx, by) with the extents `te`
// cover. A face that the font library slants leans `lean` across per unit
// up from the baseline, beyond the outlines' box: right above the
// baseline, left below it. Emboldening may reach a little beyond the box,
// and small text is hinted to the device grid, at another scale by a
// device pixel more or less, two lesson pixels at 0.5.
Extent glyphsCover(double bx, double by, const cairo_text_extents_t& te, double lean) {
  double above = std::max(0.0, -te.y_bearing), below = std::max(0.0, te.y_bearing + te.height);
  return {bx + te.x_bearing - lean * below, by + te.y_bearing, bx + te.x_bearing + te.width + lean * above,
          by + te.y_bearing + te.height, 4};
}

}  // namespace

// A run starts in these steps, in this order:
//   1. the outputs are checked and opened, in the order RunOutputs::open() says;
//   2. the window opens, so that without a display the run ends before
//      the fonts load;
//   3. the fonts and the page are made.
// A run that cannot begin takes back the folders it made.
Runtime::Runtime(const Options& options)
    : options_(options), outputs_(std::make_unique<RunOutputs>(options.png, options.trace, options.shots)) {
  try {
    outputs_->open();
    int w = options.width, h = options.height;
    if (options.headless) {
      display_ = makeHeadlessDisplay(options.keys);
    } else {
      display_ = makeWindowDisplay(options.keys, options.sizeGiven, w, h);
      display_->onResize([this](int width, int height) { resize(width, height); });
    }
    fitted_ = options.fitted || !options.headless;
    fonts_ = std::make_unique<FontBook>();
    makePage(w, h);
    calcForget();
  } catch (...) {
    outputs_->takeBack();
    throw;
  }
  beginRun();
  if (!options.headless)
    onDisplayLost([this](const std::string& what) { outputs_->endOnDisplayLost(what, [this] { return png(); }); });
  seed_ = options.seed;
}

Runtime::Runtime(int width, int height, std::vector<int> keys)
    : Runtime(Options{.headless = true, .keys = std::move(keys), .width = width, .height = height}) {}

Runtime::~Runtime() {
  if (!options_.headless) onDisplayLost(nullptr);
  if (hintedText_) cairo_font_options_destroy(hintedText_);
  if (plainText_) cairo_font_options_destroy(plainText_);
  if (cr_) cairo_destroy(cr_);
  if (surface_) cairo_surface_destroy(surface_);
}

void Runtime::makePage(int w, int h) {
  w = std::max(w, 1), h = std::max(h, 1);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    long long mib = (static_cast<long long>(cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, w)) * h +
                     (1 << 20) - 1) >> 20;
    std::string why = cairo_status_to_string(cairo_surface_status(surface));
    cairo_surface_destroy(surface);
    throw CannotStart("a page of " + std::to_string(w) + "x" + std::to_string(h) + " needs " +
                      std::to_string(mib) + " MiB of memory, which could not be had (" + why + ")");
  }
  if (cr_) cairo_destroy(cr_);
  if (surface_) cairo_surface_destroy(surface_);
  surface_ = surface;
  scale_ = PageScale(w, h, fitted_);
  cr_ = cairo_create(surface_);
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
  // Small Gothic text (the prompts) is hinted to whole pixels, which keeps
  // the strokes of dense characters apart; large text needs no hints, and
  // hinting its glyphs would cost more than drawing them.
  for (bool hinted : {false, true}) {
    cairo_font_options_t*& fo = hinted ? hintedText_ : plainText_;
    if (!fo) fo = cairo_font_options_create();
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(fo, hinted ? CAIRO_HINT_STYLE_FULL : CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
  }
  cairo_set_font_options(cr_, plainText_);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
  setColour(cr_, 15);
  cairo_paint(cr_);
  touched_ = {0, 0, w, h};
}

void Runtime::resize(int w, int h) {
  if (w != scale_.w || h != scale_.h) {
    cairo_surface_t* before = cairo_surface_reference(surface_);
    double scaleBefore = scale_.s;
    try {
      makePage(w, h);
    } catch (const CannotStart&) {
      // No memory for a new page: the window shows the one it has.
      cairo_surface_destroy(before);
      touched_ = {0, 0, scale_.w, scale_.h};
      present();
      return;
    }
    if (kept_.whole()) {
      kept_.drawAll([this](const Drawing& d) { return draw(d); });
    } else {
      // Too much to draw again: the page as it was, re-sampled.
      cairo_save(cr_);
      cairo_scale(cr_, scale_.s / scaleBefore, scale_.s / scaleBefore);
      cairo_set_source_surface(cr_, before, 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
      cairo_paint(cr_);
      cairo_restore(cr_);
    }
    cairo_surface_destroy(before);
  }
  touched_ = {0, 0, scale_.w, scale_.h};
  present();
}

bool Runtime::tracing() const { return outputs_->tracing() || recordTrace_; }

void Runtime::emit(const std::string& json) {
  if (outputs_->tracing()) outputs_->trace(json);
  if (recordTrace_) traceLines_.push_back(json);
}

cairo_t* Runtime::pen(int colour, float width) {
  setColour(cr_, colour);
  cairo_set_line_width(cr_, scale_.penPixels(width));
  return cr_;
}

void Runtime::record(Drawing d) {
  if (measuring()) return;
  if (tracing()) emit(traceLine(d));
  kept_.add(std::move(d), [this](const Drawing& d) { return draw(d); });
}

Extent Runtime::draw(const Drawing& d) {
  Extent e = std::visit([&](const auto& shape) { return drawShape(shape, d.colour, d.fill); }, d.shape);
  touched_ = touched_.joined(scale_.touched(e));
  calcForget();
  return e;
}

void Runtime::LINE(float x1, float y1, float x2, float y2, int colour, int form, int fill, bool step,
                   std::source_location where) {
  finite(x1, where), finite(y1, where), finite(x2, where), finite(y2, where);
  int fillColour = fillColourOf(colour, fill, where);
  if (step) {
    x2 = x1 + x2;
    y2 = y1 + y2;
  }
  if (form < 0 || form > 2) raise(kIllegalFunctionCall, "illegal function call", where);
  record({Line{x1, y1, x2, y2, form, penWidth_}, colour, form == 2 ? fillColour : -1});
}

Extent Runtime::drawShape(const Line& l, int colour, int fill) {
  cairo_t* cr = pen(colour, l.width);
  double lx = std::min(l.x1, l.x2), hx = std::max(l.x1, l.x2), ly = std::min(l.y1, l.y2), hy = std::max(l.y1, l.y2);
  if (l.form == 0) {
    cairo_move_to(cr, scale_.strokeAt(l.x1), scale_.strokeAt(l.y1));
    cairo_line_to(cr, scale_.strokeAt(l.x2), scale_.strokeAt(l.y2));
    cairo_stroke(cr);
  } else {
    fillThenStroke(cr, l.form == 2, fill, colour, [&](bool filling) {
      if (filling) {
        double reach = colour == 15 && fill == 15 ? scale_.eraseReach(l.width) : 0;
        double left = scale_.edgeAt(lx - reach), top = scale_.edgeAt(ly - reach);
        cairo_rectangle(cr, left, top, scale_.edgeAt(hx + 1 + reach) - left, scale_.edgeAt(hy + 1 + reach) - top);
      } else {
        double left = scale_.strokeAt(lx), top = scale_.strokeAt(ly);
        cairo_rectangle(cr, left, top, scale_.strokeAt(hx) - left, scale_.strokeAt(hy) - top);
      }
    });
  }
  return {lx, ly, hx + 1, hy + 1, l.width / 2};
}

void Runtime::CIRCLE(float cx, float cy, float r, int colour, float start, float end, bool filled,
                     int fill, std::source_location where) {
  finite(cx, where), finite(cy, where), finite(r, where), finite(start, where), finite(end, where);
  int fillColour = fillColourOf(colour, fill, where);
  record({Circle{cx, cy, r, start, end, filled, penWidth_}, colour, filled ? fillColour : -1});
}

Extent Runtime::drawShape(const Circle& c, int colour, int fill) {
  cairo_t* cr = pen(colour, c.width);
  bool whole = c.start == 0.0f && c.end == 0.0f;
  double r = std::fabs(c.r);
  Extent covers{c.cx + 0.5 - r, c.cy + 0.5 - r, c.cx + 0.5 + r, c.cy + 0.5 + r, c.width / 2};
  double ox = scale_.strokeAt(c.cx), oy = scale_.strokeAt(c.cy), rr = r * scale_.s, pw = scale_.penPixels(c.width);
  if (whole && rr <= pw / 2) {
    // The rim is wider than the circle: it covers the whole disc.
    cairo_new_path(cr);
    cairo_arc(cr, ox, oy, rr + pw / 2, 0, 2 * M_PI);
    cairo_fill(cr);
    return covers;
  }
  fillThenStroke(cr, c.filled, fill, colour, [&](bool) {
    cairo_new_path(cr);
    if (whole) {
      cairo_arc(cr, ox, oy, rr, 0, 2 * M_PI);
      cairo_close_path(cr);
    } else {
      double a1 = 2 * M_PI * c.start, a2 = 2 * M_PI * c.end;
      if (c.filled) cairo_move_to(cr, ox, oy);
      cairo_arc(cr, ox, oy, rr, a1, a2);
      if (c.filled) cairo_close_path(cr);
    }
  });
  return covers;
}

void Runtime::CONNECT(const std::vector<Point>& points, int colour, bool filled, int fill,
                      std::source_location where) {
  for (auto& [x, y] : points) finite(x, where), finite(y, where);
  int fillColour = fillColourOf(colour, fill, where);
  record({Path{points, filled, penWidth_}, colour, filled ? fillColour : -1});
}

Extent Runtime::drawShape(const Path& p, int colour, int fill) {
  cairo_t* cr = pen(colour, p.width);
  double lx = p.points[0].first, hx = lx, ly = p.points[0].second, hy = ly;
  for (auto& [x, y] : p.points) {
    lx = std::min<double>(lx, x), hx = std::max<double>(hx, x);
    ly = std::min<double>(ly, y), hy = std::max<double>(hy, y);
  }
  fillThenStroke(cr, p.filled, fill, colour, [&](bool filling) {
    cairo_new_path(cr);
    for (auto& [x, y] : p.points) cairo_line_to(cr, scale_.strokeAt(x), scale_.strokeAt(y));
    if (filling) cairo_close_path(cr);
    // One point: a dot, the stroke of a segment without length.
    else if (p.points.size() == 1) cairo_line_to(cr, scale_.strokeAt(p.points[0].first), scale_.strokeAt(p.points[0].second));
  });
  return {lx, ly, hx + 1, hy + 1, p.width / 2};
}

void Runtime::SYMBOL(float x, float y, const std::string& text, float mh, float mv, int colour,
                     std::source_location where) {
  finite(x, where), finite(y, where), finite(mh, where), finite(mv, where);
  record({Text{x, y, text, mh, mv, font_}, paletteIndex(colour, where)});
}

Extent Runtime::drawShape(const Text& t, int colour, int) {
  setColour(cr_, colour);
  cairo_font_face_t* face = fonts_->face(t.font.name, t.font.bold, t.font.italic);
  cairo_set_font_face(cr_, face);
  // The text is laid out in lesson units and drawn through the scale, from
  // the outlines at their size on the device.
  cairo_save(cr_);
  cairo_scale(cr_, scale_.s, scale_.s);
  cairo_matrix_t m = setFontSize(t);
  double bx = t.x, by = t.y + ascent(t);
  const std::string shown = shownText(t);
  cairo_text_extents_t te;
  cairo_text_extents(cr_, shown.c_str(), &te);
  if (FontBook::isGothic(t.font.name) && t.text == "°" && magnified(t.mh) > 1 && te.width > 0)
    fitDegreeSign(cr_, t, m, bx, by, te);
  cairo_move_to(cr_, scale_.glyphAt(bx), scale_.glyphAt(by));
  cairo_show_text(cr_, shown.c_str());
  cairo_new_path(cr_);
  cairo_restore(cr_);
  return glyphsCover(bx, by, te, FontBook::lean(face));
}

cairo_matrix_t Runtime::setFontSize(const Text& t) {
  const Font& font = t.font;
  double h = magnified(t.mh), v = magnified(t.mv);
  bool hinted = FontBook::isGothic(font.name) && font.size * std::max(h, v) * scale_.s <= kHintedPixels;
  cairo_set_font_options(cr_, hinted ? hintedText_ : plainText_);
  cairo_matrix_t m;
  cairo_matrix_init_scale(&m, font.size * h * (serif(font) ? 0.7 : 1.0), font.size * v);
  cairo_set_font_matrix(cr_, &m);
  return m;
}

double Runtime::ascent(const Text& t) {
  cairo_font_extents_t fe;
  cairo_font_extents(cr_, &fe);
  // The cell's top is at y; the baseline lies the face's ascent below it,
  // with the ascent and descent sharing one em.
  double em = t.font.size * magnified(t.mv);
  if (serif(t.font)) return em * 1.14;
  return fe.ascent + fe.descent > 0 ? em * fe.ascent / (fe.ascent + fe.descent) : em * 0.88;
}

void Runtime::CLS() {
  if (measuring()) return;
  if (tracing()) emit(clearLine());
  bool blank = kept_.blank();
  kept_.clear();
  if (blank) return;
  setColour(cr_, 15);
  cairo_paint(cr_);
  touched_ = {0, 0, scale_.w, scale_.h};
}

void Runtime::SETDRAWWIDTH(float width, std::source_location where) {
  finite(width, where);
  penWidth_ = std::max(1.0f, std::round(width));
}

void Runtime::present() {
  if (touched_.empty()) return;
  cairo_surface_flush(surface_);
  display_->present(surface_, touched_);
  calcForget();
  touched_ = {};
}

std::string Runtime::INKEY(std::source_location where) {
  if (keyWaitHook_) keyWaitHook_();
  // A step boundary: the program's own arithmetic is checked first; what
  // the window system leaves in the flags is not the program's.
  calcCheck(where);
  present();
  int k = display_->poll();
  if (k < 0) {
    display_->idle();
    k = display_->poll();
  }
  calcForget();
  if (k < 0) return "";
  if (tracing()) emit(keyLine(k));
  outputs_->shot([this] { return png(); });
  return std::string(1, static_cast<char>(k));
}

void Runtime::holdUntilClosed() {
  present();
  display_->holdUntilClosed();
  throw ProgramEnd{kRuntimeError};
}

float Runtime::RND() {
  std::uniform_real_distribution<double> d(0.0, 1.0);
  float v = static_cast<float>(d(rng_));
  if (v >= 1.0f) v = std::nextafter(1.0f, 0.0f);
  return v;
}

void Runtime::RANDOMIZE(double seed) { rng_.seed(static_cast<uint32_t>(std::llround(seed))); }

std::string Runtime::TIME() const {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

int Runtime::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= scale_.lw || y >= scale_.lh) return -1;
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  int stride = cairo_image_surface_get_stride(surface_);
  return paletteIndexOf(*reinterpret_cast<const uint32_t*>(data + scale_.device(y, scale_.h) * stride + scale_.device(x, scale_.w) * 4));
}

std::vector<signed char> Runtime::devicePixels() const {
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  int stride = cairo_image_surface_get_stride(surface_);
  const int w = scale_.w, h = scale_.h;
  std::vector<signed char> out(static_cast<size_t>(w) * h, -1);
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < w; ++x)
      out[static_cast<size_t>(y) * w + x] = static_cast<signed char>(paletteIndexOf(row[x]));
  }
  return out;
}

uint32_t Runtime::rgb(int colour) const { return kPalette[colour & 15]; }

bool Runtime::writePng(const std::string& path) const { return writePage(path, png()); }

std::string Runtime::png() const {
  cairo_surface_flush(surface_);
  std::string bytes;
  auto append = [](void* out, const unsigned char* data, unsigned int size) {
    try {
      static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(data), size);
      return CAIRO_STATUS_SUCCESS;
    } catch (const std::bad_alloc&) {
      return CAIRO_STATUS_NO_MEMORY;
    }
  };
  // The encoder fails only for want of memory.
  if (cairo_surface_write_to_png_stream(surface_, append, &bytes) != CAIRO_STATUS_SUCCESS) bytes.clear();
  calcForget();
  return bytes;
}

bool Runtime::finish() { return outputs_->finish([this] { return png(); }); }

}  // namespace rt
