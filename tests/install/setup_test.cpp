// tools/setup.sh on a machine without Debian's package tools (no
// dpkg-query, no apt-get on its PATH): it names each set's packages, says
// it cannot check or install them, and goes on; a word too many gives
// its usage. Nothing can be installed from here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/install/tools.h"

namespace {

using namespace install_tests;

TEST(Setup, OffDebianNamesWhatToInstallAndGoesOn) {
  Folder f("setup_test");
  fs::path bin = f.dir / "bin";  // a PATH where no tool is found
  fs::create_directories(bin);
  const std::string usage = "usage: tools/setup.sh run|package|test\n";
  const std::string cannot = "cannot check or install packages here (no dpkg-query or apt-get)";
  struct Row {
    std::vector<std::string> words;
    int ending;
    std::vector<std::string> named, unnamed;  // packages in what it says, and not
  };
  for (const Row& r : std::vector<Row>{
           {{"run"}, 0, {"cmake", "libsdl2-dev", "fonts-morisawa-bizud-gothic"}, {"dpkg-dev", "lintian"}},
           {{"package"}, 0, {"libcairo2-dev", "dpkg-dev"}, {"lintian"}},
           {{"test"}, 0, {"libcairo2-dev", "dpkg-dev", "libgtest-dev", "lintian"}, {}},
           {{"run", "extra"}, 2, {}, {}},
       }) {
    std::vector<std::string> args = {"/usr/bin/env", "-i", "PATH=" + bin.string(), "/bin/bash",
                                     (fs::path(LESSON_SOURCE_DIR) / "tools/setup.sh").string()};
    args.insert(args.end(), r.words.begin(), r.words.end());
    Said said = tool(f, args);
    std::string called = "tools/setup.sh";
    for (const std::string& w : r.words) called += " " + w;
    SCOPED_TRACE(called);
    EXPECT_EQ(said.ending, r.ending) << said.err;
    EXPECT_EQ(said.out, "");
    if (r.ending == 2) {
      EXPECT_EQ(said.err, usage);
      continue;
    }
    std::vector<std::string> lines = linesOf(said.err);
    EXPECT_EQ(lines.size(), 2u) << said.err;
    if (lines.size() != 2) continue;
    EXPECT_EQ(lines[0].rfind(cannot, 0), 0u) << lines[0];
    std::string listed = lines[1] + " ";
    for (const std::string& p : r.named) EXPECT_NE(listed.find(" " + p + " "), std::string::npos) << p;
    for (const std::string& p : r.unnamed) EXPECT_EQ(listed.find(" " + p + " "), std::string::npos) << p;
  }
}

}  // namespace
