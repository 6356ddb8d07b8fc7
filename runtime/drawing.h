// What the page is drawn with: its scale, and the drawing statements as
// values. A statement is checked, made into its value and recorded, and
// recording traces, keeps and draws that one value, so that a page drawn
// again after a resize cannot differ from its first drawing.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace rt {

// The least the lessons' layout needs: a fitted page is drawn at the scale
// that shows this much of it whole, min(W / 1342, H / 720) for a W x H page.
constexpr int kLayoutWidth = 1342, kLayoutHeight = 720;
// The largest width or height of the page.
constexpr int kMaxPageSide = 16384;

using Point = std::pair<float, float>;

// A rectangle of page pixels: columns x0 to x1 - 1, rows y0 to y1 - 1.
struct Rect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  long long area() const { return empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
  // The smallest rectangle holding both.
  Rect joined(const Rect& o) const;
  bool operator==(const Rect&) const = default;
};

// A box in the lessons' coordinates that a drawing covers, and how far
// its pen reaches beyond it.
struct Extent {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0, pad = 0;
  // Whether the box lies in `o`'s box.
  bool within(const Extent& o) const { return x0 >= o.x0 && x1 <= o.x1 && y0 >= o.y0 && y1 <= o.y1; }
};

// The page's scale: a lesson coordinate v lies at v * s on the device
// pixels. Strokes run there unsnapped, so that lines along one path stay
// centred on one another; fill edges and glyph origins snap to the grid.
struct PageScale {
  PageScale() = default;
  // A page of w x h device pixels, the layout fitted to it or at scale 1.
  PageScale(int w, int h, bool fitted);
  int w = 1, h = 1;    // device pixels
  int lw = 1, lh = 1;  // the lesson pixels whose centres lie on the page
  double s = 1;
  // At scale 1 the lesson grid is the device grid and nothing is snapped:
  // coordinates reach the device as the program passed them, fractions
  // included, as every page at scale 1 has been drawn.
  bool exact() const { return s == 1.0; }
  // The pen's width in device pixels, at least one.
  double penPixels(float width) const { return std::max(1.0, std::round(width * s)); }
  // Where a stroke through lesson coordinate v runs, for every pen: the lesson
  // pixel's centre. End points snapped apart would tilt a line off another.
  double strokeAt(double v) const { return (v + 0.5) * s; }
  // The device edge of a fill at lesson coordinate v.
  double edgeAt(double v) const { return exact() ? v : std::floor(v * s + 0.5); }
  // How far an erasing box's fill reaches beyond its border: scaled, as
  // far as a glyph's edge inside it at scale 1 may have moved out.
  double eraseReach(float width) const { return exact() ? 0 : width / 2; }
  // A glyph's origin: scaled, a whole lesson pixel, so that a glyph and a
  // box that erases it meet where they meet at scale 1.
  double glyphAt(double v) const { return exact() ? v : std::floor(v + 0.5); }
  // The device pixel holding the centre of lesson pixel v.
  int device(int v, int side) const { return std::min(static_cast<int>((v + 0.5) * s), side - 1); }
  // How far a drawing within `e` reaches at every scale from 0.5 up: the
  // box in the lessons' coordinates that holds whole every device pixel it
  // may touch. Beyond its box and pen, a pen rounded to whole device pixels
  // reaches a quarter of a device pixel further, a fill's snapped edge half
  // of one, and a stroke lights a pixel whose centre it covers, half of one
  // further again: at most 3/4 of a device pixel, 1.5 lesson pixels at 0.5,
  // and half a lesson pixel more for the rasteriser's rounding of curves.
  static Extent reach(const Extent& e) {
    const double m = e.pad + 2;
    return {e.x0 - m, e.y0 - m, e.x1 + m, e.y1 + m};
  }
  // What a box's fill from (x0, y0) to (x1, y1) covers at every scale from
  // 0.5 up: its edges snap to the device grid by half a device pixel at
  // most, a lesson pixel at 0.5.
  static Extent filled(const Extent& box) { return {box.x0 + 1, box.y0 + 1, box.x1 - 1, box.y1 - 1}; }
  // The device pixels of reach(e) on this page.
  Rect touched(const Extent& e) const;
};

// The font texts are drawn in.
struct Font {
  std::string name;
  float size = 16;
  bool bold = false, italic = false;
  bool operator==(const Font&) const = default;
};

// The shapes of LINE (the second corner made absolute), CIRCLE, CONNECT
// and SYMBOL, with the pen's width or the font they are drawn with.
struct Line {
  float x1, y1, x2, y2;
  int form;
  float width;
  bool operator==(const Line&) const = default;
};
struct Circle {
  float cx, cy, r, start, end;
  bool filled;
  float width;
  bool operator==(const Circle&) const = default;
};
struct Path {
  std::vector<Point> points;
  bool filled;
  float width;
  bool operator==(const Path&) const = default;
};
struct Text {
  float x, y;
  std::string text;
  float mh, mv;
  Font font;
  bool operator==(const Text&) const = default;
};

// A drawing statement's shape in its colours: the border or text colour,
// and the fill colour (-1 for a shape that fills nothing).
struct Drawing {
  std::variant<Line, Circle, Path, Text> shape;
  int colour = 0, fill = -1;
  bool operator==(const Drawing&) const = default;
};

// The trace's lines, in the documented JSON form: a drawing statement's,
// a clear's, and a key's taken from the queue.
std::string traceLine(const Drawing& d);
std::string clearLine();
std::string keyLine(int code);
// JSON text of a number as the program passed it (shortest form).
std::string jsonNumber(float v);

}  // namespace rt
