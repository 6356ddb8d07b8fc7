// Start-up, the error screen and the headless driver end to end.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <regex>
#include <vector>

#include "framework/framework.h"
#include "runtime/basic.h"
#include "runtime/exit_status.h"
#include "runtime/runtime.h"
#include "tests/harness.h"
#include "tools/virtual_display.h"

namespace {

// CHECK is made reachable from the tests, and the Framework constructors are inherited.
struct Probe : Framework {
  using Framework::CHECK;
  using Framework::Framework;
};

// Start-up stopped where the main menu would begin drawing.
struct StartOnly : Probe {
  using Probe::Probe;
  // An empty MainMenu lets StartUp return once it has set its values, instead of drawing the menu
  // and waiting for keys.
  void MainMenu() override {}
};

// The title comes from the constructor's second argument. Start-up picks the half-width form of
// the font name, not the full-width one the prompt fixture sets.
TEST(StartUp, SetsTheStartValuesAndSeedsFromTheFixedSeed) {
  rt::Runtime r(1920, 1080);
  StartOnly p(r, "Kelvaro");
  EXPECT_EQ(p.RunGuarded([&] {
    p.StartUp();
  }), 0);
  EXPECT_EQ(p.CCC1, 4);
  EXPECT_EQ(p.KAIX, 1056);
  EXPECT_EQ(p.KAIY, 648);
  EXPECT_EQ(p.TITLE_S, "Kelvaro");
  EXPECT_EQ(p.PI, 0) << "PI is set by the figure routines, never at start-up";
  EXPECT_EQ(r.GETDRAWWIDTH(), 3);
  EXPECT_EQ(r.fontName(), "ｺﾞｼｯｸ");
  // X_A is sized to a bound of 40, and G_A's second dimension to 2.
  EXPECT_EQ(p.X_A.bound(), 40);
  EXPECT_EQ(p.G_A.bound2(), 2);
}

// The two seeds add the same three numbers in a different order, so both equal 60 and must give
// the same 20 values, each in [0, 1).
TEST(StartUp, SameSeedSameSequence) {
  rt::Runtime a(10, 10), b(10, 10);
  a.RANDOMIZE(10 + 20 + 30);
  b.RANDOMIZE(20 + 10 + 30);
  for (int i = 0; i < 20; ++i) {
    float v = a.RND();
    EXPECT_EQ(v, b.RND());
    EXPECT_GE(v, 0.0f);
    EXPECT_LT(v, 1.0f);
  }
}

TEST(ErrorScreen, ShowsLineAndErrorAndEndsWithStatus3) {
  rt::Runtime r(1920, 1080);
  r.recordTrace(true);
  Probe p(r, "Kelvaro");
  int line = 0;
  int status = p.RunGuarded([&] {
    p.SETFONTNAME("ゴシック");
    p.SETFONTBOLD(-1);
    // volatile stops the compiler from folding 6 / 0 into a constant, so the division happens at
    // run time.
    volatile float zero = 0;
    p.A = 6 / zero;
    // The line number is taken from the CHECK call below, the line the error screen must report.
    line = __LINE__ + 1;
    p.CHECK();
  });
  // After an error the screen is cleared and a single message is drawn, with the line number and
  // error 11, in colour 13 at 288,432. It keeps the caller's font and bold, and the run ends with
  // status 3.
  EXPECT_EQ(status, 3);
  ASSERT_EQ(r.trace().size(), 2u);
  EXPECT_EQ(r.trace()[0], R"({"op":"CLS"})");
  EXPECT_EQ(r.trace()[1],
            R"({"op":"SYMBOL","x":288,"y":432,"text":" )" + std::to_string(line) +
                R"(, 11エラーが発生しました。マウスで×をクリックして下さい。","mh":1,"mv":1,"colour":13,"font":"ゴシック","size":16,"bold":true,"italic":false})");
}

