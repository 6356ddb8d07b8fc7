// The Debian package, made from the plain build as `cmake --build build
// --target package` makes it (into a folder of the test's own) and checked
// without installing it: its control fields, its files and their dates,
// the programs run from an extraction of it and how they were built, the
// manual page, the software centres' metainfo, what lintian says of it,
// and that apt resolves its dependencies; the same bytes whatever the
// umask; and the version each commit of the sources gives.
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/basic.h"
#include "tests/install/tools.h"

namespace {

using namespace install_tests;

const std::vector<std::string> kPrograms = {"kelvaro", "sindrel", "orbanet", "dravolin"};
const std::string kPackage = LESSON_PACKAGE;
const fs::path kSources = LESSON_SOURCE_DIR;
// The software centres' components are named PREFIX.PROGRAM.
const std::string kComponents = "invalid.geometry_lessons.";

std::string field(const Folder& f, const fs::path& deb, const std::string& name) {
  Said said = tool(f, {"/usr/bin/dpkg-deb", "--field", deb.string(), name});
  EXPECT_EQ(said.ending, 0) << said.err;
  return said.out.substr(0, said.out.find_last_not_of('\n') + 1);
}

// The names of a Depends field's packages, alternatives included.
std::set<std::string> dependedOn(const std::string& depends) {
  std::set<std::string> names;
  static const std::regex name(R"((^|[,|]) *([a-z0-9][a-z0-9.+-]*))");
  for (std::sregex_iterator m(depends.begin(), depends.end(), name), end; m != end; ++m) names.insert((*m)[2]);
  return names;
}

// The latest changelog entry's time, as dpkg reads it, in UTC in the
// format given.
std::string released(const Folder& f, const char* format) {
  Said said = tool(f, {"/usr/bin/dpkg-parsechangelog", "-l", (kSources / "package/changelog").string(), "-STimestamp"});
  EXPECT_EQ(said.ending, 0) << said.err;
  time_t t = std::stoll(said.out);
  struct tm utc;
  gmtime_r(&t, &utc);
  char text[64];
  strftime(text, sizeof text, format, &utc);
  return text;
}

// A program as the distribution's own are built: position-independent,
// relocations read-only after an immediate binding, a stack protector,
// fortified library calls, and (on x86-64) the control-flow marks. As
// readelf shows them: the file's type, its dynamic section, its program
// headers, its notes and the symbols it takes from libraries.
void expectHardened(const Folder& f, const fs::path& program, const std::string& architecture) {
  Said elf = tool(f, {"/usr/bin/readelf", "-W", "--file-header", "--dynamic", "--program-headers", "--notes",
                      "--dyn-syms", program.string()});
  ASSERT_EQ(elf.ending, 0) << elf.err;
  struct Mark {
    const char* what;
    const char* pattern;
  };
  std::vector<Mark> marks = {
      {"PIE", R"(Type: +DYN \(Position-Independent Executable)"},
      {"immediate binding", R"(\(FLAGS_1\) +Flags: .*\bNOW\b)"},
      {"read-only relocations", R"(\n +GNU_RELRO )"},
      {"stack protector", R"( __stack_chk_fail\b)"},
      {"fortified calls", R"( __[a-z0-9_]+_chk@)"},
  };
  if (architecture == "amd64") marks.push_back({"control-flow marks", R"(x86 feature: IBT, SHSTK)"});
  for (const Mark& m : marks) EXPECT_TRUE(std::regex_search(elf.out, std::regex(m.pattern))) << "no " << m.what;
}

// A program holds no path of the machine that built it: not the sources'
// folder, not the build's.
void expectNoBuildPath(const fs::path& program) {
  std::string binary = slurp(program);
  for (const fs::path& dir : {kSources, fs::path(LESSON_BIN_DIR).parent_path()})
    EXPECT_EQ(binary.find(dir.string()), std::string::npos) << program << " holds " << dir;
}

// A text as a regular expression that matches it alone.
std::string escaped(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

std::string toUpper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(Build, NamesSourceFilesFromTheRepository) {
  // As a runtime error's message names where it arose.
  try {
    rt::raise(rt::kSubscriptOutOfRange, "subscript out of range");
    FAIL();
  } catch (const rt::RuntimeError& e) {
    EXPECT_EQ(e.file(), "tests/install/package_test.cpp");
  }
  // The debugging information too: the build's programs, before stripping.
  // (The sanitizers' reports name their sources in full, as GCC 12 writes
  // them: that build makes no package.)
  if (!LESSON_SANITIZED)
    for (const std::string& p : kPrograms) expectNoBuildPath(fs::path(LESSON_BIN_DIR) / p);
}

TEST(Package, IsWholeCleanAndResolvesWithoutBeingInstalled) {
  if (LESSON_SANITIZED) GTEST_SKIP() << "the sanitizer build's programs are not for a package";
  for (const char* t : {"/usr/bin/dpkg-deb", "/usr/bin/lintian", "/usr/bin/apt-get", "/usr/bin/desktop-file-validate",
                        "/usr/bin/appstreamcli", "/usr/bin/readelf", "/usr/bin/dpkg-parsechangelog"})
    ASSERT_EQ(access(t, X_OK), 0) << t << " is missing";
  Folder f("package_test");
  fs::path build = fs::path(LESSON_BIN_DIR).parent_path();
  Said made = tool(f, {LESSON_CPACK, "--config", (build / "CPackConfig.cmake").string(), "-B", (f.dir / "made").string()});
  ASSERT_EQ(made.ending, 0) << made.out << made.err;
  Said arch = tool(f, {"/usr/bin/dpkg", "--print-architecture"});
  ASSERT_EQ(arch.ending, 0);
  std::string architecture = arch.out.substr(0, arch.out.find('\n'));
  const std::string version = versionOf(f, kSources);
  fs::path deb = f.dir / "made" / (kPackage + "_" + version + "_" + architecture + ".deb");
  ASSERT_TRUE(fs::is_regular_file(deb)) << made.out;

  {
    SCOPED_TRACE("dpkg-deb --info");
    EXPECT_EQ(field(f, deb, "Package"), kPackage);
    EXPECT_EQ(field(f, deb, "Version"), version);
    EXPECT_EQ(field(f, deb, "Architecture"), architecture);
    EXPECT_EQ(field(f, deb, "Section"), "education");
    std::string depends = field(f, deb, "Depends");
    std::set<std::string> names = dependedOn(depends);
    // The fonts the screens are drawn in, and the libraries that
    // dpkg-shlibdeps finds the programs linking.
    for (const char* p : {"fonts-morisawa-bizud-gothic", "fonts-liberation2", "fonts-dejavu-core", "libcairo2",
                          "libsdl2-2.0-0", "libfontconfig1", "libc6"})
      EXPECT_TRUE(names.count(p)) << p << " is not in " << depends;
    // Nothing only a build or a test needs.
    for (const std::string& p : names)
      EXPECT_FALSE(p.ends_with("-dev") || p.find("gtest") != std::string::npos || p.starts_with("googletest") ||
                   p == "xvfb" || p == "cmake" || p.starts_with("g++") || p.starts_with("gcc"))
          << p << " in " << depends;
    // An extended description below its one-line summary.
    std::string description = field(f, deb, "Description");
    EXPECT_GE(std::count(description.begin(), description.end(), '\n'), 3) << description;
  }

  {
    SCOPED_TRACE("dpkg-deb --contents");
    Said listed = tool(f, {"/usr/bin/dpkg-deb", "--contents", deb.string()});
    ASSERT_EQ(listed.ending, 0) << listed.err;
    // "-rwxr-xr-x root/root 697520 2026-12-12 14:00 ./usr/bin/kelvaro"
    static const std::regex entry(R"(([-dl][-rwxsStT]{9}) ([^ ]+) +[0-9]+ ([0-9-]+ [0-9:]+) \./(.*))");
    // Every file dated as the release, whenever the package is made.
    std::string date = released(f, "%Y-%m-%d %H:%M");
    std::set<std::string> files;
    for (const std::string& line : linesOf(listed.out)) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(line, m, entry)) << line;
      std::string mode = m[1], path = m[4];
      EXPECT_EQ(m[2], "root/root") << line;
      EXPECT_EQ(m[3], date) << line;
      EXPECT_TRUE(path.starts_with("usr/")) << line;
      if (mode[0] == 'd') {
        EXPECT_EQ(mode, "drwxr-xr-x") << line;
        continue;
      }
      if (mode[0] == 'l') path = path.substr(0, path.find(" -> "));
      else EXPECT_EQ(mode, path.starts_with("usr/bin/") ? "-rwxr-xr-x" : "-rw-r--r--") << line;
      files.insert(path);
    }
    std::set<std::string> expected = {"usr/share/doc/" + kPackage + "/copyright",
                                      "usr/share/doc/" + kPackage + "/changelog.gz"};
    for (const std::string& p : kPrograms) {
      expected.insert("usr/bin/" + p);
      expected.insert("usr/share/applications/" + p + ".desktop");
      expected.insert("usr/share/icons/hicolor/scalable/apps/" + p + ".svg");
      expected.insert("usr/share/man/man1/" + p + ".1.gz");
      expected.insert("usr/share/metainfo/" + kComponents + p + ".metainfo.xml");
    }
    // Only these: no test, benchmark or floor program.
    EXPECT_EQ(files, expected);
  }

