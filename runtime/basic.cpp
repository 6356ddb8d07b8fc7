/*
 * Provides runtime support for BASIC-style code. Errors are thrown as RuntimeError carrying the
 * raising source location. Floating-point faults are read from the FE flags, which raise and
 * calcForget clear. Texts are held as UTF-8 and decoded to code points: the K functions count
 * characters, while LEN, MID, LEFT, RIGHT and INSTR count Shift-JIS bytes, one for ASCII and
 * half-width katakana and two for anything else. VAL, STR, CHR, ASC and checked POW and MOD
 * complete the set.
 */
#include "runtime/basic.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace rt {

RuntimeError::RuntimeError(int err, const std::string& what, std::source_location where)
    : std::runtime_error(what),
      err_(err),
      erl_(static_cast<int>(where.line())),
      file_(where.file_name()) {}

// The flags are cleared before throwing, so a later calcCheck does not report the same fault
// again.
void raise(int err, const std::string& what, std::source_location where) {
  std::feclearexcept(FE_ALL_EXCEPT);
  throw RuntimeError(err, what, where);
}

// Only flags raised since the last clear are seen. Division by zero wins over overflow, and
// overflow wins over an invalid result; underflow and inexact are ignored.
void calcCheck(std::source_location where) {
  int flags = std::fetestexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID);
  if (!flags) return;
  if (flags & FE_DIVBYZERO) raise(kDivisionByZero, "division by zero", where);
  if (flags & FE_OVERFLOW) raise(kOverflow, "overflow", where);
  raise(kIllegalFunctionCall, "invalid calculation", where);
}

void calcForget() { std::feclearexcept(FE_ALL_EXCEPT); }

// The value itself is also checked, so a NaN or infinity that set no flag still raises.
float finite(float v, std::source_location where) {
  calcCheck(where);
  if (std::isnan(v)) raise(kIllegalFunctionCall, "invalid calculation", where);
  if (std::isinf(v)) raise(kOverflow, "overflow", where);
  return v;
}

// Accepts v strictly between -0.5 and bound + 0.5 and rounds it. With bound 10, 10.4 gives 10,
// while 10.5 and -0.5 raise.
long arrayIndex(double v, int bound, std::source_location where) {
  if (!(v > -0.5 && v < bound + 0.5)) raise(kSubscriptOutOfRange, "subscript out of range", where);
  return std::lround(v);
}

// ---- texts ----

size_t sequenceLength(const std::string& s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // The lead byte sets the length: below 0x80 gives 1, 110xxxxx gives 2, 1110xxxx gives 3 and
  // 11110xxx gives 4. The result is 0 for a stray continuation byte, a sequence cut off by the
  // end, or a following byte that is not 10xxxxxx.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return 0;
  return n;
}

std::u32string decode(const std::string& s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    // A bad byte becomes U+FFFD and uses up one byte, so the loop always advances. For example, C3
    // A9 gives n = 2, C3 & 0x1f = 3, and (3 << 6) | 0x29 = 0xE9.
    size_t n = sequenceLength(s, i);
    // The lead byte's bits below its length mark, then six of each other.
    char32_t cp = n == 0 ? 0xfffd : static_cast<unsigned char>(s[i]) & (n == 1 ? 0x7f : 0x7f >> n);
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
    out.push_back(cp);
    i += std::max<size_t>(n, 1);
  }
  return out;
}

std::string encode(char32_t c) {
  std::string out;
  if (c < 0x80) out += static_cast<char>(c);
  else if (c < 0x800) {
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
  return out;
}

std::string encode(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) out += encode(c);
  return out;
}

