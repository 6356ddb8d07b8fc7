// Outputs refused before the run: whatever would fail at the end is said
// before the run begins, and a run that cannot begin leaves the folders as
// they were.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/harness.h"

namespace {

using namespace run_harness;

// Whatever would fail at the end is refused before the run, and before its
// window would open: one line, status 2, and the folder as it was.
TEST(Endings, OutputsThatWouldFailAreRefusedBeforeTheRun) {
  Folder f("refused_early");
  std::string d = f.dir.string(), longName = d + "/" + std::string(252, 'n') + ".png";
  bool canUnshare = std::system("unshare -rm true >/dev/null 2>&1") == 0;
  // What the run does not write: a socket, also among the shots or behind
  // a link there, and a block device.
  auto bindSocket = [](const fs::path& path) {
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    std::strncpy(at.sun_path, path.c_str(), sizeof at.sun_path - 1);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at), 0) << path;
    close(s);
  };
  fs::create_directories(f.dir / "shots");
  fs::create_directories(f.dir / "linked");
  bindSocket(f.dir / "sock");
  bindSocket(f.dir / "shots" / "shot-0001.png");
  fs::create_symlink("../sock", f.dir / "linked" / "shot-0002.png");
  bool canMknod = mknod((f.dir / "block").c_str(), S_IFBLK | 0600, makedev(7, 200)) == 0;
  // Two paths to one folder, for a file not there yet.
  fs::create_directories(f.dir / "a");
  fs::create_directories(f.dir / "b");
  // A terminal, which takes a trace but not a PNG's binary data.
  int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  std::string terminalPath = ptsname(terminal);
  int terminalEnd = open(terminalPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminalEnd, 0);
  struct Case {
    const char* name;
    std::vector<std::string> args;  // the program's, or a command that runs it
    std::vector<std::string> env;
    std::string says;
    bool skip = false;
    int out = -1;  // the standard output, when not /dev/null
  };
  const std::string bin = std::string(LESSON_BIN_DIR) + "/kelvaro";
  // A headless run through a shell, its standard error a pipe that passes
  // its lines on, and then `redirections`.
  auto throughPipe = [&](const std::string& options, const std::string& redirections) {
    return std::vector<std::string>{"/bin/bash", "-c",
                                    "set -o pipefail; " + bin + " --headless " + options + " 2>&1 " + redirections +
                                        " | cat >&2"};
  };
  const Case cases[] = {
      {"a name longer than a folder takes",
       {"kelvaro", "--headless", "--png", longName},
       {},
       "--png: cannot write " + d.substr(0, 40)},
      {"in a window, before it opens",
       {"kelvaro", "--trace", longName},
       {"DISPLAY=", "WAYLAND_DISPLAY="},
       "--trace: cannot write "},
      {"a read-only file system",
       {"/usr/bin/unshare", "-rm", "/bin/sh", "-c",
        "mount -t tmpfs -o ro tmpfs " + d + "/ro && exec " + bin + " --headless --png " + d + "/ro/x.png"},
       {},
       "--png: cannot write " + d + "/ro/x.png: the folder " + d + "/ro is on a read-only file system",
       !canUnshare},
      // An empty name names nothing to write, and a name that ends in "/"
      // names a folder.
      {"an empty file name", {"kelvaro", "--headless", "--png", ""}, {}, "--png needs a file name, not an empty one"},
      {"an empty trace name", {"kelvaro", "--headless", "--trace", ""}, {}, "--trace needs a file name, not an empty one"},
      {"an empty folder name", {"kelvaro", "--headless", "--shots", ""}, {}, "--shots needs a folder name, not an empty one"},
      {"a new file's name that ends in /", {"kelvaro", "--headless", "--png", d + "/out.png/"}, {},
       "--png: cannot write " + d + "/out.png/: the name ends in \"/\", so it names a folder, not a file"},
      {"a file's name that ends in /", {"kelvaro", "--headless", "--trace", d + "/plain/"}, {},
       "--trace: cannot write " + d + "/plain/: the name ends in \"/\", so it names a folder, not a file"},
      {"the standard output's name that ends in /", {"kelvaro", "--headless", "--png", "/dev/stdout/"}, {},
       "--png: cannot write /dev/stdout/: the name ends in \"/\", so it names a folder, not a file"},
      // So does a name that ends in "." or "..", also in a folder that
      // does not exist.
      {"a name that ends in . in a new folder", {"kelvaro", "--headless", "--png", d + "/new/."}, {},
       "--png: cannot write " + d + "/new/.: the name ends in \".\", so it names a folder, not a file"},
      {"a name that ends in .. in a new folder", {"kelvaro", "--headless", "--trace", d + "/new/.."}, {},
       "--trace: cannot write " + d + "/new/..: the name ends in \"..\", so it names a folder, not a file"},
      // A descriptor the caller closed names nothing to write, whatever the
      // run opens of its own meanwhile (a writer for a standard error that
      // is a pipe, or a folder looked into, takes the lowest number free).
      {"a descriptor the caller closed", throughPipe("--png /dev/fd/3", "3>&-"), {},
       "--png: cannot write /dev/fd/3: descriptor 3 is closed"},
      {"a descriptor the caller closed, named in /proc", throughPipe("--png /proc/self/fd/3", "3>&-"), {},
       "--png: cannot write /proc/self/fd/3: descriptor 3 is closed"},
      {"the standard output closed, with the standard input", throughPipe("--png /dev/stdout", "0<&- 1>&-"), {},
       "--png: cannot write /dev/stdout: the standard output is closed"},
      // Also the number the run's own folders take as it follows the path,
      // or that an output named before it, or the shots' folder, takes.
      {"a descriptor the caller closed, which the run's folders take", throughPipe("--png /dev/fd/5", "5>&-"), {},
       "--png: cannot write /dev/fd/5: descriptor 5 is closed"},
      {"a descriptor the caller closed, beside --png", throughPipe("--png " + d + "/p.png --trace /dev/fd/3", "3>&-"),
       {}, "--trace: cannot write /dev/fd/3: descriptor 3 is closed"},
      {"a descriptor the caller closed, beside --shots", throughPipe("--shots " + d + "/s/t --trace /dev/fd/3", "3>&-"),
       {}, "--trace: cannot write /dev/fd/3: descriptor 3 is closed"},
      // An output written in place into a shot's file, whatever its path.
      {"the standard output redirected into a shot's file",
       {"/bin/sh", "-c", bin + " --headless --keys 1 --shots " + d + "/d1 --trace /dev/stdout >" + d + "/d1/shot-0001.png"},
       {},
       "--trace and the shot " + d + "/d1/shot-0001.png name the same file"},
      {"a descriptor the caller closed, without /proc",
       {"/usr/bin/unshare", "-rm", "/bin/sh", "-c",
        "mount -t tmpfs none /proc && exec " + bin + " --headless --png /dev/fd/5 5>&-"},
       {},
       "--png: cannot write /dev/fd/5: descriptor 5 is closed",
       !canUnshare || LESSON_SANITIZED},
      {"a socket", {"kelvaro", "--headless", "--png", d + "/sock"}, {},
       "--png: cannot write " + d + "/sock: it is a socket, which the run does not write"},
      {"a socket as the trace", {"kelvaro", "--headless", "--trace", d + "/sock"}, {},
       "--trace: cannot write " + d + "/sock: it is a socket, which the run does not write"},
      {"a socket under a shot's name", {"kelvaro", "--headless", "--keys", "1", "--shots", d + "/shots"}, {},
       "--shots: cannot write into " + d + "/shots: " + d +
           "/shots/shot-0001.png is a socket, which the run does not write"},
      {"a link to a socket under a shot's name", {"kelvaro", "--headless", "--keys", "1", "--shots", d + "/linked"}, {},
       "--shots: cannot write into " + d + "/linked: " + d +
           "/linked/shot-0002.png leads to a socket, which the run does not write"},
      {"a block device stays a block device", {"kelvaro", "--headless", "--png", d + "/block"}, {},
       "--png: cannot write " + d + "/block: it is a block device, which the run does not write", !canMknod},
      {"a terminal as the standard output, for a PNG", {"kelvaro", "--headless", "--png", "/dev/stdout"}, {},
       "--png: cannot write /dev/stdout: the standard output is a terminal, and a PNG is binary data", false,
       terminalEnd},
      {"a terminal by its name, for a PNG", {"kelvaro", "--headless", "--png", terminalPath}, {},
       "--png: cannot write " + terminalPath + ": it is a terminal, and a PNG is binary data"},
      {"two paths to one new file, through a bind mount",
       {"/usr/bin/unshare", "-rm", "/bin/sh", "-c",
        "mount --bind " + d + "/a " + d + "/b && exec " + bin + " --headless --png " + d + "/a/x.out --trace " + d +
            "/b/x.out"},
       {},
       "--png and --trace name the same file",
       !canUnshare},
      // Open for reading only, here on /dev/null, which would take the page
      // if it were opened anew for writing.
      {"the standard input, read-only", {"kelvaro", "--headless", "--png", "/dev/stdin"}, {},
       "--png: cannot write /dev/stdin: "},
  };
  fs::create_directories(f.dir / "ro");
  put(f.dir / "plain", "plain");
  fs::create_directories(f.dir / "d1");
  put(f.dir / "d1" / "shot-0001.png", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.skip) {
      std::printf("[ skipped  ] %s: not here (no user namespaces, no block devices, or a sanitizer build)\n", c.name);
      continue;
    }
    auto before = f.entries();
    std::vector<std::string> env = c.env;
    env.push_back(kNoLeaks);
    Spawn s(c.args, env, f.dir.parent_path() / ("err_" + std::to_string(getpid())));
    s.outPipe = c.out;
    Outcome o = run(s);
    EXPECT_EQ(o.ending, 2);
    EXPECT_EQ(f.entries(), before);
    EXPECT_EQ(o.says.size(), 1u);
    if (!o.says.empty()) {
      EXPECT_EQ(o.says[0].rfind(c.says, 0), 0u) << o.says[0];
    }
  }
  fs::remove(f.dir.parent_path() / ("err_" + std::to_string(getpid())));
  EXPECT_EQ(fs::status(f.dir / "sock").type(), fs::file_type::socket);
  EXPECT_EQ(fs::status(f.dir / "shots" / "shot-0001.png").type(), fs::file_type::socket);
  if (canMknod) {
    EXPECT_TRUE(fs::is_block_file(f.dir / "block"));
  }
  // A trace is text, which a terminal takes.
  fs::path err = f.dir.parent_path() / ("err_" + std::to_string(getpid()));
  Spawn traced({"kelvaro", "--headless", "--keys", "1", "--trace", "/dev/stdout"}, {kNoLeaks}, err);
  traced.outPipe = terminalEnd;
  pid_t pid = start(traced);
  close(terminalEnd);
  std::string shown;
  char buf[4096];
  // Read until the run is gone and the terminal holds nothing more of it.
  for (;;) {
    bool gone = !alive(pid);
    pollfd p{terminal, POLLIN, 0};
    if (poll(&p, 1, gone ? 0 : 50) == 1 && (p.revents & POLLIN)) {
      ssize_t n = read(terminal, buf, sizeof buf);
      if (n > 0) shown.append(buf, static_cast<size_t>(n));
      if (n > 0 || (n < 0 && errno == EINTR)) continue;
    }
    if (gone) break;
  }
  close(terminal);
  EXPECT_EQ(ending(pid), 0);
  EXPECT_EQ(linesOf(slurp(err)), std::vector<std::string>{});
  EXPECT_NE(shown.find("{\"op\":\"KEY\""), std::string::npos) << shown.substr(0, 200);
  fs::remove(err);
}