  {
    SCOPED_TRACE("dpkg-deb --extract");
    fs::path root = f.dir / "root";
    Said extracted = tool(f, {"/usr/bin/dpkg-deb", "--extract", deb.string(), root.string()});
    ASSERT_EQ(extracted.ending, 0) << extracted.err;
    Said help = tool(f, {(root / "usr/bin" / kPrograms[0]).string(), "--help"});
    ASSERT_EQ(help.ending, 0) << help.err;
    Said page = tool(f, {"/usr/bin/gzip", "-dc", (root / "usr/share/man/man1" / (kPrograms[0] + ".1.gz")).string()});
    ASSERT_EQ(page.ending, 0) << page.err;
    for (const std::string& p : kPrograms) {
      SCOPED_TRACE(p);
      fs::path program = root / "usr/bin" / p;
      // Stripped: no symbol table, no debugging information.
      std::string binary = slurp(program);
      EXPECT_EQ(binary.find(".symtab"), std::string::npos);
      EXPECT_EQ(binary.find(".debug_info"), std::string::npos);
      expectHardened(f, program, architecture);
      expectNoBuildPath(program);
      fs::path png = f.dir / (p + ".png");
      Said run = tool(f, {program.string(), "--headless", "--keys", "1 Enter", "--png", png.string()});
      EXPECT_EQ(run.ending, 0) << run.err;
      EXPECT_EQ(run.err, "");
      expectWholePng(png);

      fs::path desktop = root / "usr/share/applications" / (p + ".desktop");
      Said valid = tool(f, {"/usr/bin/desktop-file-validate", desktop.string()});
      EXPECT_EQ(valid.ending, 0) << valid.out << valid.err;
      EXPECT_NE(slurp(desktop).find("\nExec=/usr/bin/" + p + "\n"), std::string::npos) << slurp(desktop);
      // Words a menu's search finds it by, in English and in Japanese.
      for (const char* key : {"Keywords", "Keywords\\[ja\\]"})
        EXPECT_TRUE(std::regex_search(slurp(desktop), std::regex("\n" + std::string(key) + "=[^;\n]+;")))
            << "no " << key << " in\n" << slurp(desktop);

      EXPECT_NE(page.out.find(".B " + p + "\n"), std::string::npos) << p << " is not on the page";
      if (p != kPrograms[0]) {
        EXPECT_EQ(fs::read_symlink(root / "usr/share/man/man1" / (p + ".1.gz")), kPrograms[0] + ".1.gz");
      }
    }
    // Dated as the release and named with the version, in the page's
    // footer; the metainfo's release is the version too.
    EXPECT_TRUE(page.out.starts_with(".TH " + toUpper(kPrograms[0]) + " 1 \"" + released(f, "%Y-%m-%d") + "\" \"" +
                                     kPackage + " " + version + "\" "))
        << page.out.substr(0, page.out.find('\n'));
    for (const std::string& p : kPrograms) {
      std::string metainfo = slurp(root / "usr/share/metainfo" / (kComponents + p + ".metainfo.xml"));
      EXPECT_NE(metainfo.find("<release version=\"" + version + "\" "), std::string::npos) << metainfo;
    }
    // Software centres list each program from its metainfo, which names
    // its desktop entry: as they read them, from the installed tree.
    Said centres = tool(f, {"/usr/bin/appstreamcli", "validate-tree", "--no-net", root.string()});
    EXPECT_EQ(centres.ending, 0) << centres.out << centres.err;
    // The page lists every option that --help gives.
    static const std::regex option(R"(--([a-z]+))");
    for (std::sregex_iterator m(help.out.begin(), help.out.end(), option), end; m != end; ++m)
      EXPECT_NE(page.out.find("\\-\\-" + (*m)[1].str()), std::string::npos) << (*m)[0] << " is not on the page";
  }

