// The command line of a run: its options, and the keys of a key script.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rt {

// Key codes of the queue.
enum Key : int {
  kBackspace = 8,
  kEnter = 13,
  kClear = 12,  // the Delete key clears the number entry
  kEsc = 27,
  kRight = 28,
  kLeft = 29,
  kUp = 30,
  kDown = 31,
  // Every other key pressed to go on: Page Down and Page Up (a presenter
  // remote), Tab, Home, End, Insert, the function keys, the keypad's other
  // keys with NumLock off. A control code no other key sends, below "-" so the
  // number entry ignores it as it ignores letters, and no routine compares
  // a key with it: it only ends a wait.
  kGoOn = 14,
};
// Code that stands for the window being closed in a key queue.
constexpr int kCloseEvent = -2;

struct Options {
  bool headless = false;
  std::vector<int> keys;  // key codes of a headless run
  std::string png{}, shots{}, trace{};
  int width = 1920, height = 1080;
  bool sizeGiven = false;
  // The page is a screen's size with the layout fitted to it, as a window
  // shows it (--screen); else a headless page is drawn at scale 1.
  bool fitted = false;
  std::optional<uint32_t> seed{};
};

// Parses the command line; on a bad option prints one line to stderr and
// throws ProgramEnd{kRefused}; --help prints the usage and throws
// ProgramEnd{kEnded}, or {kCannotStart} when it could not be written.
Options parseOptions(int argc, char** argv);
// Parses a --keys script ("1 Enter Space"); throws std::invalid_argument.
std::vector<int> parseKeys(const std::string& script);

}  // namespace rt
