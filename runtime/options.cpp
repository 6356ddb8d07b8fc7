/*
 * Turns the command line into an Options value, reading the arguments left to right. Each option
 * is matched in parseOptions, and any value it takes is checked by a helper that calls refuse,
 * which says one line and throws ProgramEnd with kRefused. --help prints the usage and throws
 * ProgramEnd at once. kNamedKeys feeds the usage text, the refusal that lists keys, and
 * parseKeys's lookup table, so a key added there shows up in all three.
 */
#include "runtime/options.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "runtime/drawing.h"
#include "runtime/exit_status.h"
#include "runtime/keys.h"
#include "runtime/messages.h"
#include "runtime/process.h"

namespace rt {

namespace {

// The named keys of a key script in the order that --help and a refusal
// name them, with the key each gives; F1 to F12, keys that only go on,
// follow them.
struct NamedKey { const char* name; int code; };
// The kGoOn entries must stay together at the end: keysUsage names the first of them as the start
// of the range that runs "to F12".
constexpr NamedKey kNamedKeys[] = {
    {"Enter", kEnter}, {"Backspace", kBackspace}, {"Clear", kClear}, {"Right", kRight},   {"Left", kLeft},
    {"Up", kUp},       {"Down", kDown},           {"Space", ' '},    {"Esc", kEsc},       {"PageDown", kGoOn},
    {"PageUp", kGoOn}, {"Tab", kGoOn},            {"Home", kGoOn},   {"End", kGoOn},      {"Insert", kGoOn},
};

// Gives "Enter, Backspace, ..., Insert, F1 to F12", in table order.
std::string keyNames() {
  std::string out;
  for (const NamedKey& k : kNamedKeys) out += std::string(k.name) + ", ";
  return out + "F1 to F12";
}

// The usage's lines of --keys, wrapped at 79 columns under the option.
std::string keysUsage() {
  // Dereferences the match unchecked, so the table must hold at least one kGoOn entry; today this
  // finds "PageDown".
  const char* goOn =
      std::find_if(std::begin(kNamedKeys), std::end(kNamedKeys), [](auto& k) { return k.code == kGoOn; })->name;
  std::istringstream words("keys taken first, separated by blanks: one printable ASCII character, or " +
                           keyNames() + " (" + goOn + " to F12 only end a wait)");
  std::string out = "  --keys KEYS  ", line;
  // The prefix "  --keys KEYS  " is 15 columns wide. Each word goes onto `line` with a leading
  // blank, and `line` is flushed under a 15-space indent when adding the word would pass column
  // 79.
  for (std::string word; words >> word; line += " " + word)
    if (15 + line.size() + 1 + word.size() > 79) out += line + "\n" + std::string(15, ' '), line.clear();
  return out + line + "\n";
}

// Prints the usage on the standard output; false, said, when it could not
// be written whole.
bool printHelp(const std::string& program) {
  char text[4096];
  std::snprintf(
      text, sizeof text,
      "usage: %s [options]\n"
      "Starts the lessons in a maximised window, or without one (--headless).\n"
      "\n"
      "  --headless    run without a window, on the keys of --keys\n"
      "%s"
      "  --png FILE    the page as a PNG image when the run ends\n"
      "  --shots DIR   DIR/shot-0001.png ...: the page as it was when each key was\n"
      "                taken (DIR is made when missing)\n"
      "  --trace FILE  every drawing operation and key taken, one JSON object a line\n"
      "  --size WxH    the page's size, each from 1 to %d (headless: 1920x1080, at\n"
      "                scale 1); a window's size, its page fitted to it\n"
      "  --screen WxH  the page a window of WxH shows: the %dx%d layout fitted to it\n"
      "  --seed N      seeds the random numbers with N, from 0 to 4294967295\n"
      "  -h, --help    prints this and ends\n"
      "\n"
      "Exit status:\n"
      "  0  the run ended: its window closed, the main menu's last item was\n"
      "     chosen, or the keys of a headless run were spent\n"
      "  1  it could not start (no display, a font missing, no memory for the\n"
      "     page, too many open files), or this usage could not be written\n"
      "  2  the command line was refused (one line, ending with \"(see --help)\")\n"
      "  3  a runtime error: the error screen was shown\n"
      "  4  an internal failure\n"
      "  5  an output could not be written\n"
      "  6  the display was lost during the run\n"
      "After 0, 3, 5 and 6 the outputs hold the run as it stood.\n"
      "\n"
      "A FILE is written to a temporary file in its folder and, once whole, takes the\n"
      "name only while it holds what the run found, where its file system can check.\n"
      "/dev/stdout is written in place, as are /proc/PID/fd/N held by the run and a\n"
      "FIFO or device, which, as a link followed, must be yours or root's with one\n"
      "name. Refused: another user's file (but by root outside a sticky folder) or\n"
      "--shots folder in a sticky one, a file you may not write. Anyone who may write\n"
      "a non-sticky folder can move what is in it: keep outputs in yours or /tmp.\n"
      "SIGHUP, SIGINT (Ctrl-C), SIGTERM or SIGQUIT ends a run at once: its\n"
      "temporary files are removed, the outputs not written yet stay as they\n"
      "were, and the shell reports 128 plus the signal's number.\n",
      program.c_str(), keysUsage().c_str(), kMaxPageSide, kLayoutWidth, kLayoutHeight);
  // Usage that is not all written is a failure, as of any program that
  // prints: a full disk, a closed standard output (held open on /dev/null
  // since the start, and so known as closed).
  std::string why = "it is closed";
  // A standard output closed at start writes into /dev/null without error, so it is caught here
  // and not by the write.
  if (!closedAtStart(1)) {
    if (writeAll(1, text, std::strlen(text), false)) return true;
    why = std::strerror(errno);
  }
  // The caller turns this false into kCannotStart.
  say("--help: cannot write the usage to the standard output: " + why);
  return false;
}

// A whole number from `low` to `high`, or nothing; leading zeros count
// for nothing.
std::optional<unsigned long long> number(const std::string& text, unsigned long long low,
                                          unsigned long long high) {
  // Only ASCII digits pass: no sign, blank or exponent, and the empty text fails.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  // An all-zero text has no non-zero character and gives npos; the min keeps its last digit, so
  // "000" becomes "0", while "007" becomes "7".
  size_t first = std::min(text.find_first_not_of('0'), text.size() - 1);
  std::string digits = text.substr(first);
  // Twelve digits keep stoull below its overflow and above every bound used here (4294967295 has
  // ten digits), so it cannot throw; "0000000000004" is still 4.
  if (digits.size() > 12) return std::nullopt;
  unsigned long long v = std::stoull(digits);
  if (v < low || v > high) return std::nullopt;
  return v;
}

// The keys of --keys's script.
std::vector<int> scriptKeys(const std::string& script) {
  // refuse never returns, so the catch needs no return after it.
  try {
    return parseKeys(script);
  } catch (const std::invalid_argument& e) {
    refuse(std::string("--keys: ") + e.what() + "; a key is one printable ASCII character or one of " +
           keyNames());
  }
}

// The page's size that `option` (--size or --screen) gives as `v`.
void pageSize(const std::string& option, const std::string& v, Options& o) {
  // Splits at the first lowercase 'x'. "1920x1080" gives "1920" and "1080"; without an 'x' the
  // height is empty and refused; "1x2x3" leaves "2x3", which fails the digit test.
  size_t x = v.find('x');
  std::string w = v.substr(0, x), h = x == std::string::npos ? "" : v.substr(x + 1);
  auto digits = [](const std::string& t) {
    return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
  };
  // The shape is tested before the range, so "0x5" gets the range message and "axb" the shape one.
  if (!digits(w) || !digits(h))
    refuse(option + ": expected WIDTHxHEIGHT, such as 1920x1080, not \"" + shown(v) + "\"");
  auto width = number(w, 1, kMaxPageSide), height = number(h, 1, kMaxPageSide);
  if (!width || !height)
    refuse(option + ": width and height are each from 1 to " + std::to_string(kMaxPageSide) + ", not \"" +
           shown(v) + "\"");
  o.width = static_cast<int>(*width);
  o.height = static_cast<int>(*height);
  o.sizeGiven = true;
  // Only --screen fits the layout to the size; --size leaves it false.
  o.fitted = option == "--screen";
}

// The seed that --seed gives as `v`.
uint32_t seedNumber(const std::string& v) {
  auto seed = number(v, 0, 0xffffffffULL);
  if (!seed) refuse("--seed: expected a whole number from 0 to 4294967295, not \"" + shown(v) + "\"");
  return static_cast<uint32_t>(*seed);
}

}  // namespace

std::vector<int> parseKeys(const std::string& script) {
  // Built once, on the first call. Many names share kGoOn, as do F1 to F12.
  static const std::map<std::string, int> named = [] {
    std::map<std::string, int> m;
    for (const NamedKey& k : kNamedKeys) m[k.name] = k.code;
    for (int n = 1; n <= 12; ++n) m["F" + std::to_string(n)] = kGoOn;
    return m;
  }();
  std::vector<int> keys;
  size_t i = 0;
  while (i < script.size()) {
    // Only space, tab and newline separate keys, so a carriage return stays in a token and makes
    // it unknown.
    if (script[i] == ' ' || script[i] == '\t' || script[i] == '\n') { ++i; continue; }
    size_t j = i;
    while (j < script.size() && script[j] != ' ' && script[j] != '\t' && script[j] != '\n') ++j;
    std::string token = script.substr(i, j - i);
    i = j;
    // A single printable non-blank ASCII character stands for its own code ("1" gives 49). This
    // test comes before the map and names are case-sensitive, so "enter" is refused, and a blank
    // is written as "Space".
    if (token.size() == 1 && static_cast<unsigned char>(token[0]) > 0x20 &&
        static_cast<unsigned char>(token[0]) < 0x7f) {
      keys.push_back(token[0]);
      continue;
    }
    auto it = named.find(token);
    if (it == named.end()) throw std::invalid_argument("unknown key \"" + shown(token) + "\"");
    keys.push_back(it->second);
  }
  // An empty or all-blank script gives no keys.
  return keys;
}

Options parseOptions(int argc, char** argv) {
  Options o;
  // The usage names the program by argv[0]'s file name, or "lessons" when there is no argv[0].
  std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "lessons";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Moves i past the value so it is not read as an option; "--png --trace" makes "--trace" the
    // PNG's name.
    auto value = [&](const char* what) -> std::string {
      if (i + 1 >= argc) refuse(arg + " needs a value: " + what);
      return argv[++i];
    };
    // An output's name: an empty one names nothing to write.
    auto name = [&](const char* what) -> std::string {
      std::string v = value(what);
      if (v.empty()) refuse(arg + " needs " + what + ", not an empty one");
      return v;
    };
    if (arg == "--help" || arg == "-h") {
      // Ends at once: options before it have been checked, so a bad earlier one is refused first;
      // those after it are never read.
      throw ProgramEnd{printHelp(program) ? kEnded : kCannotStart};
    } else if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--keys") {
      // A later --keys, --png, --trace, --shots or --seed replaces the earlier one.
      o.keys = scriptKeys(value("keys separated by blanks"));
    } else if (arg == "--png") {
      o.png = name("a file name");
    } else if (arg == "--trace") {
      o.trace = name("a file name");
    } else if (arg == "--shots") {
      o.shots = name("a folder name");
    } else if (arg == "--size" || arg == "--screen") {
      // A second size option is refused even when it repeats the first.
      if (o.sizeGiven) refuse("--size and --screen each give the page's size: give one of them once");
      pageSize(arg, value("WIDTHxHEIGHT"), o);
    } else if (arg == "--seed") {
      o.seed = seedNumber(value("a whole number"));
    } else {
      // Any argument that does not start a known option is refused here, including a bare word.
      refuse("unknown option \"" + shown(arg) +
             "\"; the options are --headless --keys --png --shots --trace --size --screen --seed --help");
    }
  }
  return o;
}

}  // namespace rt