  {
    SCOPED_TRACE("lintian");
    // No tag at all, the informational and pedantic ones included (each
    // tag's line starts with its kind: E, W, I, P, X, O, C; N: lines explain).
    Said checked = tool(f, {"/usr/bin/lintian", "--info", "--display-info", "--pedantic", deb.string()});
    static const std::regex tag(R"(^[A-MO-Z]: )");
    for (const std::string& line : linesOf(checked.out)) EXPECT_FALSE(std::regex_search(line, tag)) << line;
    EXPECT_EQ(checked.ending, 0) << checked.out << checked.err;
  }

  {
    SCOPED_TRACE("apt-get install --simulate");
    Said resolved = tool(f, {"/usr/bin/apt-get", "install", "--simulate", deb.string()});
    EXPECT_EQ(resolved.ending, 0) << resolved.out << resolved.err;
    // Either it would be installed, or it is already, at this version.
    std::regex installs("(^|\n)Inst " + kPackage + R"(( \[[^\]]*\])? \()" + escaped(version) + " ");
    EXPECT_TRUE(std::regex_search(resolved.out, installs) ||
                resolved.out.find(kPackage + " is already the newest version (" + version + ")") != std::string::npos)
        << resolved.out;
  }
}

TEST(Package, IsTheSameBytesWhateverTheUmask) {
  if (LESSON_SANITIZED) GTEST_SKIP() << "the sanitizer build's programs are not for a package";
  for (const char* t : {"/usr/bin/dpkg-shlibdeps", "/usr/bin/file"})
    if (access(t, X_OK) != 0) GTEST_SKIP() << t << " is missing: tools/setup.sh package installs it";
  Folder f("umask_test");
  fs::path build = fs::path(LESSON_BIN_DIR).parent_path();
  std::string first;
  // 022 first: the other umasks' packages are held to its bytes, which the
  // package test holds to dpkg's modes.
  for (const char* mask : {"022", "077"}) {
    SCOPED_TRACE(mask);
    fs::path made = f.dir / mask;
    Said said =
        toolUnder(f, mask, {LESSON_CPACK, "--config", (build / "CPackConfig.cmake").string(), "-B", made.string()});
    ASSERT_EQ(said.ending, 0) << said.out << said.err;
    std::vector<fs::path> debs;
    for (const auto& e : fs::directory_iterator(made))
      if (e.path().extension() == ".deb") debs.push_back(e.path());
    ASSERT_EQ(debs.size(), 1u) << said.out;
    std::string bytes = slurp(debs[0]);
    if (first.empty()) first = bytes;
    else EXPECT_TRUE(bytes == first) << debs[0] << " differs from the package made under umask 022";
  }
}

