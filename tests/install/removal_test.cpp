// What `cmake --install` places under a prefix, and the removal that the
// README gives for it (cmake -P PREFIX/share/geometry-lessons/remove.cmake):
// in a scratch HOME and prefixes, installed for a user, the Debian package
// built, installed into a second prefix and removed from the first, the
// first prefix is as it was but for what the user changed or put there and
// what dpkg counts as a package's, and the second is untouched.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "tests/install/tools.h"

namespace {

using namespace install_tests;

const fs::path kBuild = fs::path(LESSON_BIN_DIR).parent_path();
const std::string kRecordDir = "share/" LESSON_PACKAGE;

// Every path under `dir`, from it, as what it is: a folder and its mode, a
// link and its text, a file, its mode and its bytes.
std::map<std::string, std::string> tree(const fs::path& dir) {
  std::map<std::string, std::string> out;
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    struct stat st;
    if (lstat(e.path().c_str(), &st) != 0) continue;
    std::string mode = std::to_string(st.st_mode & 07777);
    std::string what = S_ISDIR(st.st_mode)   ? "folder " + mode
                       : S_ISLNK(st.st_mode) ? "link " + fs::read_symlink(e.path()).string()
                                             : "file " + mode + " " + slurp(e.path());
    out[e.path().lexically_relative(dir).string()] = what;
  }
  return out;
}

// The names of two trees' paths that differ, each with how.
std::string differences(const std::map<std::string, std::string>& expected,
                        const std::map<std::string, std::string>& found) {
  std::string out;
  for (const auto& [path, what] : expected) {
    auto f = found.find(path);
    if (f == found.end()) out += "  missing: " + path + "\n";
    else if (f->second != what) out += "  changed: " + path + "\n";
  }
  for (const auto& [path, what] : found)
    if (!expected.count(path)) out += "  left or added: " + path + "\n";
  return out;
}

// The tools the package build needs, or why the test cannot run.
std::string missingTools() {
  for (const char* t : {"/usr/bin/dpkg-shlibdeps", "/usr/bin/file", "/usr/bin/dpkg-query"})
    if (access(t, X_OK) != 0) return std::string(t) + " is missing: tools/setup.sh package installs it";
  return "";
}

Said install(const Folder& f, const fs::path& prefix, const std::string& mask, std::vector<std::string> env = {}) {
  return toolUnder(f, mask, {LESSON_CMAKE, "--install", kBuild.string(), "--prefix", prefix.string()}, std::move(env));
}

Said removeFrom(const Folder& f, const fs::path& prefix, std::vector<std::string> env = {}) {
  return tool(f, {LESSON_CMAKE, "-P", (prefix / kRecordDir / "remove.cmake").string()}, std::move(env));
}

// dpkg's database, as dpkg-query reads it from DPKG_ADMINDIR: the package
// installed, holding `paths`.
fs::path packageDatabase(const Folder& f, const std::vector<fs::path>& paths) {
  fs::path db = f.dir / "dpkg";
  fs::create_directories(db / "info");
  fs::create_directories(db / "updates");
  put(db / "status", "Package: " LESSON_PACKAGE
                     "\nStatus: install ok installed\nVersion: 1.0.0\nArchitecture: all\n"
                     "Maintainer: someone <someone@example.invalid>\nDescription: the package\n\n");
  std::string list;
  for (const fs::path& p : paths) list += p.string() + "\n";
  put(db / "info" / (LESSON_PACKAGE ".list"), list);
  put(db / "available", "");
  return db;
}

