#include "runtime/runtime.h"

#include <cairo.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "runtime/display.h"
#include "runtime/fonts.h"
#include "runtime/messages.h"
#include "runtime/output.h"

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

// Operations kept for drawing a resized page again: a screen that draws
// more since its last clear is shown re-sampled after a resize, until it
// clears.
constexpr size_t kKeptOperations = 20000;

// The palette index of a page pixel's colour, or -1; the page colour,
// the most frequent, is looked for first.
int paletteIndexOf(uint32_t pixel) {
  for (int i = 15; i >= 0; --i)
    if (kPalette[i] == (pixel & 0xffffff)) return i;
  return -1;
}

}  // namespace

std::string jsonNumber(float v) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

std::string jsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

Rect Rect::joined(const Rect& o) const {
  if (o.empty()) return *this;
  if (empty()) return o;
  return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

struct Runtime::Drawn {
  enum Kind { kLine, kCircle, kConnect, kSymbol } kind;
  float a[6] = {};  // LINE x1 y1 x2 y2; CIRCLE cx cy r start end; SYMBOL x y mh mv
  int colour = 0, fill = -1, form = 0;
  bool filled = false;
  std::vector<Point> points{};
  std::string text{};
  Pen pen{};
  bool sameShape(const Drawn& o) const;
};

// A run starts in these steps, in this order:
//   1. the outputs are checked and opened: the shots' folder first, which
//      the other outputs may go into, and a FIFO last, so that what can
//      be refused is refused before the run waits for the FIFO's reader;
//   2. the window opens, so that without a display the run ends before
//      the fonts load;
//   3. the fonts and the page are made.
// A run that cannot begin takes back the folders it made.
Runtime::Runtime(const Options& options)
    : options_(options), outputs_(std::make_unique<Outputs>(options.png, options.trace, options.shots)) {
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
  outputs_->begin();
  if (!options.headless)
    onDisplayLost([this](const std::string& what) { outputs_->endOnDisplayLost(what, page()); });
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
  w_ = w, h_ = h;
  scale_ = fitted_ ? std::min(double(w) / kLayoutWidth, double(h) / kLayoutHeight) : 1.0;
  // The lesson pixels whose centres lie on the page; a page of exactly
  // the layout's size holds the layout, whatever the rounding of its scale.
  lw_ = scale_ == 1.0 ? w : static_cast<int>(std::floor(w / scale_ + 1e-6));
  lh_ = scale_ == 1.0 ? h : static_cast<int>(std::floor(h / scale_ + 1e-6));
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
  touched_ = {0, 0, w_, h_};
}

void Runtime::resize(int w, int h) {
  if (w != w_ || h != h_) {
    cairo_surface_t* before = cairo_surface_reference(surface_);
    double scaleBefore = scale_;
    try {
      makePage(w, h);
    } catch (const CannotStart&) {
      // No memory for a new page: the window shows the one it has.
      cairo_surface_destroy(before);
      touched_ = {0, 0, w_, h_};
      present();
      return;
    }
    if (drawnWhole_) {
      // Drawn again with the pen and font of each operation; the program's
      // own are put back after.
      Pen own = pen_;
      for (const Drawn& d : drawn_) {
        pen_ = d.pen;
        switch (d.kind) {
          case Drawn::kLine: lineOnPage(d.a[0], d.a[1], d.a[2], d.a[3], d.colour, d.form, d.fill); break;
          case Drawn::kCircle: circleOnPage(d.a[0], d.a[1], d.a[2], d.colour, d.a[3], d.a[4], d.filled, d.fill); break;
          case Drawn::kConnect: connectOnPage(d.points, d.colour, d.filled, d.fill); break;
          case Drawn::kSymbol: symbolOnPage(d.a[0], d.a[1], d.text, d.a[2], d.a[3], d.colour); break;
        }
      }
      pen_ = own;
    } else {
      // Too much to draw again: the page as it was, re-sampled.
      cairo_save(cr_);
      cairo_scale(cr_, scale_ / scaleBefore, scale_ / scaleBefore);
      cairo_set_source_surface(cr_, before, 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
      cairo_paint(cr_);
      cairo_restore(cr_);
    }
    cairo_surface_destroy(before);
  }
  touched_ = {0, 0, w_, h_};
  present();
}

// Whether two operations touch the same pixels: the same operation with
// the same pen and font, in whatever colours.
bool Runtime::Drawn::sameShape(const Drawn& o) const {
  return kind == o.kind && std::equal(a, a + 6, o.a) && form == o.form && filled == o.filled &&
         points == o.points && text == o.text && pen == o.pen;
}

void Runtime::keep(Drawn d) {
  if (!drawnWhole_) return;
  d.pen = pen_;
  // A shape drawn, drawn over in other colours and drawn again as at first
  // (a cursor blinking at a wait) leaves the page as its first drawing did:
  // the last two are not kept, so that a long wait keeps no more.
  size_t n = drawn_.size();
  if (n >= 2 && drawn_[n - 1].sameShape(d) && drawn_[n - 2].sameShape(d) && drawn_[n - 2].colour == d.colour &&
      drawn_[n - 2].fill == d.fill) {
    drawn_.pop_back();
    return;
  }
  if (drawn_.size() >= kKeptOperations) {
    drawn_.clear();
    drawn_.shrink_to_fit();
    drawnWhole_ = false;
    return;
  }
  drawn_.push_back(std::move(d));
}

double Runtime::penPixels() const {
  return scale_ == 1.0 ? pen_.width : std::max(1.0, std::round(pen_.width * scale_));
}

double Runtime::strokeAt(double v) const {
  if (scale_ == 1.0) return v + 0.5;
  double p = (v + 0.5) * scale_;
  return static_cast<long long>(penPixels()) % 2 == 1 ? std::floor(p) + 0.5 : std::floor(p + 0.5);
}

std::pair<double, double> Runtime::fillSpan(double lo, double hi) const {
  if (scale_ == 1.0) return {lo, hi + 1};
  return {std::floor(lo * scale_ + 0.5), std::floor((hi + 1) * scale_ + 0.5)};
}

bool Runtime::tracing() const { return outputs_->tracing() || recordTrace_; }

void Runtime::emit(const std::string& json) {
  if (outputs_->tracing()) outputs_->trace(json);
  if (recordTrace_) traceLines_.push_back(json);
}

void Runtime::touch(double x0, double y0, double x1, double y1, double pad) {
  auto pixel = [](double v, int limit) { return static_cast<int>(std::clamp(v, 0.0, double(limit))); };
  // Scaled, the snapping to the device grid moves a pixel at most, and the
  // pen's rounding half a pixel.
  double s = scale_, more = scale_ == 1.0 ? 0 : 2;
  Rect r{pixel(std::floor((x0 - pad - 1) * s - more), w_), pixel(std::floor((y0 - pad - 1) * s - more), h_),
         pixel(std::ceil((x1 + pad + 1) * s + more), w_), pixel(std::ceil((y1 + pad + 1) * s + more), h_)};
  touched_ = touched_.joined(r);
  blank_ = false;
}

cairo_t* Runtime::pen(int colour) {
  setColour(cr_, colour);
  cairo_set_line_width(cr_, penPixels());
  return cr_;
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
  if (measuring()) return;
  if (tracing())
    emit("{\"op\":\"LINE\",\"x1\":" + jsonNumber(x1) + ",\"y1\":" + jsonNumber(y1) + ",\"x2\":" +
         jsonNumber(x2) + ",\"y2\":" + jsonNumber(y2) + ",\"form\":" + std::to_string(form) +
         ",\"colour\":" + std::to_string(colour) + ",\"fill\":" + std::to_string(form == 2 ? fillColour : -1) +
         ",\"width\":" + jsonNumber(pen_.width) + "}");
  // A page-coloured box on a blank page changes nothing.
  if (form == 2 && colour == 15 && fillColour == 15 && blank_) return;
  keep({Drawn::kLine, {x1, y1, x2, y2}, colour, fillColour, form});
  lineOnPage(x1, y1, x2, y2, colour, form, fillColour);
}

void Runtime::lineOnPage(float x1, float y1, float x2, float y2, int colour, int form, int fill) {
  cairo_t* cr = pen(colour);
  double lx = std::min(x1, x2), hx = std::max(x1, x2), ly = std::min(y1, y2), hy = std::max(y1, y2);
  touch(lx, ly, hx + 1, hy + 1, pen_.width / 2);
  if (form == 0) {
    cairo_move_to(cr, strokeAt(x1), strokeAt(y1));
    cairo_line_to(cr, strokeAt(x2), strokeAt(y2));
    cairo_stroke(cr);
  } else {
    if (form == 2) {
      setColour(cr, fill);
      auto [left, right] = fillSpan(lx, hx);
      auto [top, bottom] = fillSpan(ly, hy);
      if (scale_ != 1.0 && colour == 15 && fill == 15) {
        // An erasing box reaches half a lesson pixel beyond its border:
        // a glyph's edge that lay inside the border at scale 1 may have
        // moved that far out, and would leave a sliver.
        auto edge = [&](double v) { return std::floor(v * scale_ + 0.5); };
        double reach = pen_.width / 2;
        left = edge(lx - reach), right = edge(hx + 1 + reach);
        top = edge(ly - reach), bottom = edge(hy + 1 + reach);
      }
      cairo_rectangle(cr, left, top, right - left, bottom - top);
      cairo_fill(cr);
      setColour(cr, colour);
    }
    double left = strokeAt(lx), top = strokeAt(ly);
    cairo_rectangle(cr, left, top, strokeAt(hx) - left, strokeAt(hy) - top);
    cairo_stroke(cr);
  }
  calcForget();
}

void Runtime::CIRCLE(float cx, float cy, float r, int colour, float start, float end, bool filled,
                     int fill, std::source_location where) {
  finite(cx, where), finite(cy, where), finite(r, where), finite(start, where), finite(end, where);
  int fillColour = fillColourOf(colour, fill, where);
  if (measuring()) return;
  if (tracing())
    emit("{\"op\":\"CIRCLE\",\"cx\":" + jsonNumber(cx) + ",\"cy\":" + jsonNumber(cy) + ",\"r\":" +
         jsonNumber(r) + ",\"start\":" + jsonNumber(start) + ",\"end\":" + jsonNumber(end) +
         ",\"filled\":" + (filled ? "true" : "false") + ",\"colour\":" + std::to_string(colour) + ",\"fill\":" +
         std::to_string(filled ? fillColour : -1) + ",\"width\":" + jsonNumber(pen_.width) + "}");
  keep({Drawn::kCircle, {cx, cy, r, start, end}, colour, fillColour, 0, filled});
  circleOnPage(cx, cy, r, colour, start, end, filled, fillColour);
}

void Runtime::circleOnPage(float cx, float cy, float r, int colour, float start, float end, bool filled,
                           int fillColour) {
  cairo_t* cr = pen(colour);
  bool whole = start == 0.0f && end == 0.0f;
  touch(cx + 0.5 - std::fabs(r), cy + 0.5 - std::fabs(r), cx + 0.5 + std::fabs(r), cy + 0.5 + std::fabs(r),
        pen_.width / 2);
  double ox = strokeAt(cx), oy = strokeAt(cy), rr = std::fabs(r) * scale_, pw = penPixels();
  auto path = [&] {
    cairo_new_path(cr);
    if (whole) {
      cairo_arc(cr, ox, oy, rr, 0, 2 * M_PI);
      cairo_close_path(cr);
    } else {
      double a1 = 2 * M_PI * start, a2 = 2 * M_PI * end;
      if (filled) cairo_move_to(cr, ox, oy);
      cairo_arc(cr, ox, oy, rr, a1, a2);
      if (filled) cairo_close_path(cr);
    }
  };
  if (whole && rr <= pw / 2) {
    // The rim is wider than the circle: it covers the whole disc.
    cairo_new_path(cr);
    cairo_arc(cr, ox, oy, rr + pw / 2, 0, 2 * M_PI);
    cairo_fill(cr);
    calcForget();
    return;
  }
  if (filled) {
    setColour(cr, fillColour);
    path();
    cairo_fill(cr);
    setColour(cr, colour);
  }
  path();
  cairo_stroke(cr);
  calcForget();
}

void Runtime::CONNECT(const std::vector<Point>& points, int colour, bool filled, int fill,
                      std::source_location where) {
  for (auto& [x, y] : points) finite(x, where), finite(y, where);
  int fillColour = fillColourOf(colour, fill, where);
  if (measuring()) return;
  if (tracing()) {
    std::string pts;
    for (auto& [x, y] : points) pts += (pts.empty() ? "[" : ",[") + jsonNumber(x) + "," + jsonNumber(y) + "]";
    emit("{\"op\":\"CONNECT\",\"points\":[" + pts + "],\"filled\":" + (filled ? "true" : "false") +
         ",\"colour\":" + std::to_string(colour) + ",\"fill\":" + std::to_string(filled ? fillColour : -1) +
         ",\"width\":" + jsonNumber(pen_.width) + "}");
  }
  if (points.empty()) return;
  keep({Drawn::kConnect, {}, colour, fillColour, 0, filled, points});
  connectOnPage(points, colour, filled, fillColour);
}

void Runtime::connectOnPage(const std::vector<Point>& points, int colour, bool filled, int fillColour) {
  cairo_t* cr = pen(colour);
  double lx = points[0].first, hx = lx, ly = points[0].second, hy = ly;
  for (auto& [x, y] : points) {
    lx = std::min<double>(lx, x), hx = std::max<double>(hx, x);
    ly = std::min<double>(ly, y), hy = std::max<double>(hy, y);
  }
  touch(lx, ly, hx + 1, hy + 1, pen_.width / 2);
  auto path = [&] {
    cairo_new_path(cr);
    for (auto& [x, y] : points) cairo_line_to(cr, strokeAt(x), strokeAt(y));
  };
  if (filled) {
    setColour(cr, fillColour);
    path();
    cairo_close_path(cr);
    cairo_fill(cr);
    setColour(cr, colour);
  }
  path();
  if (points.size() == 1) cairo_line_to(cr, strokeAt(points[0].first), strokeAt(points[0].second));
  cairo_stroke(cr);
  calcForget();
}

void Runtime::applyFont() {
  cairo_set_font_face(cr_, fonts_->face(pen_.font, pen_.bold, pen_.italic));
}

void Runtime::SYMBOL(float x, float y, const std::string& text, float mh, float mv, int colour,
                     std::source_location where) {
  finite(x, where), finite(y, where), finite(mh, where), finite(mv, where);
  colour = paletteIndex(colour, where);
  if (measuring()) return;
  if (tracing())
    emit("{\"op\":\"SYMBOL\",\"x\":" + jsonNumber(x) + ",\"y\":" + jsonNumber(y) + ",\"text\":" +
         jsonString(text) + ",\"mh\":" + jsonNumber(mh) + ",\"mv\":" + jsonNumber(mv) + ",\"colour\":" +
         std::to_string(colour) + ",\"font\":" + jsonString(pen_.font) + ",\"size\":" +
         jsonNumber(pen_.size) + ",\"bold\":" + (pen_.bold ? "true" : "false") + ",\"italic\":" +
         (pen_.italic ? "true" : "false") + "}");
  if (text.empty()) return;
  keep({Drawn::kSymbol, {x, y, mh, mv}, colour, -1, 0, false, {}, text});
  symbolOnPage(x, y, text, mh, mv, colour);
}

void Runtime::symbolOnPage(float x, float y, const std::string& text, float mh, float mv, int colour) {
  cairo_t* cr = pen(colour);
  applyFont();
  // Scaled, the text is laid out in lesson units and drawn through the
  // scale, from the outlines at their size on the device.
  if (scale_ != 1.0) {
    cairo_save(cr);
    cairo_scale(cr, scale_, scale_);
  }
  double h = std::max(1.0f, std::round(mh)), v = std::max(1.0f, std::round(mv));
  bool hinted = FontBook::isGothic(pen_.font) && pen_.size * std::max(h, v) * scale_ <= kHintedPixels;
  cairo_set_font_options(cr, hinted ? hintedText_ : plainText_);
  // The serif face's cell is narrower than its size and its baseline lies
  // lower, so that its italic letters, drawn small and magnified, stand on
  // the Gothic text's baseline at the widths of the Gothic cells.
  bool serif = pen_.font == "Times New Roman";
  double across = serif ? 0.7 : 1.0;
  cairo_matrix_t m;
  cairo_matrix_init_scale(&m, pen_.size * h * across, pen_.size * v);
  cairo_set_font_matrix(cr, &m);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  // The cell's top is at y; the baseline lies the face's ascent below it,
  // with the ascent and descent sharing one em.
  double em = pen_.size * v;
  double ascent = fe.ascent + fe.descent > 0 ? em * fe.ascent / (fe.ascent + fe.descent) : em * 0.88;
  if (serif) ascent = em * 1.14;
  cairo_move_to(cr, x, y + ascent);
  // The symbol face keeps its script ell at the code of "l"; the installed
  // substitute has it at U+2113.
  std::string shown = text;
  if (pen_.font == "MT Extra")
    for (size_t p = shown.find('l'); p != std::string::npos; p = shown.find('l', p + 3))
      shown.replace(p, 1, "\u2113");
  cairo_text_extents_t te;
  cairo_text_extents(cr, shown.c_str(), &te);
  double bx = x, by = y + ascent;
  if (FontBook::isGothic(pen_.font) && text == "°" && h > 1 && te.width > 0) {
    // Magnified, the Gothic degree sign is a small ring in the top-left
    // corner of its cell, at most a quarter em wide: formula text sets the
    // next character a quarter em on (prompt text, unmagnified, a whole
    // cell). The installed face's ring is wider, so it is drawn smaller,
    // from the cell's left edge, with its top where it was, leaving the
    // quarter's last column clear.
    double room = pen_.size * h / 4 - 1.5;
    if (te.width > room) {
      double s = room / te.width;
      double top = by + te.y_bearing;
      cairo_matrix_scale(&m, s, s);
      cairo_set_font_matrix(cr, &m);
      cairo_text_extents(cr, shown.c_str(), &te);
      bx = x + 0.5 - te.x_bearing;
      by = top - te.y_bearing;
      cairo_move_to(cr, bx, by);
    }
  }
  // Emboldening and slanting may reach a little beyond the outline's box.
  touch(bx + te.x_bearing, by + te.y_bearing, bx + te.x_bearing + te.width,
        by + te.y_bearing + te.height, 2);
  if (scale_ != 1.0) {
    // The glyphs' origin is rounded to a whole lesson pixel, as at scale
    // 1, and from there to the device grid as a box's edge is: a glyph and
    // a box that erases it meet where they meet at scale 1, to a pixel.
    cairo_move_to(cr, std::floor(bx + 0.5), std::floor(by + 0.5));
  }
  cairo_show_text(cr, shown.c_str());
  cairo_new_path(cr);
  if (scale_ != 1.0) cairo_restore(cr);
  calcForget();
}

void Runtime::CLS() {
  if (measuring()) return;
  if (tracing()) emit("{\"op\":\"CLS\"}");
  drawn_.clear();
  drawnWhole_ = true;
  if (blank_) return;
  setColour(cr_, 15);
  cairo_paint(cr_);
  touched_ = {0, 0, w_, h_};
  blank_ = true;
}

void Runtime::SETDRAWWIDTH(float width, std::source_location where) {
  finite(width, where);
  pen_.width = std::max(1.0f, std::round(width));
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
  if (tracing()) emit("{\"op\":\"KEY\",\"code\":" + std::to_string(k) + "}");
  outputs_->shot(page());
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
  if (x < 0 || y < 0 || x >= lw_ || y >= lh_) return -1;
  if (scale_ != 1.0) {
    x = std::min(static_cast<int>((x + 0.5) * scale_), w_ - 1);
    y = std::min(static_cast<int>((y + 0.5) * scale_), h_ - 1);
  }
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  int stride = cairo_image_surface_get_stride(surface_);
  return paletteIndexOf(*reinterpret_cast<const uint32_t*>(data + y * stride + x * 4));
}

std::vector<signed char> Runtime::devicePixels() const {
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  int stride = cairo_image_surface_get_stride(surface_);
  std::vector<signed char> out(static_cast<size_t>(w_) * h_, -1);
  for (int y = 0; y < h_; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < w_; ++x)
      out[static_cast<size_t>(y) * w_ + x] = static_cast<signed char>(paletteIndexOf(row[x]));
  }
  return out;
}

uint32_t Runtime::rgb(int colour) const { return kPalette[colour & 15]; }

bool Runtime::writePng(const std::string& path) const { return writePage(path, page()); }

PageWriter Runtime::page() const {
  return [this](const std::function<bool(const char*, size_t)>& put) -> std::string {
    cairo_surface_flush(surface_);
    auto write = [](void* sink, const unsigned char* data, unsigned int size) {
      return (*static_cast<const std::function<bool(const char*, size_t)>*>(sink))(
                 reinterpret_cast<const char*>(data), size)
                 ? CAIRO_STATUS_SUCCESS
                 : CAIRO_STATUS_WRITE_ERROR;
    };
    cairo_status_t status = cairo_surface_write_to_png_stream(surface_, write, const_cast<void*>(static_cast<const void*>(&put)));
    calcForget();
    // A failed write has said why; the encoder itself fails only for want
    // of memory.
    if (status == CAIRO_STATUS_NO_MEMORY || status == CAIRO_STATUS_PNG_ERROR)
      return "there was not enough memory to make the PNG";
    return status == CAIRO_STATUS_SUCCESS ? "" : cairo_status_to_string(status);
  };
}

bool Runtime::finish() { return outputs_->finish(page()); }

}  // namespace rt