// A descriptor link in /proc is a descriptor, never a name, however the
// path spells it: another process's descriptor that the run does not hold
// is refused with one line that says what it leads to, and nothing is made
// or replaced under the name its link's text gives; the parent's
// descriptor that the run holds too is written in place. What else /proc
// holds is said for what it is.
TEST(Endings, ADescriptorInProcIsNeverFollowedByItsText) {
  const std::string bin = std::string(LESSON_BIN_DIR) + "/kelvaro";
  const std::string kNoName =
      " that the run does not hold: the run writes in place only a descriptor of its own, and takes a "
      "descriptor's link for no name \\(see --help\\)";
  const std::string kNoProcFile = " is a file of /proc that is no descriptor: the run writes no such file \\(see --help\\)";
  struct Case {
    const char* name;
    std::string script;  // run by bash in the folder, {run} the program's run, `$$` the shell
    std::string says;    // a pattern, {pid} the shell's number; "" where the run ends 0
  };
  const std::string headless = bin + " --headless --keys '1 Enter'";
  const Case cases[] = {
      {"the parent's descriptor of a removed file",
       "exec 3>dl; rm dl; {run} --trace /proc/$$/fd/3 3>&-; exit $?",
       "--trace: cannot write /proc/{pid}/fd/3: /proc/{pid}/fd/3 is descriptor 3 of process {pid}, which leads to a "
       "removed file" + kNoName},
      {"the parent's descriptor of a pipe", "exec 3> >(cat >/dev/null); {run} --trace /proc/$$/fd/3 3>&-; exit $?",
       "--trace: cannot write /proc/{pid}/fd/3: /proc/{pid}/fd/3 is descriptor 3 of process {pid}, which leads to a "
       "pipe" + kNoName},
      {"the parent's descriptor of a file that the run does not hold, through its thread's list",
       "exec 3>>other; {run} --png /proc/$$/task/$$/fd/..//fd/3 3>&-; exit $?",
       "--png: cannot write /proc/{pid}/task/{pid}/fd/..//fd/3: /proc/{pid}/task/{pid}/fd/../fd/3 is descriptor 3 of "
       "process {pid}, which leads to a file" + kNoName},
      {"the parent's descriptor of a folder, as --shots", "exec 3<sub; {run} --shots /proc/$$/fd/3 3<&-; exit $?",
       "--shots: cannot write into /proc/{pid}/fd/3: /proc/{pid}/fd/3 is descriptor 3 of process {pid}, which "
       "leads to a folder" + kNoName},
      {"a descriptor the parent does not have", "{run} --trace /proc/$$/fd/9 9>&-; exit $?",
       "--trace: cannot write /proc/{pid}/fd/9: /proc/{pid}/fd/9 is descriptor 9 of process {pid}, which is closed "
       "\\(see --help\\)"},
      {"the parent's descriptor that the run holds too", "exec >>log; {run} --trace /proc/$$/fd/1; exit $?", ""},
      // What a process holds in /proc beside its descriptors is no name
      // either, nor is a folder that the descriptor holds once removed.
      {"the program another process runs, by its link in /proc",
       "./prog 60 & p=$!; {run} --png /proc/$p/exe; s=$?; kill $p; exit $s",
       "--png: cannot write /proc/([0-9]+)/exe: /proc/\\1/exe is a link of /proc to what a process holds: the run "
       "writes through no such link \\(see --help\\)"},
      {"a removed folder that the run holds, as --shots", "mkdir gone; exec 3<gone; rmdir gone; {run} --shots /dev/fd/3",
       "--shots: cannot write into /dev/fd/3: /dev/fd/3 is a folder that was removed \\(see --help\\)"},
      {"a removed folder that a process is in, by its link in /proc",
       "mkdir gone; cd gone; rmdir ../gone; {run} --png /proc/$$/cwd/x.png; exit $?",
       "--png: cannot write /proc/{pid}/cwd/x.png: /proc/{pid}/cwd is a folder that was removed \\(see --help\\)"},
      {"what /proc says of a descriptor", "{run} --trace /proc/$$/fdinfo/1; exit $?",
       "--trace: cannot write /proc/{pid}/fdinfo/1: /proc/{pid}/fdinfo/1" + kNoProcFile},
      {"the environment of a process", "{run} --png /proc/$$/environ; exit $?",
       "--png: cannot write /proc/{pid}/environ: /proc/{pid}/environ" + kNoProcFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder f("descriptors");
    fs::create_directories(f.dir / "sub");
    put(f.dir / "other", "");
    put(f.dir / "log", "before\n");
    fs::copy_file("/bin/sleep", f.dir / "prog");
    fs::permissions(f.dir / "prog", fs::perms(0755));
    std::string script = std::regex_replace(c.script, std::regex("\\{run\\}"), headless);
    Spawn s({"/bin/bash", "-c", "echo $$ >pid; " + script}, {kNoLeaks}, f.dir.string() + ".err");
    s.cwd = f.dir;
    Outcome o = run(s);
    fs::remove(s.err);
    std::string pid = slurp(f.dir / "pid");
    pid = pid.substr(0, pid.find('\n'));
    if (c.says.empty()) {
      EXPECT_EQ(o.ending, 0);
      EXPECT_EQ(o.says, std::vector<std::string>{});
      std::string log = slurp(f.dir / "log");
      EXPECT_EQ(log.rfind("before\n", 0), 0u) << log.substr(0, 100);
      if (log.rfind("before\n", 0) != 0) continue;
      put(f.dir / "log", log.substr(7));
      expectWholeTrace(f.dir / "log");
      continue;
    }
    EXPECT_EQ(o.ending, 2);
    EXPECT_EQ(o.says.size(), 1u);
    std::string said = o.says.empty() ? "" : o.says[0];
    EXPECT_TRUE(std::regex_match(said, std::regex(std::regex_replace(c.says, std::regex("\\{pid\\}"), pid))))
        << said;
    EXPECT_EQ(f.entries(), (std::set<std::string>{"log", "other", "pid", "prog", "sub"}));
    EXPECT_EQ(slurp(f.dir / "prog"), slurp("/bin/sleep"));
    EXPECT_EQ(slurp(f.dir / "other"), "");
    EXPECT_EQ(slurp(f.dir / "log"), "before\n");
  }
}

// Without /proc, the caller's descriptors open at the start are known all
// the same, however they were opened: a folder held as a path only
// (O_PATH), which poll() does not look at, is the --shots folder it holds;
// a file held as a path only is not open for writing; a file held open,
// far from the standard ones, is appended to; a number the caller does not
// hold is closed.
TEST(Endings, WithoutProcTheCallersDescriptorsAreKnown) {
  // The sanitizers read their maps from /proc.
  if (LESSON_SANITIZED || std::system("unshare -rm true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no user namespaces here, or a sanitizer build";
  Folder f("unlisted");
  fs::create_directories(f.dir / "held");
  put(f.dir / "log", "before\n");
  put(f.dir / "path", "");
  // Held by the test at numbers of its choosing, and so by the run.
  const std::pair<std::string, int> held[] = {{"held", O_PATH | O_DIRECTORY}, {"path", O_PATH}, {"log", O_WRONLY | O_APPEND}};
  int number = 40;
  for (const auto& [name, flags] : held) {
    int fd = open((f.dir / name).c_str(), flags | O_CLOEXEC);
    ASSERT_GE(fd, 0) << name;
    int at = number++;
    ASSERT_EQ(dup2(fd, at), at);
    close(fd);
  }
  struct Case {
    const char* name;
    std::string options;
    std::string says;  // "" where the run ends 0
  };
  const Case cases[] = {
      {"a folder held as a path only, as --shots", "--shots /dev/fd/40", ""},
      {"a file held as a path only", "--trace /dev/fd/41",
       "--trace: cannot write /dev/fd/41: descriptor 41 is not open for writing (see --help)"},
      {"a file held open for appending", "--trace /dev/fd/42", ""},
      {"a number the caller does not hold", "--trace /dev/fd/99",
       "--trace: cannot write /dev/fd/99: descriptor 99 is closed (see --help)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = run({{"/usr/bin/unshare", "-rm", "/bin/sh", "-c",
                      "mount -t tmpfs none /proc && exec " + std::string(LESSON_BIN_DIR) +
                          "/kelvaro --headless --keys 1 " + c.options},
                     {kNoLeaks},
                     f.dir.string() + ".err"});
    EXPECT_EQ(o.ending, c.says.empty() ? 0 : 2);
    EXPECT_EQ(o.says, c.says.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.says});
  }
  fs::remove(f.dir.string() + ".err");
  for (int fd = 40; fd < number; ++fd) close(fd);
  EXPECT_TRUE(fs::exists(f.dir / "held" / "shot-0001.png"));
  EXPECT_EQ(slurp(f.dir / "path"), "");
  std::string log = slurp(f.dir / "log");
  ASSERT_EQ(log.rfind("before\n", 0), 0u) << log.substr(0, 100);
  put(f.dir / "log", log.substr(7));
  expectWholeTrace(f.dir / "log");
}