TEST(Install, TheRemovalTakesBackThatInstallAloneWhateverRanSince) {
  if (LESSON_SANITIZED) GTEST_SKIP() << "installing and removing are the build's scripts, the same in the plain build";
  if (std::string why = missingTools(); !why.empty()) GTEST_SKIP() << why;
  Folder f("removal_test");
  // A HOME whose path a shell would have to quote, holding the user's own
  // files, among them an entry in a folder the install puts its own in.
  fs::path home = f.dir / "a $HOME";
  fs::path local = home / ".local";
  fs::create_directories(local / "share/applications");
  put(home / "notes.txt", "the user's\n");
  put(local / "share/applications/other.desktop", "[Desktop Entry]\n");
  std::map<std::string, std::string> before = tree(home);
  std::vector<std::string> env = {"HOME=" + home.string()};

  // Installed for the user under a umask that would keep everyone out.
  Said first = install(f, local, "077", env);
  ASSERT_EQ(first.ending, 0) << first.out << first.err;
  fs::path record = local / kRecordDir / "installed";
  std::string recorded = slurp(record);
  ASSERT_NE(recorded, "");
  EXPECT_TRUE(fs::is_regular_file(local / "bin/kelvaro"));

  // The package built, the way the README builds it.
  Said made = tool(f, {LESSON_CPACK, "--config", (kBuild / "CPackConfig.cmake").string(), "-B", (f.dir / "made").string()},
                   env);
  ASSERT_EQ(made.ending, 0) << made.out << made.err;
  // Installed into a second prefix, a system's, under that umask too:
  // every folder and file readable by all, the programs runnable by all.
  fs::path second = f.dir / "usr local";
  Said other = install(f, second, "077", env);
  ASSERT_EQ(other.ending, 0) << other.out << other.err;
  std::map<std::string, std::string> secondTree = tree(second);
  for (const auto& [path, what] : secondTree) {
    if (what.starts_with("link ")) continue;
    std::string mode = what.substr(0, what.find(' ', what.find(' ') + 1));
    std::string expected = what.starts_with("folder ")            ? "folder 493"  // 0755
                           : path.starts_with("bin/")            ? "file 493"
                                                                 : "file 420";  // 0644
    EXPECT_EQ(mode, expected) << path;
  }
  EXPECT_EQ(slurp(record), recorded) << "the record changed after the first install";

  // What happens to the first install meanwhile: the user changes one
  // entry and puts a program of theirs beside the installed ones, and a
  // manual page comes to be a package's (as where the install went to /usr
  // and the package came after it).
  fs::path changed = local / "share/applications/dravolin.desktop";
  put(changed, slurp(changed) + "NoDisplay=true\n");
  put(local / "bin/mine", "#!/bin/sh\n");
  fs::path packaged = local / "share/man/man1/kelvaro.1.gz";
  fs::path db = packageDatabase(f, {packaged});
  std::map<std::string, std::string> kept = tree(home);

  Said removed = removeFrom(f, local, {"HOME=" + home.string(), "DPKG_ADMINDIR=" + db.string()});
  ASSERT_EQ(removed.ending, 0) << removed.out << removed.err;
  EXPECT_NE(removed.out.find("Kept, a package's: " + packaged.string()), std::string::npos) << removed.out;
  EXPECT_NE(removed.out.find("Kept, changed since it was installed: " + changed.string()), std::string::npos)
      << removed.out;

  // As before, but for what was kept and the folders that hold it.
  std::map<std::string, std::string> expected = before;
  for (const char* p : {".local/bin", ".local/bin/mine", ".local/share/applications/dravolin.desktop",
                               ".local/share/man", ".local/share/man/man1", ".local/share/man/man1/kelvaro.1.gz"})
    expected[p] = kept[p];
  EXPECT_EQ(tree(home), expected) << differences(expected, tree(home)) << removed.out;
  EXPECT_EQ(tree(second), secondTree) << differences(secondTree, tree(second));

  // The second install's own removal leaves nothing of it.
  Said again = removeFrom(f, second, env);
  ASSERT_EQ(again.ending, 0) << again.out << again.err;
  EXPECT_FALSE(fs::exists(second)) << differences({}, tree(second));
}

