// Outputs written into folders and over files already there: what a folder
// takes, what a replaced file keeps, and a stream written where it stands.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/harness.h"

namespace {

using namespace run_harness;

// What a folder takes is written: the longest name it takes, shots whose
// paths are longer than the system's limit for a path, and one device that
// throws writes away shared by two outputs.
TEST(Endings, WhatAFolderTakesIsWritten) {
  Folder f("taken_whole");
  std::string name255 = std::string(251, 'n') + ".png";
  // A folder whose path is a little shorter than the limit.
  fs::path deep = f.dir;
  while (deep.string().size() < PATH_MAX - 220) deep /= std::string(200, 'd');
  deep /= std::string(PATH_MAX - 8 - deep.string().size(), 's');
  ASSERT_LT(deep.string().size(), static_cast<size_t>(PATH_MAX));
  fs::create_directories(deep);
  Outcome o = run({{"kelvaro", "--headless", "--keys", "1 Enter", "--png", (f.dir / name255).string(), "--shots",
                    deep.string(), "--trace", "/dev/null"},
                   {kNoLeaks},
                   f.dir / "err"});
  EXPECT_EQ(o.ending, 0);
  EXPECT_EQ(o.says, std::vector<std::string>{});
  expectWholePng(f.dir / name255);
  int folder = open(deep.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  for (const char* shot : {"shot-0001.png", "shot-0002.png"}) {
    struct stat st;
    EXPECT_EQ(fstatat(folder, shot, &st, 0), 0) << shot;
    EXPECT_GT(st.st_size, 100) << shot;
  }
  close(folder);
  o = run({{"kelvaro", "--headless", "--keys", "1", "--png", "/dev/null", "--trace", "/dev/null"}, {kNoLeaks}, f.dir / "err"});
  EXPECT_EQ(o.ending, 0);
  EXPECT_EQ(o.says, std::vector<std::string>{});
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  // A run started without its standard streams, whose numbers its own
  // files and folders may then take: they are not written as streams, and
  // what a library writes to the streams meanwhile (fontconfig's report of
  // each font it matches, asked for by the environment) goes into none of
  // them. Each output is the same as a run's that has its streams; a run
  // with one output has the fewest folders of its own on those numbers.
  std::string keys = "1 Enter";
  for (int i = 0; i < 30; ++i) keys += " Space Space Esc 1 Enter";
  const std::vector<std::string> both = {"--png", "p.png", "--trace", "t.jsonl"}, pngOnly = {"--png", "p.png"},
                                 traceOnly = {"--trace", "t.jsonl"};
  for (const std::vector<std::string>& given : {both, pngOnly, traceOnly}) {
    Folder g("streamless"), withStreams("with_streams");
    for (const Folder* into : {&withStreams, &g}) {
      std::vector<std::string> args = {"kelvaro", "--headless", "--keys", keys};
      for (size_t i = 0; i < given.size(); i += 2)
        args.insert(args.end(), {given[i], (into->dir / given[i + 1]).string()});
      Spawn s(args, {kNoLeaks, "FC_DEBUG=1"}, f.dir / "err");
      if (into == &g) s.closed = {0, 1, 2};
      EXPECT_EQ(run(s).ending, 0);
    }
    expectOnlyWholeOutputs(g);
    for (size_t i = 0; i < given.size(); i += 2) {
      SCOPED_TRACE(given[i]);
      fs::path made = g.dir / given[i + 1];
      if (given[i] == "--png") expectWholePng(made);
      else expectWholeTrace(made);
      EXPECT_TRUE(slurp(made) == slurp(withStreams.dir / given[i + 1])) << "not what a run with its streams writes";
    }
  }
  // The program's own standard output, a pipe, in a process namespace of
  // its own where its number is not the one /proc knows it by.
  if (std::system("unshare -rpf true >/dev/null 2>&1") != 0) {
    std::printf("[ skipped  ] the standard output in another process namespace: no user namespaces here\n");
    return;
  }
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  Spawn inNamespace({"/usr/bin/unshare", "-rpf", std::string(LESSON_BIN_DIR) + "/kelvaro", "--headless", "--keys", "1",
                     "--png", "/dev/stdout"},
                    {kNoLeaks}, f.dir / "err");
  inNamespace.outPipe = ends[1];
  pid_t pid = start(inNamespace);
  close(ends[1]);
  std::string png;
  char buf[65536];
  for (ssize_t n; (n = read(ends[0], buf, sizeof buf)) != 0;)
    if (n > 0) png.append(buf, static_cast<size_t>(n));
    else if (errno != EINTR) break;
  close(ends[0]);
  EXPECT_EQ(ending(pid), 0);
  EXPECT_EQ(linesOf(slurp(f.dir / "err")), std::vector<std::string>{});
  put(f.dir / "out.png", png);
  expectWholePng(f.dir / "out.png");
}

// A file replaced keeps its permission bits, but for the set-ID bits, and
// its group where the user may give it that group; where not, the group
// bits go with the group. A link leads to the file replaced. A new file
// has the mode the umask leaves.
TEST(Endings, AReplacedFileKeepsItsModeAndItsGroupWhereItMay) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to make files of other users and groups";
  constexpr gid_t kTheirs = 1234;
  struct Case {
    const char* name;
    mode_t mode;           // the old file's; 0: there is none
    gid_t group = 0;       // its group
    bool asNobody = false; // the run is nobody's, the folder and the file too
    std::vector<gid_t> groups = {};
    bool throughLink = false;
    gid_t wantGroup = 0;
    mode_t wantMode = 0;
  };
  mode_t mask = umask(022);
  umask(mask);
  const Case cases[] = {
      {"a 0640 file", 0640, 0, false, {}, false, 0, 0640},
      {"a 0600 file through a link", 0600, 0, false, {}, true, 0, 0600},
      {"set-ID bits", 06755, 0, false, {}, false, 0, 0755},
      {"a group the user is in", 0640, kTheirs, true, {kTheirs}, false, kTheirs, 0640},
      {"a group the user may not give", 0664, kTheirs, true, {}, false, kNogroup, 0604},
      {"a new file", 0, 0, false, {}, false, 0, 0666 & ~mask},
  };
  Folder f("replaced");
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path dir = f.dir / std::to_string(++n), file = dir / "p.png", link = dir / "link.png", err = f.dir / "err";
    fs::create_directories(dir);
    uid_t owner = c.asNobody ? kNobody : 0;
    ASSERT_EQ(chown(dir.c_str(), owner, c.asNobody ? kNogroup : 0), 0);
    if (c.mode != 0) {
      put(file, "before");
      ASSERT_EQ(chown(file.c_str(), owner, c.group), 0);
      ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
    }
    if (c.throughLink) fs::create_symlink("p.png", link);
    Spawn s({"kelvaro", "--headless", "--keys", "1", "--png", (c.throughLink ? link : file).string()}, {kNoLeaks}, err);
    s.asNobody = c.asNobody;
    s.groups = c.groups;
    Outcome o = run(s);
    EXPECT_EQ(o.ending, 0);
    EXPECT_EQ(o.says, std::vector<std::string>{});
    expectWholePng(file);
    if (c.throughLink) {
      EXPECT_TRUE(fs::is_symlink(link));
    }
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, c.wantGroup);
    EXPECT_EQ(st.st_mode & 07777, c.wantMode) << std::oct << (st.st_mode & 07777);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), c.throughLink ? 2 : 1)
        << "a file is left beside it";
    fs::remove(err);
  }
}

// The caller's own descriptor is written where it stands: a trace on the
// standard output that the shell opened for appending comes after what
// the file held.
TEST(Endings, ATraceOnTheStandardOutputAppends) {
  Folder f("appended");
  fs::path log = f.dir / "log";
  put(log, "before\n");
  std::string command = kNoLeaks + " " + std::string(LESSON_BIN_DIR) +
                        "/kelvaro --headless --keys 1 --trace /dev/stdout >>" + log.string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string text = slurp(log);
  ASSERT_EQ(text.rfind("before\n", 0), 0u) << text.substr(0, 100);
  put(log, text.substr(7));
  expectWholeTrace(log);
}

}  // namespace