namespace {
// Shift-JIS length of one character: 1 for ASCII and half-width katakana.
int sjisBytes(char32_t c) { return (c < 0x80 || (c >= 0xff61 && c <= 0xff9f)) ? 1 : 2; }

// A count or position made whole, as the text functions take them.
long whole(double v) {
  // NaN gives 0, and values are clamped to ±1e9 before lround so that they fit a long. Halves
  // round away from zero, so 2.5 becomes 3.
  if (std::isnan(v)) return 0;
  if (v > 1e9) return 1000000000L;
  if (v < -1e9) return -1000000000L;
  return std::lround(v);
}
}  // namespace

int KLEN(const std::string& s) { return static_cast<int>(decode(s).size()); }

// A start below 1 counts as 1, and a count past the end is cut short. KMID("abc", 2, 5) gives
// "bc", and a start past the end gives "".
std::string KMID(const std::string& s, double p, double n) {
  std::u32string u = decode(s);
  long start = whole(p), count = whole(n);
  if (start < 1) start = 1;
  if (count <= 0 || start > static_cast<long>(u.size())) return "";
  return encode(u.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count)));
}

std::string KLEFT(const std::string& s, double n) { return KMID(s, 1, n); }

std::string KRIGHT(const std::string& s, double n) {
  std::u32string u = decode(s);
  long count = whole(n);
  if (count <= 0) return "";
  // When count is at least the length, s is returned unchanged, including any bad bytes it holds.
  if (count >= static_cast<long>(u.size())) return s;
  return encode(u.substr(u.size() - static_cast<size_t>(count)));
}

int KINSTR(double start, const std::string& s, const std::string& pattern) {
  std::u32string u = decode(s), p = decode(pattern);
  long from = whole(start);
  if (from < 1) from = 1;
  // The result is a 1-based character position. It is 0 when nothing is found, when the pattern is
  // empty, or when the start lies beyond the end.
  if (p.empty() || from > static_cast<long>(u.size())) return 0;
  size_t at = u.find(p, static_cast<size_t>(from - 1));
  return at == std::u32string::npos ? 0 : static_cast<int>(at + 1);
}

int KINSTR(const std::string& s, const std::string& pattern) { return KINSTR(1, s, pattern); }

int LEN(const std::string& s) {
  int n = 0;
  for (char32_t c : decode(s)) n += sjisBytes(c);
  return n;
}

// Only characters lying wholly inside the byte range are kept, so a two-byte character cut by
// either edge is dropped. MID("Ａb", 2, 2) has range [1, 3): "Ａ" starts at 0 and is dropped, "b" is
// kept, and the result is "b".
std::string MID(const std::string& s, double p, double n) {
  long start = whole(p), count = whole(n);
  if (start < 1) start = 1;
  if (count <= 0) return "";
  long first = start - 1, last = first + count;  // byte range [first, last)
  std::string out;
  long at = 0;
  for (char32_t c : decode(s)) {
    long len = sjisBytes(c);
    if (at >= first && at + len <= last) out += encode(c);
    at += len;
    if (at >= last) break;
  }
  return out;
}

std::string LEFT(const std::string& s, double n) { return MID(s, 1, n); }

std::string RIGHT(const std::string& s, double n) {
  long count = whole(n), len = LEN(s);
  if (count <= 0) return "";
  if (count >= len) return s;
  return MID(s, len - count + 1, count);
}

int INSTR(double start, const std::string& s, const std::string& pattern) {
  if (pattern.empty()) return 0;
  long from = whole(start);
  if (from < 1) from = 1;
  // Byte positions of each character start, in Shift-JIS bytes.
  std::u32string u = decode(s), p = decode(pattern);
  std::vector<long> pos(u.size() + 1, 1);
  for (size_t i = 0; i < u.size(); ++i) pos[i + 1] = pos[i] + sjisBytes(u[i]);
  // The result is the byte position, not the character index. INSTR("Ａ-", "-") gives 3, and
  // matches that start before from are skipped.
  for (size_t i = 0; i + p.size() <= u.size(); ++i) {
    if (pos[i] < from) continue;
    if (u.compare(i, p.size(), p) == 0) return static_cast<int>(pos[i]);
  }
  return 0;
}