// The version each state of the sources gives, decided from the commit
// alone: the changelog's release in a tarball made without git, in
// another's repository and at the commit that has the release's trailer;
// any other commit, one of its own, in the order of the commits' dates as
// dpkg compares versions, between the release and the next, whatever it
// changes, and the same whether the commit is asked again, cloned with
// its history or without (--depth 1), or archived by `git archive`.
TEST(Package, EachCommitHasAVersionOfItsOwnInTheOrderOfItsDate) {
  if (access("/usr/bin/git", X_OK) != 0) GTEST_SKIP() << "git is missing";
  Folder f("version_test");
  // Sources copied from a checkout without git, within a repository of
  // another's.
  fs::path outer = f.dir / "outer";
  fs::path sources = outer / "sources";
  fs::create_directories(sources / "package");
  for (const char* p : {"package/changelog", "package/source-commit", ".gitattributes"})
    fs::copy_file(kSources / p, sources / p);
  std::string release = versionOf(f, sources);
  ASSERT_TRUE(std::regex_match(release, std::regex(R"([0-9]+(\.[0-9]+)*)"))) << release;
  // A checkout whose commit git cannot tell is refused, not taken for the
  // release.
  fs::create_directory(sources / ".git");
  Said unknown = tool(f, {LESSON_CMAKE, "-D", "source_dir=" + sources.string(), "-P",
                          (kSources / "package/version.cmake").string()});
  EXPECT_NE(unknown.ending, 0) << unknown.out;
  // (CMake wraps its messages' lines.)
  std::string said = std::regex_replace(unknown.err, std::regex(R"(\s+)"), " ");
  EXPECT_NE(said.find("which commit is checked out cannot be told"), std::string::npos) << unknown.err;
  fs::remove(sources / ".git");
  auto git = [&](const fs::path& dir, std::vector<std::string> args, const std::string& date = "") {
    std::vector<std::string> all = {"/usr/bin/git", "-C", dir.string(), "-c", "user.name=Someone", "-c",
                                    "user.email=someone@example.invalid", "-c", "advice.detachedHead=false"};
    all.insert(all.end(), args.begin(), args.end());
    Said said = tool(f, all, {"GIT_AUTHOR_DATE=" + date, "GIT_COMMITTER_DATE=" + date, "GIT_CONFIG_NOSYSTEM=1",
                              "HOME=" + f.dir.string()});
    EXPECT_EQ(said.ending, 0) << said.out << said.err;
  };
  auto commit = [&](const std::string& what, const std::string& date, std::vector<std::string> more = {}) {
    git(sources, {"add", "."});
    std::vector<std::string> args = {"commit", "-q", "-m", what};
    args.insert(args.end(), more.begin(), more.end());
    git(sources, args, date);
  };
  git(outer, {"init", "-q"});
  git(outer, {"add", "."});
  git(outer, {"commit", "-q", "-m", "another's"}, "2027-01-04T09:00:00Z");
  EXPECT_EQ(versionOf(f, sources), release) << "in another's repository";

  // The version of the commit checked out in `sources`, the same from the
  // repository, asked twice, from a clone of that commit alone and from
  // its archive.
  int copies = 0;
  auto fromEach = [&]() {
    std::string full = versionOf(f, sources);
    EXPECT_EQ(versionOf(f, sources), full) << "asked again";
    fs::path shallow = f.dir / ("shallow" + std::to_string(++copies));
    git(f.dir, {"clone", "-q", "--depth", "1", "file://" + sources.string(), shallow.string()});
    EXPECT_TRUE(fs::exists(shallow / ".git/shallow")) << "the clone holds the commits before";
    EXPECT_EQ(versionOf(f, shallow), full) << "from a clone with --depth 1";
    fs::path archive = f.dir / ("archive" + std::to_string(copies));
    git(sources, {"archive", "--prefix=" + archive.filename().string() + "/", "-o", archive.string() + ".tar", "HEAD"});
    Said unpacked = tool(f, {"/bin/tar", "-x", "-m", "-f", archive.string() + ".tar", "-C", f.dir.string()});
    EXPECT_EQ(unpacked.ending, 0) << unpacked.err;
    EXPECT_EQ(versionOf(f, archive), full) << "from git archive";
    return full;
  };

  git(sources, {"init", "-q"});
  commit("before the release", "2027-01-05T08:00:00Z");
  put(sources / "later", "0\n");
  commit("the release", "2027-01-05T09:00:00Z", {"--trailer", "Release: " + release});
  EXPECT_EQ(fromEach(), release) << "at the release";

  put(sources / "later", "1\n");
  commit("later", "2027-01-05T10:30:00+0900");
  std::string earlier = fromEach();
  EXPECT_TRUE(std::regex_match(earlier, std::regex(escaped(release) + R"(\+git20270105\.013000\.[0-9a-f]{7})")))
      << earlier;
  put(sources / "later", "2\n");
  commit("later still", "2027-01-05T01:30:01Z", {"--trailer", "Release: 0.0.1"});
  std::string later = fromEach();
  // Only the changelog's words mended: no new entry, no trailer.
  std::string changelog = slurp(sources / "package/changelog");
  put(sources / "package/changelog", std::regex_replace(changelog, std::regex("\n\n  \\* "), "\n\n  * Mended: "));
  ASSERT_NE(slurp(sources / "package/changelog"), changelog);
  commit("the changelog's words", "2027-01-05T01:30:02Z");
  std::string mended = fromEach();

  // The next release: the release's last number one more.
  std::smatch last;
  ASSERT_TRUE(std::regex_search(release, last, std::regex(R"([0-9]+$)")));
  std::string next = last.prefix().str() + std::to_string(std::stoll(last.str()) + 1);
  for (const auto& [lower, higher] : std::vector<std::pair<std::string, std::string>>{
           {release, earlier}, {earlier, later}, {later, mended}, {mended, next}}) {
    Said said = tool(f, {"/usr/bin/dpkg", "--compare-versions", lower, "lt", higher});
    EXPECT_EQ(said.ending, 0) << lower << " does not come before " << higher << said.err;
  }
}

}  // namespace