TEST(Install, AnInstallOverAnEarlierOneIsTakenBackWithIt) {
  if (LESSON_SANITIZED) GTEST_SKIP() << "installing and removing are the build's scripts, the same in the plain build";
  Folder f("reinstall_test");
  fs::path prefix = f.dir / "prefix";
  fs::create_directories(prefix);
  ASSERT_EQ(install(f, prefix, "022").ending, 0);
  // A file that an earlier version placed and this one does not: as the
  // record of that version listed it.
  fs::path old = prefix / "bin/an-earlier-program";
  put(old, "#!/bin/sh\n");
  Said hash = tool(f, {"/usr/bin/sha256sum", old.string()});
  ASSERT_EQ(hash.ending, 0);
  fs::path record = prefix / kRecordDir / "installed";
  put(record, slurp(record) + "file " + hash.out.substr(0, 64) + " " + old.string() + "\n");

  Said twice = install(f, prefix, "022");
  ASSERT_EQ(twice.ending, 0) << twice.out << twice.err;
  Said removed = removeFrom(f, prefix);
  ASSERT_EQ(removed.ending, 0) << removed.out << removed.err;
  EXPECT_EQ(tree(prefix), (std::map<std::string, std::string>{})) << differences({}, tree(prefix));
}

// One install and its removal in a scratch folder of its own ({r}: the
// row's root, root's, 0755): the prefix as given to the install, what the
// row does before installing and between installing and removing, and
// what the removal must say. The removal runs first as `first` (when it is
// another user, it may remove nothing), then as root; afterwards the tree
// under {r} is as before the install but for the paths listed as kept
// (with the folders that hold them), and dpkg's database is as it was.
struct RemovalRow {
  std::string name;
  std::string prefix;                                    // from {r}
  std::function<void(const fs::path& r)> before;         // before the install
  std::function<void(const fs::path& r, const fs::path& prefix)> meanwhile;  // after it
  std::vector<std::string> packaged;                     // dpkg's paths, from {r}
  std::vector<std::string> kept;                         // from {r}: each path itself and all under it
  std::vector<std::string> said;                         // in what the root's removal prints
  std::vector<std::string> first = {};                   // who removes first, and cannot finish
  std::string firstSaid = "";                            // in its last line ({p}: the prefix)
  std::vector<std::string> firstLeaves = {};             // from {r}, beside the record; none: it removes nothing
};

// User 2001, switched to from root, without an account.
const std::vector<std::string> kAsUser = {"/usr/bin/setpriv", "--reuid=2001", "--regid=2001", "--clear-groups"};

// A HOME of user 2001's holding one folder of theirs where the install
// puts its own entries.
void usersHome(const fs::path& r) {
  fs::create_directories(r / "home/.local/share/applications");
  put(r / "home/.local/share/applications/other.desktop", "[Desktop Entry]\n");
  for (const char* p : {"home", "home/.local", "home/.local/share", "home/.local/share/applications",
                        "home/.local/share/applications/other.desktop"})
    EXPECT_EQ(chown((r / p).c_str(), 2001, 2001), 0) << p;
}

// The install under `prefix` made user 2001's, as if they had installed
// it, but for its doc folder, root's.
void usersButTheDocs(const fs::path&, const fs::path& prefix) {
  EXPECT_EQ(std::system(("chown -R 2001:2001 '" + prefix.string() + "'").c_str()), 0);
  EXPECT_EQ(std::system(("chown -R 0:0 '" + (prefix / "share/doc/" LESSON_PACKAGE).string() + "'").c_str()), 0);
}

// The folder `from` replaced by a link to `to`, a copy of it.
void linkedAway(const fs::path& from, const fs::path& to) {
  fs::create_directories(to.parent_path());
  fs::copy(from, to, fs::copy_options::recursive);
  fs::remove_all(from);
  fs::create_directory_symlink(to, from);
}

