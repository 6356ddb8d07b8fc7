// The installing and packaging tests' way of running a tool: how it ended
// and what it printed; and the version that package/version.cmake gives
// the sources.
#pragma once

#include <string>
#include <vector>

#include "tests/harness.h"

namespace install_tests {

using namespace run_harness;

// How a tool ended and what it printed, each stream on its own.
struct Said {
  int ending;
  std::string out, err;
};

// Runs args (a path, as the harness starts it) with env added to this
// process's environment, ahead of it.
inline Said tool(const Folder& f, std::vector<std::string> args, std::vector<std::string> env = {}) {
  env.push_back(kNoLeaks);
  Spawn s(std::move(args), std::move(env), f.dir / "tool.err");
  s.out = f.dir / "tool.out";
  int e = ending(start(s));
  return {e, slurp(s.out), slurp(s.err)};
}

// The same under a umask, through the shell.
inline Said toolUnder(const Folder& f, const std::string& mask, const std::vector<std::string>& args,
                      std::vector<std::string> env = {}) {
  std::vector<std::string> shell = {"/bin/sh", "-c", "umask " + mask + " && exec \"$0\" \"$@\""};
  shell.insert(shell.end(), args.begin(), args.end());
  return tool(f, shell, std::move(env));
}

// What package/version.cmake says of the sources in `sources`.
inline std::string versionOf(const Folder& f, const fs::path& sources) {
  Said said = tool(f, {LESSON_CMAKE, "-D", "source_dir=" + sources.string(), "-P",
                       (fs::path(LESSON_SOURCE_DIR) / "package/version.cmake").string()});
  EXPECT_EQ(said.ending, 0) << said.err;
  return said.out.substr(0, said.out.find('\n'));
}

}  // namespace install_tests