// A run that cannot begin after it made folders for --shots (here on a
// file system that runs out of inodes) takes them back: with status 2, the
// outputs are as they were before the run.
TEST(Endings, ARunThatCannotBeginTakesBackTheFoldersItMade) {
  if (std::system("unshare -rm true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no user namespaces here";
  struct Case {
    const char* name;
    int inodes;  // the file system's, its root folder's among them
    std::string says;
  };
  const Case cases[] = {
      {"the second folder cannot be made", 2,
       "--shots: cannot write into {d}/full/a/b: cannot make {d}/full/a/b: No space left on device (see --help)"},
      {"--png cannot be made once the folders are", 3,
       "--png: cannot write {d}/full/x.png: No space left on device (see --help)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder f("unmade");
    std::string d = f.dir.string();
    fs::create_directories(f.dir / "full");
    // The mount is the run's own: what it holds afterwards is listed from
    // inside, into a file outside it.
    std::string script = "mount -t tmpfs -o nr_inodes=" + std::to_string(c.inodes) + " tmpfs " + d + "/full && " +
                         std::string(LESSON_BIN_DIR) + "/kelvaro --headless --keys 1 --shots " + d +
                         "/full/a/b --png " + d + "/full/x.png; s=$?; ls -A " + d + "/full >" + d + "/left; exit $s";
    Outcome o = run({{"/usr/bin/unshare", "-rm", "/bin/sh", "-c", script}, {kNoLeaks}, f.dir / "err"});
    EXPECT_EQ(o.ending, 2);
    EXPECT_EQ(o.says, std::vector<std::string>{std::regex_replace(c.says, std::regex("\\{d\\}"), d)});
    EXPECT_EQ(slurp(f.dir / "left"), "");
  }
}

// A --shots path of more missing folders than a signal could take back is
// refused, said so, and the folders made are taken back.
TEST(Endings, AShotsPathTooDeepToTakeBackIsRefusedWithNothingLeft) {
  Folder f("deep");
  std::string path = f.dir.string();
  for (int depth = 1; depth <= 70; ++depth) path += "/d";
  Outcome o = run({{std::string(LESSON_BIN_DIR) + "/kelvaro", "--headless", "--keys", "1", "--shots", path},
                   {kNoLeaks}, f.dir.string() + ".err"});
  EXPECT_EQ(o.ending, 2);
  // The paths are shown shortened, as long ones are.
  ASSERT_EQ(o.says.size(), 1u);
  EXPECT_TRUE(o.says[0].starts_with("--shots: cannot write into ")) << o.says[0];
  EXPECT_TRUE(o.says[0].ends_with(": the run makes too many files and folders at once to take them back on a signal "
                                  "(see --help)"))
      << o.says[0];
  EXPECT_FALSE(fs::exists(f.dir / "d"));
}


}  // namespace