int INSTR(const std::string& s, const std::string& pattern) { return INSTR(1, s, pattern); }

float VAL(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  size_t begin = i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') { ++i; ++digits; }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') { ++i; ++digits; }
  }
  // A text with no digits reads as 0, such as "", "-" or ".". Parsing stops at the first other
  // character, so "12ab" gives 12.
  if (digits == 0) return 0.0f;
  size_t end = i;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    size_t ed = 0;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') { ++j; ++ed; }
    // An exponent is taken only when it has digits, so "1e" reads as 1.
    if (ed) end = j;
  }
  std::string text = s.substr(begin, end - begin);
  if (!text.empty() && text[0] == '+') text.erase(0, 1);
  double v = std::strtod(text.c_str(), nullptr);
  // A result outside the float range gives 0, not an error.
  if (!std::isfinite(v) || std::fabs(v) > 3.4e38) return 0.0f;
  return static_cast<float>(v);
}

std::string STR(float v) {
  if (v == 0.0f) return " 0";
  char buf[64];
  // %.7G gives up to seven significant digits, with exponent form for large or small magnitudes.
  // For example, 1e8 gives "1E+08".
  std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(v));
  std::string t = buf;
  // "0.5" -> ".5", "-0.5" -> "-.5"
  if (t.rfind("0.", 0) == 0) t.erase(0, 1);
  else if (t.rfind("-0.", 0) == 0) t.erase(1, 1);
  // Zero and positive numbers get a leading blank and negative numbers keep their sign. So 0.5
  // gives " .5" and -2 gives "-2".
  return v < 0 ? t : " " + t;
}

std::string CHR(double code, std::source_location where) {
  long c = whole(code);
  if (c < 0 || c > 255) raise(kIllegalFunctionCall, "illegal function call", where);
  // Codes 0xa1 to 0xdf map to the half-width katakana U+FF61 to U+FF9F. Any other code from 0x80
  // up, or outside 0 to 255, raises; ASC maps these back.
  if (c >= 0xa1 && c <= 0xdf) return encode(static_cast<char32_t>(0xff61 + (c - 0xa1)));
  if (c >= 0x80) raise(kIllegalFunctionCall, "illegal function call", where);
  return std::string(1, static_cast<char>(c));
}

int ASC(const std::string& s, std::source_location where) {
  if (s.empty()) raise(kIllegalFunctionCall, "illegal function call", where);
  char32_t c = decode(s)[0];
  if (c >= 0xff61 && c <= 0xff9f) return static_cast<int>(0xa1 + (c - 0xff61));
  return static_cast<int>(c);
}

// ---- numbers ----

float INT(float v) { return std::floor(v); }

float ATN(float v) { return std::atan(v); }

float POW(float base, float exponent, std::source_location where) {
  // Zero raised to a negative power counts as division by zero, and a negative base with a
  // non-whole exponent is an illegal call.
  if (base == 0.0f && exponent < 0.0f) raise(kDivisionByZero, "division by zero", where);
  if (base < 0.0f && exponent != std::floor(exponent))
    raise(kIllegalFunctionCall, "illegal function call", where);
  float r = std::pow(base, exponent);
  return finite(r, where);
}

float MOD(float a, float b, std::source_location where) {
  calcCheck(where);
  if (!std::isfinite(a) || !std::isfinite(b) || std::fabs(a) > 2.1e9f || std::fabs(b) > 2.1e9f)
    raise(kOverflow, "overflow", where);
  // Both operands are rounded to whole numbers first, and the sign follows the dividend. MOD(7.6,
  // 3) gives 8 % 3 = 2, and MOD(-7, 3) gives -1.
  long x = std::lround(a), y = std::lround(b);
  if (y == 0) raise(kDivisionByZero, "division by zero", where);
  return static_cast<float>(x % y);
}

}  // namespace rt