TEST(Install, TheRemovalOfEachPrefixTakesBackItsOwnAloneAndSaysWhatItDid) {
  if (LESSON_SANITIZED) GTEST_SKIP() << "installing and removing are the build's scripts, the same in the plain build";
  if (std::string why = missingTools(); !why.empty()) GTEST_SKIP() << why;
  if (geteuid() != 0) GTEST_SKIP() << "switching to another user needs root";
  const std::string icons = "/share/icons/hicolor/scalable/apps";
  auto nothing = [](const fs::path&) {};
  auto untouched = [](const fs::path&, const fs::path&) {};
  const std::vector<RemovalRow> rows = {
      {"root's install, removed by another user, then by root", "usr local", nothing, untouched, {}, {},
       {"Removed: "}, kAsUser, "root can, with: sudo cmake -P '{p}/share/geometry-lessons/remove.cmake'"},
      {"root's install in a user's ~/.local, removed by the user, then by root", "home/.local", usersHome, untouched,
       {}, {}, {"Removed: "}, kAsUser, "root can, with: sudo cmake -P {p}/share/geometry-lessons/remove.cmake"},
      {"a user's install holding a folder of root's, removed by the user, then by root", "home/.local", usersHome,
       usersButTheDocs, {}, {}, {"Removed: {p}/share/doc/geometry-lessons/copyright\n"}, kAsUser,
       "could not remove 2 (Permission denied): root can, with: sudo cmake -P {p}/share/geometry-lessons/remove.cmake",
       {"home/.local/share/doc/geometry-lessons"}},
      {"a prefix in Japanese with a blank", "授業 用", nothing, untouched, {}, {}, {"Removed: {p}/bin/kelvaro\n"}},
      {"a prefix with ; [ and ]", "a;b [c]", nothing, untouched, {}, {}, {"Removed: {p}/bin/kelvaro\n"}},
      {"folders on the way made links, one into a package's tree", "prefix", nothing,
       [&](const fs::path& r, const fs::path& p) {
         linkedAway(p / "share/doc/geometry-lessons", r / "elsewhere/doc");
         linkedAway(p / icons.substr(1), r / ("package" + icons));
       },
       {"package" + icons + "/kelvaro.svg", "package" + icons + "/sindrel.svg"},
       {"elsewhere", "package", "prefix/share/doc/geometry-lessons", "prefix" + icons},
       {"Kept, reached through a link: {p}/share/doc/geometry-lessons/copyright\n",
        "Kept, reached through a link: {p}" + icons + "/orbanet.svg\n"}},
      {"a recorded path outside the prefix", "prefix", nothing,
       [](const fs::path& r, const fs::path& p) {
         fs::create_directories(r / "outside");
         put(r / "outside/notes.txt", "the user's\n");
         fs::path record = p / kRecordDir / "installed";
         // The SHA-256 of "the user's\n".
         put(record, slurp(record) + "file def7429d51f826160f1f314a6536b43e51bcf69ecca9f58a5ceed1eb0a9939ec " +
                         (r / "outside/notes.txt").string() + "\n");
       },
       {}, {"outside"}, {"Kept, outside the prefix: {r}/outside/notes.txt\n"}},
      {"a prefix with //, with a package's file", "/prefix", nothing, untouched, {"prefix/share/man/man1/kelvaro.1.gz"},
       {"prefix/share/man/man1/kelvaro.1.gz"}, {"Kept, a package's: {r}/prefix/share/man/man1/kelvaro.1.gz\n"}},
      {"a prefix with . and .., with a package's file", "x/../prefix/./", nothing, untouched,
       {"prefix/share/man/man1/kelvaro.1.gz"}, {"prefix/share/man/man1/kelvaro.1.gz"},
       {"Kept, a package's: {r}/prefix/share/man/man1/kelvaro.1.gz\n"}},
  };
  for (const RemovalRow& row : rows) {
    SCOPED_TRACE(row.name);
    Folder f("removal_row");
    fs::path r = f.dir / "r";
    fs::create_directories(r);
    row.before(r);
    std::map<std::string, std::string> before = tree(r);
    fs::path prefix = fs::path(r.string() + "/" + row.prefix).lexically_normal();
    if (prefix.string().ends_with("/")) prefix = prefix.parent_path();
    auto in = [&](std::string text) {
      for (const auto& [from, to] : {std::pair<std::string, std::string>{"{p}", prefix.string()}, {"{r}", r.string()}})
        for (size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
      return text;
    };

    Said installed = install(f, r.string() + "/" + row.prefix, "077");
    EXPECT_EQ(installed.ending, 0) << installed.out << installed.err;
    EXPECT_TRUE(fs::is_regular_file(prefix / kRecordDir / "installed")) << installed.out;
    if (installed.ending != 0 || !fs::is_regular_file(prefix / kRecordDir / "installed")) continue;
    row.meanwhile(r, prefix);
    std::vector<fs::path> packaged;
    for (const std::string& p : row.packaged) packaged.push_back(r / p);
    fs::path db = packageDatabase(f, packaged);
    std::map<std::string, std::string> database = tree(db);
    std::map<std::string, std::string> installedTree = tree(r);
    std::vector<std::string> env = {"DPKG_ADMINDIR=" + db.string()};
    std::vector<std::string> remove = {LESSON_CMAKE, "-P", (prefix / kRecordDir / "remove.cmake").string()};

    // The paths of `base` that are or lie under one of `roots`, with the
    // folders that hold them, added to `to`.
    auto with = [&](std::map<std::string, std::string> to, const std::vector<std::string>& roots) {
      for (const auto& [path, what] : installedTree)
        for (const std::string& k : roots)
          if (path == k || path.starts_with(k + "/"))
            for (fs::path p = path; !p.empty(); p = p.parent_path()) to[p.string()] = installedTree[p.string()];
      return to;
    };

    if (!row.first.empty()) {
      std::vector<std::string> as = row.first;
      as.insert(as.end(), remove.begin(), remove.end());
      Said first = tool(f, as, env);
      EXPECT_NE(first.ending, 0) << first.out << first.err;
      std::vector<std::string> lines = linesOf(first.out);
      EXPECT_NE((lines.empty() ? "" : lines.back()).find(in(row.firstSaid)), std::string::npos) << first.out;
      if (row.firstLeaves.empty()) {
        EXPECT_EQ(first.out.find("Removed:"), std::string::npos) << first.out;
        EXPECT_TRUE(tree(r) == installedTree) << differences(installedTree, tree(r)) << first.out;
      } else {
        // What stays, the script, and the record of just what stays.
        fs::path record = prefix / kRecordDir / "installed";
        std::string recordDir = record.parent_path().lexically_relative(r).string();
        std::map<std::string, std::string> stays = with(before, row.firstLeaves);
        stays = with(stays, {recordDir + "/remove.cmake"});
        stays[recordDir + "/installed"] = tree(r)[recordDir + "/installed"];
        EXPECT_TRUE(tree(r) == stays) << differences(stays, tree(r)) << first.out;
        std::set<std::string> listed, staying;
        for (const std::string& line : linesOf(slurp(record)))
          if (line.starts_with("file ") || line.starts_with("link ")) listed.insert(line.substr(line.rfind(' ') + 1));
        for (const auto& [path, what] : stays)
          if (what.starts_with("file ") && !path.starts_with(recordDir) && !before.count(path))
            staying.insert((r / path).string());
        EXPECT_EQ(listed, staying) << slurp(record);
      }
    }

    Said removed = tool(f, remove, env);
    EXPECT_EQ(removed.ending, 0) << removed.out << removed.err;
    for (const std::string& s : row.said) EXPECT_NE(removed.out.find(in(s)), std::string::npos) << in(s) << removed.out;
    std::map<std::string, std::string> expected = with(before, row.kept);
    EXPECT_TRUE(tree(r) == expected) << differences(expected, tree(r)) << removed.out << removed.err;
    EXPECT_TRUE(tree(db) == database) << differences(database, tree(db));
  }
}

// A prefix that the record cannot hold, or that cmake --install would
// take for another path as it makes folders.
TEST(Install, APrefixTheInstallCannotKeepWholeIsRefusedBeforeAnythingIsPlaced) {
  if (LESSON_SANITIZED) GTEST_SKIP() << "installing is the build's script, the same in the plain build";
  for (const auto& [name, said] :
       {std::pair<std::string, std::string>{"a\nb", " holds a line break, which the install's record cannot hold"},
        {"a\\b", " holds a backslash, which cmake --install takes for a slash as it makes folders"}}) {
    SCOPED_TRACE(name);
    Folder f("refused_prefix");
    Said refused = install(f, (f.dir / name).string(), "022");
    EXPECT_NE(refused.ending, 0);
    EXPECT_NE(refused.err.find(said + ": nothing was installed.\n"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out.find("Installing"), std::string::npos) << refused.out;
    EXPECT_EQ(f.entries(), (std::set<std::string>{"tool.err", "tool.out"}));
  }
}

}  // namespace
