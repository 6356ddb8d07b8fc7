// Outputs: what each kind of target becomes, and failures that are reported.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "runtime/output.h"
#include "runtime/safe_file.h"
#include "tests/harness.h"

namespace {

namespace fs = std::filesystem;
using run_harness::slurp;

struct OutputTest : ::testing::Test {
  void SetUp() override {
    dir = fs::temp_directory_path() / ("outputs_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  bool put(const fs::path& path, const std::string& text) {
    rt::SafeFile out;
    return out.check(path.string(), false) && out.open() && out.write(text.data(), text.size()) && out.commit();
  }
  // The folder holds exactly these names (no file left half-written beside them).
  std::set<std::string> names() const {
    std::set<std::string> n;
    for (const auto& e : fs::directory_iterator(dir)) n.insert(e.path().filename().string());
    return n;
  }
  fs::path dir;
};

TEST_F(OutputTest, RegularFilesAreReplacedWholeAndLinksWrittenThrough) {
  fs::path file = dir / "page.png", link = dir / "link.png", dangling = dir / "later.png";
  ASSERT_TRUE(put(file, "new file"));
  EXPECT_EQ(slurp(file), "new file");
  fs::permissions(file, fs::perms(0640));
  auto mode = fs::status(file).permissions();
  ASSERT_TRUE(put(file, "replaced"));
  EXPECT_EQ(slurp(file), "replaced");
  EXPECT_EQ(fs::status(file).permissions(), mode) << "the replaced file keeps its mode";
  // But for a set-user-ID or set-group-ID bit, which a new content must
  // not inherit.
  fs::permissions(file, fs::perms(06755));
  ASSERT_TRUE(put(file, "replaced again"));
  EXPECT_EQ(static_cast<unsigned>(fs::status(file).permissions()), 0755u);

  fs::create_symlink("page.png", link);
  ASSERT_TRUE(put(link, "through the link"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(slurp(file), "through the link");

  fs::create_symlink("made.png", dangling);
  ASSERT_TRUE(put(dangling, "made"));
  EXPECT_TRUE(fs::is_symlink(dangling));
  EXPECT_EQ(slurp(dir / "made.png"), "made");

  // An output dropped before it was complete leaves the old file alone.
  {
    rt::SafeFile out;
    ASSERT_TRUE(out.check(file.string(), false) && out.open());
    out.write("half", 4);
  }
  EXPECT_EQ(slurp(file), "through the link");
  EXPECT_EQ(names(), (std::set<std::string>{"page.png", "link.png", "later.png", "made.png"}));
}

// The write calls this process has made, as /proc counts them; -1 where
// it does not.
long long writeCalls() {
  std::ifstream io("/proc/self/io");
  for (std::string line; std::getline(io, line);)
    if (line.rfind("syscw:", 0) == 0) return std::stoll(line.substr(6));
  return -1;
}

// A page reaches the file in one write, new or replaced, whatever bytes
// it holds (line ends too), and as it was given.
TEST_F(OutputTest, APageGoesOutInOneWrite) {
  if (writeCalls() < 0) GTEST_SKIP() << "no count of write calls in /proc/self/io";
  std::string page;
  for (int i = 0; page.size() < 300000; ++i) page += static_cast<char>(i * 7 % 256);
  fs::path file = dir / "page.png";
  for (const char* how : {"new", "replaced"}) {
    SCOPED_TRACE(how);
    rt::SafeFile out;
    ASSERT_TRUE(out.check(file.string(), true) && out.open());
    long long before = writeCalls();
    EXPECT_TRUE(out.write(page.data(), page.size()) && out.commit()) << out.error();
    EXPECT_EQ(writeCalls() - before, 1);
    EXPECT_EQ(slurp(file), page);
  }
}

TEST_F(OutputTest, FifoIsWrittenInPlace) {
  fs::path fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto reader = std::async(std::launch::async, [&] { return slurp(fifo); });
  EXPECT_TRUE(put(fifo, "down the pipe"));
  EXPECT_EQ(reader.get(), "down the pipe");
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(names(), std::set<std::string>{"pipe"});
}

TEST_F(OutputTest, FullDeviceFailsAndStaysADevice) {
  for (fs::path target : {fs::path("/dev/full"), dir / "full"}) {
    if (target != "/dev/full") fs::create_symlink("/dev/full", target);
    rt::SafeFile out;
    ASSERT_TRUE(out.check(target.string(), false) && out.open());
    std::string big(1 << 17, 'x');  // more than is buffered
    EXPECT_FALSE(out.write(big.data(), big.size()));
    EXPECT_FALSE(out.commit());
    EXPECT_EQ(out.error(), "No space left on device");
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
  }
  // A short write fails only when it reaches the device at the end.
  rt::SafeFile out;
  ASSERT_TRUE(out.check("/dev/full", false) && out.open());
  EXPECT_TRUE(out.write("x", 1));
  EXPECT_FALSE(out.commit());
}

TEST_F(OutputTest, ProblemsAreFoundBeforeTheRun) {
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "plain") << "x";
  fs::create_symlink("missing/x.png", dir / "to-missing");
  fs::create_symlink("loop", dir / "loop");
  auto problem = [](const fs::path& p) {
    rt::SafeFile out;
    out.check(p.string(), false);
    return out.error();
  };
  auto shotsProblem = [](const fs::path& p) { return rt::ShotsFolder().make(p.string()); };
  auto quoted = [](const fs::path& p) { return p.string(); };
  EXPECT_EQ(problem(dir / "new.png"), "");
  EXPECT_EQ(problem(dir / "plain"), "");
  EXPECT_EQ(problem("/dev/null"), "");
  EXPECT_EQ(problem(dir / "sub"), "it is a folder");
  EXPECT_EQ(problem(dir / "missing" / "x.png"),
            "the folder " + quoted(dir / "missing") + " does not exist");
  // The folder named is one the path goes down to, not one a ".." after
  // it comes back up from.
  EXPECT_EQ(problem(dir / "nodir" / "x" / ".." / "p.png"), "the folder " + quoted(dir / "nodir") + " does not exist");
  EXPECT_EQ(problem(dir / "nodir" / "x" / "p.png"), "the folder " + quoted(dir / "nodir" / "x") + " does not exist");
  // A link is checked as the path it leads to.
  EXPECT_EQ(problem(dir / "to-missing"), "the folder " + quoted(dir / "missing") + " does not exist");
  EXPECT_EQ(problem(dir / "loop"), "Too many levels of symbolic links");
  EXPECT_EQ(problem(dir / "plain" / "x.png"), quoted(dir / "plain") + " is not a folder");
  EXPECT_EQ(shotsProblem(dir / "a" / "b"), "");
  EXPECT_TRUE(fs::is_directory(dir / "a" / "b"));
  EXPECT_EQ(shotsProblem(dir / "plain" / "b"), quoted(dir / "plain") + " is not a folder");
}

TEST_F(OutputTest, IdentitySeesThroughLinksAndDots) {
  std::ofstream(dir / "t.jsonl") << "x";
  fs::create_directories(dir / "x");
  fs::create_symlink("t.jsonl", dir / "l");
  fs::create_symlink("later.png", dir / "to-later");
  auto id = [](const fs::path& p) {
    rt::SafeFile out;
    EXPECT_TRUE(out.check(p.string(), false)) << p;
    return out.identity();
  };
  EXPECT_EQ(id(dir / "l"), id(dir / "t.jsonl"));
  EXPECT_EQ(id(dir / "x" / ".." / "new.png"), id(dir / "new.png"));
  EXPECT_EQ(id(dir / "to-later"), id(dir / "later.png")) << "a link to nothing yet";
  EXPECT_NE(id(dir / "new.png"), id(dir / "t.jsonl"));
}

TEST_F(OutputTest, ALinkToNothingIsWrittenBesideItsTarget) {
  // Written in place, a write that fails (a full disk) would leave a
  // truncated file at the link's target; written beside it, nothing.
  fs::create_symlink("made.png", dir / "link.png");
  {
    rt::SafeFile out;
    ASSERT_TRUE(out.check((dir / "link.png").string(), false) && out.open());
    out.write("half", 4);
  }
  EXPECT_EQ(names(), std::set<std::string>{"link.png"});
}

}  // namespace
