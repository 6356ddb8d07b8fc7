// Reading the drawing trace in tests: one JSON object a line, flat but for
// CONNECT's points. The operations of one kind, the fields of one line
// (numbers, texts, flags, points), the lines after a key, and a short
// readable form of a line for comparing a routine's drawing as a whole.
#pragma once

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace traces {

using Trace = std::vector<std::string>;

// How far a number of the trace may lie from one that a test works out
// itself. The trace writes each number as the single-precision value the
// program passed, read back exactly by num(); a test's own arithmetic in
// double precision, or with another value of pi, differs from it by far
// less than this, and a wrong coordinate by at least a pixel's tenths.
inline constexpr double kTolerance = 0.01;

inline bool near(double a, double b, double tolerance = kTolerance) { return std::fabs(a - b) <= tolerance; }

// Whether the line is an operation `op` ("LINE", "SYMBOL", "KEY", ...).
inline bool isOp(const std::string& line, const std::string& op) {
  return line.rfind("{\"op\":\"" + op + "\"", 0) == 0;
}
inline bool isKey(const std::string& line) { return isOp(line, "KEY"); }

// The trace lines of operation `op`.
inline Trace ops(const Trace& trace, const std::string& op) {
  Trace out;
  for (const std::string& line : trace)
    if (isOp(line, op)) out.push_back(line);
  return out;
}

// The trace lines from the n-th KEY event on (n from 1), up to the next KEY.
inline Trace afterKey(const Trace& trace, int n) {
  Trace out;
  int seen = 0;
  for (const std::string& line : trace) {
    bool key = isKey(line);
    if (key) ++seen;
    if (seen == n && !key) out.push_back(line);
    if (seen > n) break;
  }
  return out;
}

// A number field of one line, exactly the single-precision value written
// (NaN when it is missing).
inline double num(const std::string& line, const std::string& key) {
  size_t at = line.find("\"" + key + "\":");
  if (at == std::string::npos) return std::nan("");
  return std::strtof(line.c_str() + at + key.size() + 3, nullptr);
}

// A text field of one line with its escapes undone ("<none>" when it is
// missing).
inline std::string text(const std::string& line, const std::string& key) {
  size_t at = line.find("\"" + key + "\":\"");
  if (at == std::string::npos) return "<none>";
  std::string out;
  for (size_t i = at + key.size() + 4; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] != '\\' || i + 1 == line.size()) {
      out += line[i];
      continue;
    }
    char c = line[++i];
    if (c == 'n') out += '\n';
    else if (c == 'r') out += '\r';
    else if (c == 't') out += '\t';
    else if (c == 'u') out += static_cast<char>(std::strtol(line.substr(i + 1, 4).c_str(), nullptr, 16)), i += 4;
    else out += c;
  }
  return out;
}

// A true-or-false field of one line ("filled", "bold", "italic").
inline bool flag(const std::string& line, const std::string& key) {
  return line.find("\"" + key + "\":true") != std::string::npos;
}

// The raw value of a field of one line as written: a number or flag as
// its text, a text unescaped, the points as their text ("?" when it is
// missing).
inline std::string field(const std::string& line, const std::string& key) {
  std::string tag = "\"" + key + "\":";
  size_t p = line.find(tag);
  if (p == std::string::npos) return "?";
  p += tag.size();
  if (line[p] == '"') return text(line, key);
  std::string out;
  for (int depth = 0; p < line.size(); ++p) {
    char c = line[p];
    if (c == '[') ++depth;
    if (c == ']') --depth;
    if (depth == 0 && (c == ',' || c == '}')) break;
    out += c;
  }
  return out;
}

// The points of a CONNECT line, each exactly as written.
using Points = std::vector<std::pair<double, double>>;
inline Points points(const std::string& line) {
  Points out;
  size_t at = line.find("\"points\":[");
  if (at == std::string::npos) return out;
  const char* p = line.c_str() + at + 10;
  while (*p == '[') {
    char* end;
    double x = std::strtof(p + 1, &end);
    double y = std::strtof(end + 1, &end);
    out.emplace_back(x, y);
    p = end + 1;  // past ']'
    if (*p == ',') ++p;
  }
  return out;
}
inline bool near(const std::pair<double, double>& p, double x, double y, double tolerance = kTolerance) {
  return near(p.first, x, tolerance) && near(p.second, y, tolerance);
}

// A line as a short, comparable text:
//   SYMBOL  "A 100,200 3x3 ゴシック 16 b"   (b bold, i italic)
//   LINE    "LINE 104,222 123,222 w5"
//   box     "BOX 500,298 576,346 3/13 w5"
//   CONNECT "CONNECT 104,236 108,224 ... w3"
inline std::string describe(const std::string& line) {
  std::string op = field(line, "op");
  auto at = [&](const char* x, const char* y) { return field(line, x) + "," + field(line, y); };
  if (op == "SYMBOL") {
    std::string s = field(line, "text") + " " + at("x", "y") + " " + field(line, "mh") + "x" + field(line, "mv") +
                    " " + field(line, "font") + " " + field(line, "size");
    if (flag(line, "bold")) s += " b";
    if (flag(line, "italic")) s += " i";
    return s;
  }
  if (op == "LINE") {
    bool box = field(line, "form") == "2";
    std::string s = (box ? "BOX " : "LINE ") + at("x1", "y1") + " " + at("x2", "y2");
    if (box) s += " " + field(line, "colour") + "/" + field(line, "fill");
    return s + " w" + field(line, "width");
  }
  if (op == "CONNECT") {
    // [[4,36],[8,24]] -> " 4,36 8,24"
    std::string s = "CONNECT", cur;
    for (char c : field(line, "points")) {
      if (c == '[') continue;
      if (c == ']') {
        if (!cur.empty()) s += " " + cur;
        cur.clear();
        continue;
      }
      if (c == ',' && cur.empty()) continue;
      cur += c;
    }
    return s + " w" + field(line, "width");
  }
  return op;
}

inline std::vector<std::string> describeAll(const Trace& trace) {
  std::vector<std::string> out;
  for (const std::string& line : trace) out.push_back(describe(line));
  return out;
}

}  // namespace traces
