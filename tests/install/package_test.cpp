// The Debian package, made from the plain build as `cmake --build build
// --target package` makes it (into a folder of the test's own) and checked
// without installing it: its control fields, its files, the programs run
// from an extraction of it, what lintian says of it, and that apt resolves
// its dependencies.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace {

using namespace run_harness;

const std::vector<std::string> kPrograms = {"kelvaro", "sindrel", "orbanet", "dravolin"};
const std::string kPackage = LESSON_PACKAGE;

// How a tool ended and what it printed, each stream on its own.
struct Said {
  int ending;
  std::string out, err;
};

Said tool(const Folder& f, std::vector<std::string> args) {
  Spawn s(std::move(args), {kNoLeaks}, f.dir / "tool.err");
  s.out = f.dir / "tool.out";
  int e = ending(start(s));
  return {e, slurp(s.out), slurp(s.err)};
}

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

TEST(Package, IsWholeCleanAndResolvesWithoutBeingInstalled) {
  if (LESSON_SANITIZED) GTEST_SKIP() << "the sanitizer build's programs are not for a package";
  for (const char* t : {"/usr/bin/dpkg-deb", "/usr/bin/lintian", "/usr/bin/apt-get", "/usr/bin/desktop-file-validate"})
    ASSERT_EQ(access(t, X_OK), 0) << t << " is missing";
  Folder f("package_test");
  fs::path build = fs::path(LESSON_BIN_DIR).parent_path();
  Said made = tool(f, {LESSON_CPACK, "--config", (build / "CPackConfig.cmake").string(), "-B", (f.dir / "made").string()});
  ASSERT_EQ(made.ending, 0) << made.out << made.err;
  Said arch = tool(f, {"/usr/bin/dpkg", "--print-architecture"});
  ASSERT_EQ(arch.ending, 0);
  std::string architecture = arch.out.substr(0, arch.out.find('\n'));
  fs::path deb = f.dir / "made" / (kPackage + "_" + LESSON_VERSION + "_" + architecture + ".deb");
  ASSERT_TRUE(fs::is_regular_file(deb)) << made.out;

  {
    SCOPED_TRACE("dpkg-deb --info");
    EXPECT_EQ(field(f, deb, "Package"), kPackage);
    EXPECT_EQ(field(f, deb, "Version"), LESSON_VERSION);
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
    static const std::regex entry(R"(([-dl][-rwxsStT]{9}) ([^ ]+) +[0-9]+ [0-9-]+ [0-9:]+ \./(.*))");
    std::set<std::string> files;
    for (const std::string& line : linesOf(listed.out)) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(line, m, entry)) << line;
      std::string mode = m[1], path = m[3];
      EXPECT_EQ(m[2], "root/root") << line;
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
      fs::path png = f.dir / (p + ".png");
      Said run = tool(f, {program.string(), "--headless", "--keys", "1 Enter", "--png", png.string()});
      EXPECT_EQ(run.ending, 0) << run.err;
      EXPECT_EQ(run.err, "");
      expectWholePng(png);

      fs::path desktop = root / "usr/share/applications" / (p + ".desktop");
      Said valid = tool(f, {"/usr/bin/desktop-file-validate", desktop.string()});
      EXPECT_EQ(valid.ending, 0) << valid.out << valid.err;
      EXPECT_NE(slurp(desktop).find("\nExec=/usr/bin/" + p + "\n"), std::string::npos) << slurp(desktop);

      EXPECT_NE(page.out.find(".B " + p + "\n"), std::string::npos) << p << " is not on the page";
      if (p != kPrograms[0]) {
        EXPECT_EQ(fs::read_symlink(root / "usr/share/man/man1" / (p + ".1.gz")), kPrograms[0] + ".1.gz");
      }
    }
    // The page lists every option that --help gives.
    static const std::regex option(R"(--([a-z]+))");
    for (std::sregex_iterator m(help.out.begin(), help.out.end(), option), end; m != end; ++m)
      EXPECT_NE(page.out.find("\\-\\-" + (*m)[1].str()), std::string::npos) << (*m)[0] << " is not on the page";
  }

  {
    SCOPED_TRACE("lintian");
    Said checked = tool(f, {"/usr/bin/lintian", "--info", "--display-info", deb.string()});
    for (const std::string& line : linesOf(checked.out)) EXPECT_FALSE(line.starts_with("E:") || line.starts_with("W:")) << line;
    EXPECT_EQ(checked.ending, 0) << checked.out << checked.err;
  }

  {
    SCOPED_TRACE("apt-get install --simulate");
    Said resolved = tool(f, {"/usr/bin/apt-get", "install", "--simulate", deb.string()});
    EXPECT_EQ(resolved.ending, 0) << resolved.out << resolved.err;
    // Either it would be installed, or it is already, at this version.
    std::regex installs("(^|\n)Inst " + kPackage + R"(( \[[^\]]*\])? \()" + LESSON_VERSION + " ");
    EXPECT_TRUE(std::regex_search(resolved.out, installs) ||
                resolved.out.find(kPackage + " is already the newest version (" LESSON_VERSION ")") !=
                    std::string::npos)
        << resolved.out;
  }
}

}  // namespace