// The error is raised while measuring is on, yet the clear and the message are still recorded, so
// measuring does not hide the error screen.
TEST(ErrorScreen, ErrorWhileMeasuringStillShows) {
  rt::Runtime r(200, 200);
  r.recordTrace(true);
  Probe p(r, "Kelvaro");
  int status = p.RunGuarded([&] {
    r.beginMeasure();
    rt::raise(rt::kSubscriptOutOfRange, "subscript out of range");
  });
  EXPECT_EQ(status, 3);
  EXPECT_EQ(r.trace().size(), 2u);
}

// The programs themselves, started as a teacher or a script would.
int runBinary(const std::string& args) {
  // The command goes through the shell with stderr thrown away. A run ended by a signal gives -1
  // rather than an exit status.
  int rc = std::system((std::string(LESSON_BIN_DIR) + "/" + args + " 2>/dev/null").c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

TEST(Headless, WritesPngAndValidTraceAndExitsCleanly) {
  namespace fs = std::filesystem;
  // The process id keeps the folders of concurrent test runs apart.
  fs::path dir = fs::temp_directory_path() / ("headless_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const char* program : {"kelvaro", "sindrel", "orbanet", "dravolin"}) {
    fs::path png = dir / (std::string(program) + ".png"), trace = dir / "t.jsonl";
    EXPECT_EQ(runBinary(std::string(program) + " --headless --keys \"1 Enter\" --png " +
                        png.string() + " --trace " + trace.string() + " --shots " +
                        (dir / "shots").string()),
              0)
        << program;
    // Each program must write a PNG of more than 100 bytes and at least its first shot.
    EXPECT_GT(fs::file_size(png), 100u) << program;
    EXPECT_TRUE(fs::exists(dir / "shots" / "shot-0001.png")) << program;
    std::ifstream in(trace);
    std::string line;
    // A trace line is one JSON object whose first member is "op", naming one of six operations,
    // optionally followed by lowercase-keyed fields.
    std::regex shape(R"re(^\{"op":"(LINE|CIRCLE|CONNECT|SYMBOL|CLS|KEY)"(,"[a-z0-9]+":.*)?\}$)re");
    int n = 0;
    while (std::getline(in, line)) {
      ++n;
      EXPECT_TRUE(std::regex_match(line, shape)) << line;
    }
    // An empty trace would pass the shape check, so at least one line is required.
    EXPECT_GT(n, 0) << program;
  }
  fs::remove_all(dir);
}

// An empty folder of this test process, with an empty "shots" folder in it.
std::filesystem::path freshFolder(const std::string& name) {
  namespace fs = std::filesystem;
  // Anything left under the same name by an earlier process with this id is removed first.
  fs::path dir = fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "shots");
  return dir;
}

// A program run through the shell: its exit status and what it said on stderr.
struct Outcome {
  int status;
  std::string err;
};

// shellFirst runs in the same shell ahead of the program, so anything it sets, such as a ulimit,
// applies to the program too. stderr is captured in a file that is deleted after it is read.
Outcome runProgram(const std::string& args, const std::string& shellFirst = "") {
  namespace fs = std::filesystem;
  fs::path err = fs::temp_directory_path() / ("stderr_" + std::to_string(::getpid()));
  int rc = std::system((shellFirst + LESSON_BIN_DIR + "/" + args + " 2>" + err.string()).c_str());
  std::ifstream in(err);
  Outcome o{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1,
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
  fs::remove(err);
  return o;
}

// The usage a person reads at a terminal: the options, the exit statuses,
// how outputs are written and what a signal does, in at most 40 lines.
TEST(Headless, HelpListsOptionsKeysAndStatuses) {
  namespace fs = std::filesystem;
  fs::path out = fs::temp_directory_path() / ("help_" + std::to_string(::getpid()));
  EXPECT_EQ(runBinary("kelvaro --help >" + out.string()), 0);
  std::ifstream in(out);
  std::string help((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* word :
       {"--headless", "--keys", "--png", "--shots", "--trace", "--size", "--seed", "--help", "Backspace", "Esc",
        "16384", "4294967295", "Exit status", "  5  an output", "  6  the display was lost", "128 plus",
        "printable ASCII", "SIGHUP, SIGINT (Ctrl-C), SIGTERM or SIGQUIT", "temporary files are removed",
        "/dev/stdout is written in place"})
    EXPECT_NE(help.find(word), std::string::npos) << word;
  // At most 40 newlines in all, and no line longer than 80 characters. The width loop only sees
  // lines that end in a newline.
  EXPECT_LE(std::count(help.begin(), help.end(), '\n'), 40);
  for (size_t from = 0, end; (end = help.find('\n', from)) != std::string::npos; from = end + 1)
    EXPECT_LE(end - from, 80u) << help.substr(from, end - from);
  fs::remove(out);
}

// Every refusal must end with status 2 and one stderr line under 300 bytes that names its limit.
TEST(Headless, RefusalsNameTheirLimitAndLeaveNothingBehind) {
  namespace fs = std::filesystem;
  fs::path dir = freshFolder("refused");
  std::string d = dir.string();
  // Links are checked as the paths they lead to.
  fs::create_symlink("a", dir / "b");
  // "b" leads to "a" in the same folder, so --png a with --trace b name one file. "to-missing"
  // leads into a folder that does not exist.
  fs::create_symlink("missing/x.png", dir / "to-missing");
  struct Case {
    std::string args, says;
  };
  const Case cases[] = {
      {"--bogus", "--seed --help"},
      {"--size 12", "WIDTHxHEIGHT"},
      {"--size 16385x10", "from 1 to 16384"},
      {"--size 0x10", "from 1 to 16384"},
      {"--seed -4", "from 0 to 4294967295"},
      {"--keys \"Enter Foo\"", "Backspace"},
      {"--png", "needs a value"},
      {"--png /nonexistent/dir/x.png", "/nonexistent/dir does not exist"},
      {"--trace /nonexistent/dir/t.jsonl", "/nonexistent/dir does not exist"},
      {"--png " + d, "is a folder"},
      {"--shots " + d + "/new --bogus", "unknown option"},
      {"--trace " + d + "/new/t.jsonl --shots " + d + "/other", "the folder " + d + "/new does not exist"},
      {"--png " + d + "/x --trace " + d + "/x", "--png and --trace name the same file"},
      {"--png " + d + "/x --trace " + d + "/../" + dir.filename().string() + "/x", "same file"},
      {"--png /dev/full --trace /dev/full", "same file"},
      {"--shots " + d + "/shots --png " + d + "/shots/shot-0002.png", "one of the shots"},
      {"--png " + d + "/a --trace " + d + "/b", "--png and --trace name the same file"},
      {"--png " + d + "/to-missing", "the folder " + d + "/missing does not exist"},
      {"--trace " + d + "/t.jsonl --png /dev/stdout >&-", "the standard output is closed"},
      {"--keys \"$(printf 'a b\\033[2J')\"", "unknown key \"b\\x1b[2J\""},
      {"--keys é", "a key is one printable ASCII character"},
      {"\"$(printf -- '--bo\\ngus')\"", "unknown option \"--bo\\ngus\""},
      {"--keys " + std::string(100000, 'k'), "[cut from 100000 bytes]"},
  };
  // "--keys 1" comes before each case, so a case that repeats an option gives a later value.
  for (const Case& c : cases) {
    Outcome o = runProgram("kelvaro --headless --keys 1 " + c.args);
    std::string args = c.args.substr(0, 80);
    EXPECT_EQ(o.status, 2) << args;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << args << ": " << o.err;
    // One short line, with nothing in it a terminal would obey.
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_LT(o.err.size(), 300u) << args;
    // The final newline is left out of the control-character check. This is how escape bytes from
    // the key or option text must be shown, as \x1b or \n, and never passed through raw.
    EXPECT_TRUE(std::none_of(o.err.begin(), o.err.end() - 1, [](char ch) { return ch >= 0 && ch < 0x20; }))
        << o.err;
  }
  // Nothing was made: no folder, no file, no half-written one.
  std::vector<std::string> left;
  // Only the two links and the pre-made shots folder may remain after all the refusals.
  for (const auto& e : fs::recursive_directory_iterator(dir)) left.push_back(e.path().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{(dir / "b").string(), (dir / "shots").string(),
                                            (dir / "to-missing").string()}));
  // Naming /dev/full twice must not replace the device with a file.
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
  fs::remove_all(dir);
}

// Leading zeros are read as decimal: the seed is 1 and the size is 1342x720. shot-00001 and
// shot-0000 are not names a shot gets, so unlike shot-0002 they are accepted.
TEST(Headless, NumbersAndShotNamesAreTakenForWhatTheyMean) {
  namespace fs = std::filesystem;
  fs::path dir = freshFolder("taken");
  std::string d = dir.string();
  struct Case {
    std::string args, written;
  };
  const Case cases[] = {
      {"--seed 0000000000001 --png " + d + "/seed.png", "seed.png"},
      {"--size 01342x0720 --png " + d + "/size.png", "size.png"},
      // Names the shots never take.
      {"--shots " + d + "/shots --png " + d + "/shots/shot-00001.png", "shots/shot-00001.png"},
      {"--shots " + d + "/shots --png " + d + "/shots/shot-0000.png", "shots/shot-0000.png"},
      // Into the folder the shots make.
      {"--trace " + d + "/new/deeper/t.jsonl --shots " + d + "/new/deeper", "new/deeper/t.jsonl"},
  };
  // Each case writes a file of more than 100 bytes at the path given, under the case's own folder.
  for (const Case& c : cases) {
    Outcome o = runProgram("kelvaro --headless --keys 1 " + c.args);
    EXPECT_EQ(o.status, 0) << c.args << ": " << o.err;
    EXPECT_GT(fs::file_size(dir / c.written), 100u) << c.args;
  }
  fs::remove_all(dir);
}

// ulimit -v counts in KiB, so 600000 is well under the 1024 MiB that the message reports, which
// equals 16384 × 16384 × 4 bytes.
TEST(Headless, APageWithoutMemoryIsRefusedAtStart) {
  // The sanitizers reserve more address space than the limit allows.
  if (LESSON_SANITIZED) GTEST_SKIP() << "an address-space limit in a sanitizer build";
  namespace fs = std::filesystem;
  fs::path dir = freshFolder("no_memory");
  // The limit holds for the shell that starts the program, and so for it.
  Outcome o = runProgram("kelvaro --headless --size 16384x16384 --keys 1 --png " + (dir / "p.png").string() +
                             " --trace " + (dir / "t.jsonl").string(),
                         "ulimit -v 600000; ");
  // The run fails with status 1 and one line, and writes neither the PNG nor the trace.
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_NE(o.err.find("16384x16384 needs 1024 MiB"), std::string::npos) << o.err;
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  std::vector<std::string> left;
  for (const auto& e : fs::recursive_directory_iterator(dir)) left.push_back(e.path().string());
  EXPECT_EQ(left, std::vector<std::string>{(dir / "shots").string()});
  fs::remove_all(dir);
}

TEST(Headless, AFailedOutputIsReportedAndTheOthersAreStillWritten) {
  namespace fs = std::filesystem;
  fs::path dir = freshFolder("outputs_run");
  // The second shot's name leads to a full device, so writing that shot fails while the first
  // succeeds: "1 of 2 shots".
  fs::create_symlink("/dev/full", dir / "shots" / "shot-0002.png");
  std::string d = dir.string();
  struct Case {
    std::string args, says;
    std::vector<std::string> written;
  };
  const Case cases[] = {
      {"--trace /dev/full --png " + d + "/a.png", "--trace: cannot write /dev/full: No space",
       {"a.png"}},
      {"--png /dev/full --trace " + d + "/a.jsonl", "--png: cannot write /dev/full: No space",
       {"a.jsonl"}},
      {"--shots " + d + "/shots --png " + d + "/b.png", "--shots: cannot write 1 of 2 shots",
       {"b.png"}},
  };
  for (const Case& c : cases) {
    Outcome o = runProgram("kelvaro --headless --keys \"1 Enter\" " + c.args);
    EXPECT_EQ(o.status, rt::kOutputFailed) << c.args;
    // rfind from 0 requires the message to begin with the failing option's name.
    EXPECT_EQ(o.err.rfind(c.says, 0), 0u) << c.args << ": " << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    // The outputs that can be written are still written, even though the run reports a failure.
    for (const std::string& name : c.written) EXPECT_GT(fs::file_size(dir / name), 100u) << c.args;
  }
  EXPECT_GT(fs::file_size(dir / "shots" / "shot-0001.png"), 100u);
  EXPECT_TRUE(fs::is_symlink(dir / "shots" / "shot-0002.png"));
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
  // The devices a user points outputs at stay devices; the standard output
  // is written in place, also where it was sent to a file.
  fs::path log = dir / "log";
  // The log already holds a line, so the check can tell an appended trace from a file opened
  // afresh.
  std::ofstream(log) << "earlier\n";
  // The trace goes to the standard output, which the shell opens in append mode onto the log.
  EXPECT_EQ(runBinary("kelvaro --headless --keys 1 --png /dev/null --trace /dev/stdout >>" +
                      log.string()),
            0);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  std::ifstream in(log);
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  EXPECT_EQ(first, "earlier");
  // The first line is kept and the second starts a trace record, so the log was written in place
  // and not replaced.
  EXPECT_EQ(second.rfind("{\"op\":", 0), 0u) << second;
  fs::remove_all(dir);
}

TEST(Headless, MissingFontIsAClearMessageNamingThePackage) {
  namespace fs = std::filesystem;
  fs::path conf = fs::temp_directory_path() / ("nofonts_" + std::to_string(::getpid()) + ".conf");
  // The font configuration lists only a folder that does not exist, so no font can be found.
  std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>/nonexistent</dir></fontconfig>\n";
  fs::path err = conf.string() + ".err";
  int rc = std::system(("FONTCONFIG_FILE=" + conf.string() + " " + LESSON_BIN_DIR +
                        "/kelvaro --headless 2>" + err.string())
                           .c_str());
  // Status 1, with a message that names the font package to install.
  EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 1);
  std::ifstream in(err);
  std::string message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(message.find("fonts-morisawa-bizud-gothic"), std::string::npos) << message;
  fs::remove(conf);
  fs::remove(err);
}

TEST(Window, WaitsQuietlyAndEndsWhenStopped) {
  // A real window on a virtual display: the program draws its main menu,
  // takes a digit and its erasure there, and waits at the menu, without a
  // runtime error, until SIGTERM stops it, as a close would.
  using namespace run_harness;
  // The test is skipped where the virtual X server is not installed.
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "no Xvfb";
  VirtualDisplay display(1500, 800);
  ASSERT_TRUE(display.ok());
  Folder f("window_waits");
  fs::path shots = f.dir / "shots", err = f.dir / "err";
  // The X libraries' own allocations at exit are not the program's leaks.
  pid_t pid = start({{"kelvaro", "--keys", "1 Backspace", "--shots", shots.string()},
                     {"DISPLAY=" + display.name(), kNoLeaks},
                     err});
  // The second shot is the menu as it was when the erasure was taken.
  ASSERT_TRUE(until([&] { return fs::exists(shots / "shot-0002.png"); }, pid)) << slurp(err);
  // Waits until the process sleeps, so it is idle at the menu and not still working.
  ASSERT_TRUE(until([&] { return asleep(pid); }, pid));
  kill(pid, SIGTERM);
  // ending gives the negated signal number for a process killed by a signal.
  EXPECT_EQ(ending(pid), -SIGTERM);
  // Nothing was written to stderr: no runtime error and no leak report.
  EXPECT_EQ(slurp(err), "");
  expectWholePng(shots / "shot-0001.png");
  expectWholePng(shots / "shot-0002.png");
}

}  // namespace
