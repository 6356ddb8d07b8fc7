/*
 * Writes each drawing command as a one-line JSON object with an "op" field, and maps layout
 * extents to clamped pixel rectangles of a scaled page. traceLine chooses an encoding by the
 * shape's variant type through Overloaded. Json appends its fields in call order, and pen closes
 * each stroked shape.
 */
#include "runtime/drawing.h"

#include <charconv>
#include <cstdio>

namespace rt {

namespace {

// Bytes of 0x80 and above are copied unchanged, so UTF-8 text passes through as it is.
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

// A JSON object built key by key.
struct Json {
  std::string text;
  // Json("CLS").end() gives {"op":"CLS"}.
  explicit Json(const char* op) : text(std::string("{\"op\":\"") + op + "\"") {}
  // The value is appended raw, so the caller must pass text that is already JSON.
  Json& put(const char* key, const std::string& value) {
    text += std::string(",\"") + key + "\":" + value;
    return *this;
  }
  Json& operator()(const char* key, float v) { return put(key, jsonNumber(v)); }
  Json& operator()(const char* key, int v) { return put(key, std::to_string(v)); }
  Json& operator()(const char* key, bool v) { return put(key, v ? "true" : "false"); }
  Json& operator()(const char* key, const std::string& v) { return put(key, jsonString(v)); }
  std::string end() const { return text + "}"; }
  // The colours and the pen's width, which every stroked shape ends with.
  std::string pen(const Drawing& d, float width) { return (*this)("colour", d.colour)("fill", d.fill)("width", width).end(); }
};

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace

// to_chars writes the shortest text that reads back as the same float, so 0.1f gives "0.1".
std::string jsonNumber(float v) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

std::string traceLine(const Drawing& d) {
  return std::visit(
      Overloaded{
          [&](const Line& l) {
            return Json("LINE")("x1", l.x1)("y1", l.y1)("x2", l.x2)("y2", l.y2)("form", l.form).pen(d, l.width);
          },
          [&](const Circle& c) {
            return Json("CIRCLE")("cx", c.cx)("cy", c.cy)("r", c.r)("start", c.start)("end", c.end)(
                "filled", c.filled).pen(d, c.width);
          },
          [&](const Path& p) {
            std::string points;
            for (auto& [x, y] : p.points)
              points += (points.empty() ? "[" : ",[") + jsonNumber(x) + "," + jsonNumber(y) + "]";
            return Json("CONNECT").put("points", "[" + points + "]")("filled", p.filled).pen(d, p.width);
          },
          [&](const Text& t) {
            // Text has no pen: it takes only the colour, with no fill or width.
            return Json("SYMBOL")("x", t.x)("y", t.y)("text", t.text)("mh", t.mh)("mv", t.mv)("colour", d.colour)(
                       "font", t.font.name)("size", t.font.size)("bold", t.font.bold)("italic", t.font.italic)
                .end();
          },
      },
      d.shape);
}

std::string clearLine() { return Json("CLS").end(); }

std::string keyLine(int code) { return Json("KEY")("code", code).end(); }

// The scale is the smaller of the two ratios, so the whole layout fits the page; a page twice the
// layout's width and three times its height gets s = 2.
PageScale::PageScale(int w, int h, bool fitted)
    : w(w), h(h), s(fitted ? std::min(double(w) / kLayoutWidth, double(h) / kLayoutHeight) : 1.0) {
  // A page of exactly the layout's size holds the layout, whatever the
  // rounding of its scale.
  lw = static_cast<int>(std::floor(w / s + 1e-6));
  // The 1e-6 keeps a quotient such as 639.9999999 from flooring to 639.
  lh = static_cast<int>(std::floor(h / s + 1e-6));
}

Rect PageScale::touched(const Extent& e) const {
  auto pixel = [](double v, int limit) { return static_cast<int>(std::clamp(v, 0.0, double(limit))); };
  Extent r = reach(e);
  // Starts are floored and ends are ceiled, so partly covered pixels count. At s = 2, x from 10.4
  // to 12.1 becomes pixels 20 to 25.
  return {pixel(std::floor(r.x0 * s), w), pixel(std::floor(r.y0 * s), h), pixel(std::ceil(r.x1 * s), w),
          pixel(std::ceil(r.y1 * s), h)};
}

Rect Rect::joined(const Rect& o) const {
  // An empty rectangle is ignored, so it cannot stretch the union to its corner.
  if (o.empty()) return *this;
  if (empty()) return o;
  return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

}  // namespace rt
