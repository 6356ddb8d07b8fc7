// The command line of a run: its options, and the keys of a key script.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rt {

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
