#include "runtime/messages.h"

#include <cstdio>
#include <vector>

#include "runtime/basic.h"
#include "runtime/exit_status.h"
#include "runtime/process.h"

namespace rt {

void say(const std::string& line) {
  if (beforeSaying) beforeSaying();
  std::string text = line + "\n";
  writeAll(2, text.data(), text.size(), true);
}

void refuse(const std::string& line) {
  say(line + " (see --help)");
  throw ProgramEnd{kRefused};
}

std::string shown(const std::string& text) {
  constexpr size_t kLongest = 60, kHead = 40;
  // Code points of the text, each as it will be shown.
  std::vector<std::string> points;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t n = sequenceLength(text, i);
    // A sequence longer than its code point needs, a surrogate's, or one
    // past the last code point is no character: its bytes are escaped.
    char32_t point = n > 1 ? decode(text.substr(i, n))[0] : 0;
    if (n > 1 && (point < (n == 2 ? 0x80u : n == 3 ? 0x800u : 0x10000u) || (point >= 0xd800 && point < 0xe000) ||
                  point > 0x10ffff))
      n = 0;
    char escaped[8];
    if (c == '\n' || c == '\t' || c == '\r') {
      points.push_back(c == '\n' ? "\\n" : c == '\t' ? "\\t" : "\\r");
    } else if (c == '\\') {
      points.push_back("\\\\");
    } else if (n == 0 || c < 0x20 || c == 0x7f) {
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      points.push_back(escaped);
      n = 1;
    } else if (n == 2 && c == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0) {
      // The C1 controls, which terminals also obey.
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(text[i + 1]));
      points.push_back(escaped);
    } else {
      points.push_back(text.substr(i, n));
    }
    i += n;
  }
  std::string out;
  if (points.size() <= kLongest) {
    for (const auto& p : points) out += p;
    return out;
  }
  // Both ends, which tell most: the start of a path and its file name.
  for (size_t k = 0; k < kHead; ++k) out += points[k];
  out += "...";
  for (size_t k = points.size() - (kLongest - kHead); k < points.size(); ++k) out += points[k];
  return out + " [cut from " + std::to_string(text.size()) + " bytes]";
}

}  // namespace rt
