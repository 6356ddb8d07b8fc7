// Outputs on a machine shared with other users (a school lab, one /tmp):
// no other user can steer where a run writes, with a link, a FIFO or a
// file of theirs at any step of a path; nothing the shell's > would refuse
// is replaced; and a replacement lets in no reader whom the old file kept
// out. The users are numeric IDs without accounts, switched to from root.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace {

using namespace run_harness;

// The user who runs the program, another user, a group they share, and a
// group the user is not in.
constexpr uid_t kUser = 2001, kOther = 2002;
constexpr gid_t kShared = 3000, kNotTheUsers = 3001;

const std::vector<std::string> kAsUser = {"/usr/bin/setpriv", "--reuid=2001", "--regid=2001", "--clear-groups"};
const std::vector<std::string> kAsUserInShared = {"/usr/bin/setpriv", "--reuid=2001", "--regid=2001",
                                                  "--groups=3000"};
const std::vector<std::string> kAsRoot = {};

const std::string kNotFollowed =
    " is a link of user 2002: the run follows no other user's link, so that no one else can steer where it writes";
const std::string kSecondName =
    " is a link with another name, so who put it here cannot be known: the run follows no such link";

// A fresh folder for one case: {t}, root's, holding a sticky folder that
// all may write ({t}/sticky) and a folder of the user's ({t}/a) with the
// user's private file ({t}/a/private, 0600).
struct Lab {
  Lab() : f("other_users") {
    fs::create_directories(f.dir / "sticky");
    fs::create_directories(f.dir / "a");
    put(f.dir / "a" / "private", "private\n");
    EXPECT_EQ(chmod((f.dir / "sticky").c_str(), 01777), 0);
    EXPECT_EQ(chown((f.dir / "a").c_str(), kUser, kUser), 0);
    EXPECT_EQ(chown((f.dir / "a" / "private").c_str(), kUser, kUser), 0);
    EXPECT_EQ(chmod((f.dir / "a" / "private").c_str(), 0600), 0);
  }
  std::string in(const std::string& text) const { return std::regex_replace(text, std::regex("\\{t\\}"), f.dir.string()); }
  Folder f;
};

// The file's access list as getfacl gives it, or "" without getfacl.
std::string accessList(const std::string& path) {
  if (access("/usr/bin/getfacl", X_OK) != 0) return "";
  FILE* out = popen(("getfacl -cE '" + path + "' 2>/dev/null").c_str(), "r");
  std::string text;
  char buf[256];
  for (size_t n; out && (n = fread(buf, 1, sizeof buf, out)) > 0;) text.append(buf, n);
  if (out) pclose(out);
  return text;
}

// What a file is: its owner, group and mode, its bytes and its access
// list; or that it is not there.
std::string whatIs(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return "(none)";
  char head[64];
  std::snprintf(head, sizeof head, "%u:%u %04o", st.st_uid, st.st_gid, st.st_mode & 07777);
  return head + std::string("\n") + (S_ISREG(st.st_mode) ? slurp(path) : "(not a file)") + "\n" + accessList(path);
}

enum class Then {
  kRefused,   // the target and the lab as they were
  kReplaced,  // the target a whole PNG, with the owner, group, mode and list given
  kAppended,  // the target holds what it held, and a whole trace after it
};

struct Row {
  const char* who;  // who made the link, FIFO or file, where, its mode
  std::string make;  // shell commands, run as root, that lay it out in {t}
  std::vector<std::string> as;  // who runs the program
  std::vector<std::string> args;  // the program's ({bin} names it), {t} the lab
  int status;
  std::string says;    // the one line, or "" for none
  std::string target;  // the file the run must leave alone, replace or append to
  Then then = Then::kRefused;
  std::string owner = "";  // kReplaced: "uid:gid mode" as whatIs() shows it
  std::string list = "";   // kReplaced: the access list getfacl shows; "": none
  bool needsAcl = false;
  std::string reader = "";  // a FIFO the test reads from while the run starts
  int descriptors = 0;
  bool withoutProc = false;  // run with an empty file system over /proc
};

// The command line `args`, run with an empty file system over /proc, as
// in a container; or nothing where that cannot be done here.
std::vector<std::string> withoutProc(const std::vector<std::string>& args) {
  static bool can = access("/usr/bin/unshare", X_OK) == 0 &&
                    std::system("/usr/bin/unshare -m /bin/sh -c 'mount -t tmpfs none /proc' 2>/dev/null") == 0;
  if (!can) return {};
  std::vector<std::string> wrapped = {"/usr/bin/unshare", "-m", "/bin/sh", "-c",
                                      "mount -t tmpfs none /proc && exec \"$0\" \"$@\""};
  wrapped.insert(wrapped.end(), args.begin(), args.end());
  return wrapped;
}

// Every row of the contract: each checks the status, the one line, and the
// target unchanged, or the new file's owner, mode and access list.
TEST(OtherUsers, NoOtherUserCanSteerWhatARunWritesOrWhoReadsIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as two users without accounts (numeric IDs)";
  bool haveAcl = access("/usr/bin/setfacl", X_OK) == 0;
  const std::string bin = std::string(LESSON_BIN_DIR) + "/kelvaro";
  auto png = [&](const std::string& path) { return std::vector<std::string>{bin, "--headless", "--keys", "1", "--png", path}; };
  const std::vector<std::string> threeOutputs = {bin,     "--headless", "--keys",   "1 Enter Space", "--png",
                                                 "nf.png", "--trace",   "nf.jsonl", "--shots",       "NF"};
  // The caller's own descriptor, as `path` spells it: written in place.
  auto appendedTo = [&](const std::string& path) {
    return Row{"the caller's own descriptor, appended to", "printf 'before\\n' >{t}/a/log && chown 2001:2001 {t}/a/log",
               kAsUser, {"/bin/sh", "-c", "exec " + bin + " --headless --keys 1 --trace " + path + " >>{t}/a/log"}, 0,
               "", "{t}/a/log", Then::kAppended};
  };
  // The parent shell's descriptor, named in /proc under the shell's
  // number: the same open file as the run's standard output, appended to.
  auto parentsAppendedTo = [&](const char* who, const std::string& path, const std::vector<std::string>& as) {
    return Row{who,
               "printf 'before\\n' >{t}/a/log && chown 2001:2001 {t}/a/log", as,
               {"/bin/sh", "-c", "exec >>{t}/a/log; " + bin + " --headless --keys 1 --trace " + path + "; exit $?"}, 0,
               "", "{t}/a/log", Then::kAppended};
  };
  // Another user's folder, 0777, in a sticky folder, as the --shots folder
  // or on the way to it.
  auto theirShotsFolder = [&](const char* who, const std::string& shots, const std::vector<std::string>& as) {
    return Row{who,
               "mkdir -m 777 {t}/sticky/pre && chown 2002:2002 {t}/sticky/pre", as,
               {bin, "--headless", "--keys", "1 Enter", "--shots", shots}, 2,
               "--shots: cannot write into " + shots +
                   ": {t}/sticky/pre is a folder of user 2002 in a sticky folder that others may write, where the run "
                   "takes only the user's folders, root's and the folder owner's (see --help)",
               "{t}/sticky/pre"};
  };
  const std::string theirLink = "ln -s {t}/a/private {t}/sticky/lesson.png && chown -h 2002:2002 {t}/sticky/lesson.png";
  const Row rows[] = {
      {"another user's link in a sticky folder, to the user's private file", theirLink, kAsUser,
       png("{t}/sticky/lesson.png"), 2,
       "--png: cannot write {t}/sticky/lesson.png: {t}/sticky/lesson.png" + kNotFollowed + " (see --help)",
       "{t}/a/private"},
      {"another user's link in a sticky folder, to root's private file, run by root",
       "mkdir -m 700 {t}/r && echo secret >{t}/r/private && chmod 600 {t}/r/private && ln -s {t}/r/private "
       "{t}/sticky/lesson.png && chown -h 2002:2002 {t}/sticky/lesson.png",
       kAsRoot, png("{t}/sticky/lesson.png"), 2,
       "--png: cannot write {t}/sticky/lesson.png: {t}/sticky/lesson.png" + kNotFollowed + " (see --help)",
       "{t}/r/private"},
      {"another user's link in a sticky folder, to a new file in the user's folder",
       "ln -s {t}/a/new.png {t}/sticky/lesson.png && chown -h 2002:2002 {t}/sticky/lesson.png", kAsUser,
       png("{t}/sticky/lesson.png"), 2,
       "--png: cannot write {t}/sticky/lesson.png: {t}/sticky/lesson.png" + kNotFollowed + " (see --help)",
       "{t}/a/new.png"},
      {"another user's link as a folder on the way", "ln -s {t}/a {t}/sticky/alink && chown -h 2002:2002 {t}/sticky/alink",
       kAsUser, png("{t}/sticky/alink/private"), 2,
       "--png: cannot write {t}/sticky/alink/private: {t}/sticky/alink" + kNotFollowed + " (see --help)", "{t}/a/private"},
      {"another user's link as the --shots folder, to the user's folder with a shot in it",
       "echo mine >{t}/a/shot-0001.png && chown 2001:2001 {t}/a/shot-0001.png && ln -s {t}/a {t}/sticky/shots && "
       "chown -h 2002:2002 {t}/sticky/shots",
       kAsUser, {bin, "--headless", "--keys", "1 Enter", "--shots", "{t}/sticky/shots"}, 2,
       "--shots: cannot write into {t}/sticky/shots: {t}/sticky/shots" + kNotFollowed + " (see --help)",
       "{t}/a/shot-0001.png"},
      {"another user's link among the shots, in a sticky --shots folder",
       "ln -s {t}/a/private {t}/sticky/shot-0002.png && chown -h 2002:2002 {t}/sticky/shot-0002.png", kAsUser,
       {bin, "--headless", "--keys", "1 Enter", "--shots", "{t}/sticky"}, 2,
       "--shots: cannot write into {t}/sticky: shot-0002.png" + kNotFollowed + " (see --help)", "{t}/a/private"},
      {"the user's own link in a sticky folder, followed",
       "ln -s {t}/a/private {t}/sticky/mine.png && chown -h 2001:2001 {t}/sticky/mine.png", kAsUser,
       png("{t}/sticky/mine.png"), 0, "", "{t}/a/private", Then::kReplaced, "2001:2001 0600"},
      {"a link of links: the user's own link, to another user's link",
       "ln -s {t}/a/private {t}/sticky/theirs && chown -h 2002:2002 {t}/sticky/theirs && ln -s {t}/sticky/theirs "
       "{t}/sticky/mine.png && chown -h 2001:2001 {t}/sticky/mine.png",
       kAsUser, png("{t}/sticky/mine.png"), 2,
       "--png: cannot write {t}/sticky/mine.png: {t}/sticky/theirs" + kNotFollowed + " (see --help)", "{t}/a/private"},
      {"another user's FIFO, 0666, in a sticky folder, with a reader",
       "mkfifo -m 666 {t}/sticky/feed.jsonl && chown 2002:2002 {t}/sticky/feed.jsonl", kAsUser,
       {bin, "--headless", "--keys", "1", "--trace", "{t}/sticky/feed.jsonl"}, 2,
       "--trace: cannot write {t}/sticky/feed.jsonl: {t}/sticky/feed.jsonl is a FIFO of user 2002: the run writes "
       "into no other user's FIFO or device, so that no one else reads what it writes (see --help)",
       "{t}/sticky/feed.jsonl", Then::kRefused, "", "", false, "{t}/sticky/feed.jsonl"},
      {"a second name of the user's own FIFO, 0644, in a sticky folder, with a reader",
       "mkfifo -m 644 {t}/a/feed && chown 2001:2001 {t}/a/feed && ln {t}/a/feed {t}/sticky/feed.jsonl", kAsUser,
       {bin, "--headless", "--keys", "1", "--trace", "{t}/sticky/feed.jsonl"}, 2,
       "--trace: cannot write {t}/sticky/feed.jsonl: {t}/sticky/feed.jsonl is a FIFO with another name, so who put "
       "it here cannot be known: the run writes into no FIFO or device that has one (see --help)",
       "{t}/a/feed", Then::kRefused, "", "", false, "{t}/sticky/feed.jsonl"},
      {"another user's file, 0666, in a sticky folder",
       "echo theirs >{t}/sticky/lesson.png && chown 2002:2002 {t}/sticky/lesson.png && chmod 666 {t}/sticky/lesson.png",
       kAsUser, png("{t}/sticky/lesson.png"), 2,
       "--png: cannot write {t}/sticky/lesson.png: {t}/sticky/lesson.png is a file of user 2002 in a sticky folder "
       "that others may write, where the run replaces only the user's files and the folder owner's (see --help)",
       "{t}/sticky/lesson.png"},
      {"the user's own file, 0444", "echo mine >{t}/a/ro.png && chown 2001:2001 {t}/a/ro.png && chmod 444 {t}/a/ro.png",
       kAsUser, png("{t}/a/ro.png"), 2, "--png: cannot write {t}/a/ro.png: no permission to write {t}/a/ro.png (see --help)",
       "{t}/a/ro.png"},
      {"root's file, 0644, in the user's folder", "echo roots >{t}/a/root.png && chmod 644 {t}/a/root.png", kAsUser,
       png("{t}/a/root.png"), 2,
       "--png: cannot write {t}/a/root.png: no permission to write {t}/a/root.png (see --help)", "{t}/a/root.png"},
      {"another user's group-writable file, 0664, in the user's group folder",
       "mkdir -m 2775 {t}/g && chown 2001:3000 {t}/g && echo theirs >{t}/g/shared.png && chown 2002:3000 "
       "{t}/g/shared.png && chmod 664 {t}/g/shared.png",
       kAsUserInShared, png("{t}/g/shared.png"), 2,
       "--png: cannot write {t}/g/shared.png: {t}/g/shared.png is a file of user 2002, which a replacement would "
       "take from its owner: the run replaces only the user's own files (see --help)",
       "{t}/g/shared.png"},
      {"the same, replaced by root, its owner and group kept",
       "mkdir -m 2775 {t}/g && chown 2001:3000 {t}/g && echo theirs >{t}/g/shared.png && chown 2002:3000 "
       "{t}/g/shared.png && chmod 664 {t}/g/shared.png",
       kAsRoot, png("{t}/g/shared.png"), 0, "", "{t}/g/shared.png", Then::kReplaced, "2002:3000 0664"},
      {"the user's own file, 0604, of a group the user is not in",
       "echo mine >{t}/a/group.png && chown 2001:3001 {t}/a/group.png && chmod 604 {t}/a/group.png", kAsUser,
       png("{t}/a/group.png"), 0, "", "{t}/a/group.png", Then::kReplaced, "2001:2001 0600"},
      {"the user's own file, 0640, with an access list",
       "echo mine >{t}/a/listed.png && chown 2001:2001 {t}/a/listed.png && chmod 640 {t}/a/listed.png && setfacl -m "
       "u:2003:r {t}/a/listed.png",
       kAsUser, png("{t}/a/listed.png"), 0, "", "{t}/a/listed.png", Then::kReplaced, "2001:2001 0640",
       "user::rw-\nuser:2003:r--\ngroup::r--\nmask::r--\nother::---\n\n", true},
      {"the user's own file, 0640, without a list, in a folder with a default list",
       "mkdir {t}/a/d && echo mine >{t}/a/d/plain.png && chown -R 2001:2001 {t}/a/d && chmod 640 {t}/a/d/plain.png && "
       "setfacl -d -m u:2003:rw {t}/a/d",
       kAsUser, png("{t}/a/d/plain.png"), 0, "", "{t}/a/d/plain.png", Then::kReplaced, "2001:2001 0640", "", true},
      {"a new file in a folder with a default list",
       "mkdir -m 755 {t}/a/d && chown 2001:2001 {t}/a/d && setfacl -d -m u:2003:rw {t}/a/d", kAsUser,
       png("{t}/a/d/new.png"), 0, "", "{t}/a/d/new.png", Then::kReplaced, "2001:2001 0664",
       "user::rw-\nuser:2003:rw-\ngroup::r-x\nmask::rw-\nother::r--\n\n", true},
      appendedTo("/proc/thread-self/fd/1"),
      appendedTo("/proc/self//fd/1"),
      appendedTo("/proc/./self/fd/1"),
      appendedTo("/dev/fd/./1"),
      parentsAppendedTo("the parent shell's descriptor, which the run holds too, appended to", "/proc/$$/fd/1",
                        kAsUser),
      parentsAppendedTo("the same, run by root", "/proc/$$/fd/1", kAsRoot),
      parentsAppendedTo("the same, through its thread's list", "/proc/$$/task/$$/fd/..//fd/1", kAsUser),
      theirShotsFolder("another user's folder, 0777, in a sticky folder, as --shots", "{t}/sticky/pre", kAsUser),
      theirShotsFolder("the same, run by root", "{t}/sticky/pre", kAsRoot),
      theirShotsFolder("the same, on the way to --shots", "{t}/sticky/pre/shots", kAsUser),
      {"another user's FIFO, 0666, under a shot's name", "mkfifo -m 666 {t}/sticky/shot-0001.png && chown 2002:2002 "
       "{t}/sticky/shot-0001.png", kAsUser, {bin, "--headless", "--keys", "1 Enter", "--shots", "{t}/sticky"}, 2,
       "--shots: cannot write into {t}/sticky: {t}/sticky/shot-0001.png is a FIFO of user 2002, which the shots do "
       "not write (see --help)",
       "{t}/sticky/shot-0001.png"},
      {"the user's own --shots folder, 0300, which may not be read", "mkdir -m 300 {t}/a/wo && chown 2001:2001 {t}/a/wo",
       kAsUser, {bin, "--headless", "--keys", "1 Enter", "--shots", "{t}/a/wo"}, 2,
       "--shots: cannot write into {t}/a/wo: no permission to read the folder {t}/a/wo, so what is under the shots' "
       "names cannot be checked before the run (see --help)",
       "{t}/a/wo"},
      {"a second name of root's character device", "mknod {t}/a/dev c 1 3 && ln {t}/a/dev {t}/a/null.png", kAsUser,
       png("{t}/a/null.png"), 2,
       "--png: cannot write {t}/a/null.png: {t}/a/null.png is a character device with another name, so who put it "
       "here cannot be known: the run writes into no FIFO or device that has one (see --help)",
       "{t}/a/null.png"},
      {"the user's own link among the shots, to the --trace target",
       "mkdir {t}/a/shots && ln -s ../t.jsonl {t}/a/shots/shot-0001.png && chown -hR 2001:2001 {t}/a/shots", kAsUser,
       {bin, "--headless", "--keys", "1", "--trace", "{t}/a/t.jsonl", "--shots", "{t}/a/shots"}, 2,
       "--trace and the shot {t}/a/shots/shot-0001.png name the same file (see --help)", "{t}/a/t.jsonl"},
      {"ulimit -n 6 on three outputs", "", kAsUser, threeOutputs, 1,
       "cannot start: too many open files: the run may have 6 open at once (ulimit -n)", "{t}/a/nf.png",
       Then::kRefused, "", "", false, "", 6},
      {"ulimit -n 8 on three outputs", "", kAsUser, threeOutputs, 1,
       "cannot start: too many open files: the run may have 8 open at once (ulimit -n)", "{t}/a/nf.png",
       Then::kRefused, "", "", false, "", 8},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.who);
    if (row.needsAcl && !haveAcl) {
      ADD_FAILURE() << "no setfacl here: tools/setup.sh installs it (Debian package acl)";
      continue;
    }
    Lab lab;
    if (!row.make.empty()) {
      ASSERT_EQ(std::system(lab.in(row.make).c_str()), 0) << lab.in(row.make);
    }
    std::string target = lab.in(row.target), before = whatIs(target);
    auto entries = lab.f.entries();
    int reader = row.reader.empty() ? -1 : open(lab.in(row.reader).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    std::vector<std::string> args = row.as;
    for (const std::string& a : row.args) args.push_back(lab.in(a));
    if (row.withoutProc && (args = withoutProc(args)).empty()) {
      std::printf("[ skipped  ] %s: no unshare here, or it cannot put a file system over /proc\n", row.who);
      continue;
    }
    Spawn s(args, {kNoLeaks}, lab.f.dir.string() + ".err");
    s.cwd = lab.f.dir / "a";
    s.descriptors = row.descriptors;
    Outcome o = run(s);
    fs::remove(s.err);
    EXPECT_EQ(o.ending, row.status);
    EXPECT_EQ(o.says, row.says.empty() ? std::vector<std::string>{} : std::vector<std::string>{lab.in(row.says)});
    if (reader >= 0) {
      char buf[16];
      EXPECT_LE(read(reader, buf, sizeof buf), 0) << "the FIFO's reader got what the run wrote";
      close(reader);
    }
    switch (row.then) {
      case Then::kRefused:
        EXPECT_EQ(whatIs(target), before);
        EXPECT_EQ(lab.f.entries(), entries);
        break;
      case Then::kReplaced: {
        expectWholePng(target);
        std::string now = whatIs(target);
        EXPECT_EQ(now.substr(0, now.find('\n')), row.owner);
        if (row.list.empty()) {
          EXPECT_LT(lgetxattr(target.c_str(), "system.posix_acl_access", nullptr, 0), 0) << "an access list";
        } else {
          EXPECT_EQ(accessList(target), row.list);
        }
        break;
      }
      case Then::kAppended: {
        std::string text = slurp(target);
        // Not fatal: the rows after this one still run.
        EXPECT_EQ(text.rfind("before\n", 0), 0u) << text.substr(0, 100);
        if (text.rfind("before\n", 0) != 0) break;
        put(target, text.substr(7));
        expectWholeTrace(target);
        break;
      }
    }
  }
}

// A link or FIFO that comes under a shot's name during the run, whoever
// made it, is never followed or opened: that shot fails (status 5, one
// line), and the file it leads to stays as it was.
TEST(OtherUsers, ALinkOrFifoThatComesUnderAShotsNameDuringTheRunFailsThatShot) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as two users without accounts (numeric IDs)";
  struct Case {
    const char* who;
    std::string make;  // {t} the lab, {shot} the shot's path
    std::string why;
    // The shot's name is a link of the user's to a new file of theirs
    // when the run starts, and the case's link is put in its place.
    bool linkedAtStart = false;
  };
  const Case cases[] = {
      {"another user's link, to the user's private file", "ln -s {t}/a/private {shot} && chown -h 2002:2002 {shot}",
       "{name}" + kNotFollowed},
      {"the user's own link, to the user's private file", "ln -s {t}/a/private {shot} && chown -h 2001:2001 {shot}",
       "it is a link made during the run, which a shot does not follow"},
      {"another user's FIFO, 0666", "mkfifo -m 666 {shot} && chown 2002:2002 {shot}",
       "it is a FIFO of user 2002, which the shots do not write"},
      {"the user's own link at the start, swapped for the user's other link, to the user's private file",
       "ln -sfn {t}/a/private {shot}.new && chown -h 2001:2001 {shot}.new && mv -T {shot}.new {shot}",
       "its link leads elsewhere than at the start", true},
      {"the user's own link at the start, replaced by a file of the user's",
       "echo mine >{shot}.new && chown 2001:2001 {shot}.new && mv -T {shot}.new {shot}",
       "it was a link of the user's at the start, and is not now", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    Lab lab;
    fs::path shots = lab.f.dir / "sticky";
    std::string before = whatIs(lab.in("{t}/a/private"));
    const std::string atStart = "shot-0050.png";
    if (c.linkedAtStart) {
      std::string link = lab.in("{t}/sticky/") + atStart;
      ASSERT_EQ(std::system(lab.in("ln -s {t}/a/mine.png " + link + " && chown -h 2001:2001 " + link).c_str()), 0);
    }
    std::vector<std::string> args = kAsUser;
    args.insert(args.end(), {std::string(LESSON_BIN_DIR) + "/kelvaro", "--headless", "--size", "640x360", "--keys",
                             longScript(100), "--shots", shots.string()});
    Spawn s(args, {kNoLeaks}, lab.f.dir.string() + ".err");
    pid_t pid = start(s);
    ASSERT_TRUE(until([&] { return fs::exists(shots / "shot-0001.png"); }, pid));
    stopNow(pid);
    // Two past the last in place: the next may be on its way already.
    long next = std::distance(fs::directory_iterator(shots), fs::directory_iterator()) + 2;
    char name[32];
    std::snprintf(name, sizeof name, "shot-%04ld.png", next);
    if (c.linkedAtStart) std::snprintf(name, sizeof name, "%s", atStart.c_str());
    std::string make = std::regex_replace(lab.in(c.make), std::regex("\\{shot\\}"), (shots / name).string());
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    int reader = fs::is_fifo(shots / name) ? open((shots / name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    kill(pid, SIGCONT);
    EXPECT_EQ(ending(pid), 5);
    std::vector<std::string> says = linesOf(slurp(s.err));
    fs::remove(s.err);
    std::string why = std::regex_replace(c.why, std::regex("\\{name\\}"), name);
    ASSERT_EQ(says.size(), 1u);
    EXPECT_EQ(says[0].rfind("--shots: cannot write 1 of ", 0), 0u) << says[0];
    EXPECT_NE(says[0].find(std::string(" shots in ") + shots.string() + ": first " + name + ": " + why), std::string::npos)
        << says[0];
    EXPECT_EQ(whatIs(lab.in("{t}/a/private")), before);
    if (reader >= 0) {
      char buf[16];
      EXPECT_LE(read(reader, buf, sizeof buf), 0) << "the FIFO's reader got a shot";
      close(reader);
    }
  }
}

// A name swapped under the run by someone who may write its folder: a
// link swapped for another user's between the run's look at it and its
// read of where it leads, and a folder the run makes for --shots swapped
// for another user's before the run opens it. The run refuses (one line,
// which says whose folder came) or writes where the first link led, never
// where the swapped name leads; a folder that comes and goes again before
// the run sees it leaves the name free, and the run makes its own.
TEST(OtherUsers, ANameSwappedUnderTheRunIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as two users without accounts (numeric IDs)";
  struct Case {
    const char* who;
    std::string make;               // {t} the lab; {t}/a/.swap is swapped for `swapped`
    std::string swapped;
    std::vector<std::string> args;  // after the program
    std::string says;               // "" where the page is written to {t}/a/first.png
    // Swapped just before the run makes a folder ("1"), and removed again
    // once the making failed on it ("gone"); "": after.
    const char* beforeMaking = "";
  };
  const Case cases[] = {
      {"the user's own link, swapped as it is read for another user's link to the user's private file",
       "ln -s {t}/a/first.png {t}/a/out.png && chown -h 2001:2001 {t}/a/out.png && ln -s {t}/a/private {t}/a/.swap && "
       "chown -h 2002:2002 {t}/a/.swap",
       "{t}/a/out.png", {"--png", "{t}/a/out.png"}, ""},
      {"the --shots folder the run makes, swapped for another user's folder",
       "mkdir {t}/a/.swap && chown 2002:2002 {t}/a/.swap && chmod 777 {t}/a/.swap", "{t}/a/shots",
       {"--shots", "{t}/a/shots"},
       "--shots: cannot write into {t}/a/shots: {t}/a/shots was replaced as the run made it, by someone who may "
       "write its folder (see --help)"},
      {"another user's folder that comes under the --shots folder's name just before the run makes it",
       "mkdir {t}/a/.swap && chown 2002:2002 {t}/a/.swap && chmod 777 {t}/a/.swap", "{t}/a/shots",
       {"--shots", "{t}/a/shots"},
       "--shots: cannot write into {t}/a/shots: cannot make {t}/a/shots: a folder of user 2002 came under its name "
       "as the run made it (see --help)",
       "1"},
      {"the same folder, gone again before the run could see whose it was",
       "mkdir {t}/a/.swap && chown 2002:2002 {t}/a/.swap && chmod 777 {t}/a/.swap", "{t}/a/shots",
       {"--shots", "{t}/a/shots", "--png", "{t}/a/first.png"}, "", "gone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    Lab lab;
    ASSERT_EQ(std::system(lab.in(c.make).c_str()), 0) << lab.in(c.make);
    std::string before = whatIs(lab.in("{t}/a/private"));
    std::vector<std::string> args = kAsUser;
    args.insert(args.end(), {"/usr/bin/env", "LD_PRELOAD=" + std::string(NAME_SWAP),
                             "LESSON_SWAP_FROM=" + lab.in("{t}/a/.swap"), "LESSON_SWAP_TO=" + lab.in(c.swapped),
                             std::string("LESSON_SWAP_BEFORE=") + c.beforeMaking,
                             std::string(LESSON_BIN_DIR) + "/kelvaro", "--headless", "--keys", "1 Enter"});
    for (const std::string& a : c.args) args.push_back(lab.in(a));
    Spawn s(args, {kNoLeaks + ":verify_asan_link_order=0"}, lab.f.dir.string() + ".err");
    Outcome o = run(s);
    fs::remove(s.err);
    EXPECT_FALSE(fs::exists(lab.f.dir / "a" / ".swap")) << "nothing was swapped: the case shows nothing";
    EXPECT_EQ(whatIs(lab.in("{t}/a/private")), before);
    if (c.says.empty()) {
      EXPECT_EQ(o.ending, 0);
      expectWholePng(lab.f.dir / "a" / "first.png");
    } else {
      EXPECT_EQ(o.ending, 2);
      EXPECT_EQ(o.says, std::vector<std::string>{lab.in(c.says)});
      EXPECT_EQ(lab.f.entries().count("a/shots/shot-0001.png"), 0u) << "a shot went into the other user's folder";
    }
  }
}

// A file the file system keeps from being replaced (chattr +a or +i) is
// refused before the run, as the shell's > refuses it, and stays as it was:
// root's, and the user's that they may write but not read.
TEST(OtherUsers, AnAppendOnlyOrImmutableFileIsRefusedBeforeTheRun) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to set a file's attributes";
  for (const char* attribute : {"a", "i"})
    for (bool asUser : {false, true}) {
    SCOPED_TRACE(std::string(attribute) + (asUser ? ", the user's file, 0200" : ", root's file"));
    Lab lab;
    fs::path file = lab.f.dir / "a" / "kept.png";
    put(file, "kept\n");
    if (asUser) {
      EXPECT_EQ(chown(file.c_str(), kUser, kUser), 0);
      EXPECT_EQ(chmod(file.c_str(), 0200), 0);
    }
    if (std::system(("chattr +" + std::string(attribute) + " '" + file.string() + "' 2>/dev/null").c_str()) != 0) {
      std::printf("[ skipped  ] chattr +%s does not work on this file system\n", attribute);
      continue;
    }
    std::vector<std::string> args = asUser ? kAsUser : kAsRoot;
    args.insert(args.end(), {std::string(LESSON_BIN_DIR) + "/kelvaro", "--headless", "--keys", "1", "--png",
                             file.string()});
    Spawn s(args, {kNoLeaks}, lab.f.dir.string() + ".err");
    Outcome o = run(s);
    fs::remove(s.err);
    EXPECT_EQ(std::system(("chattr -" + std::string(attribute) + " '" + file.string() + "'").c_str()), 0);
    EXPECT_EQ(o.ending, 2);
    std::string kind = std::string(attribute) == "a" ? "append-only" : "immutable";
    EXPECT_EQ(o.says, std::vector<std::string>{"--png: cannot write " + file.string() + ": " + file.string() + " is " +
                                               kind + ", which no one may replace (see --help)"});
    EXPECT_EQ(slurp(file), "kept\n");
  }
}

// A file or link that comes under an output's name during the run, whoever
// made it, stays as it is: under a name that held nothing at the start, or
// one that held another file then. The page is not written (status 5), and
// the line says which name was taken, when, and by whom.
TEST(OtherUsers, WhatComesUnderAnOutputsNameDuringTheRunIsKept) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as two users without accounts (numeric IDs)";
  struct Case {
    const char* who;
    std::vector<std::string> as;
    std::string page;     // {t} the lab
    std::string atStart;  // shell commands, run as root before the run; {p} the page
    std::string comes;    // and while the run is stopped
    std::string says;     // after "{p} "
  };
  const std::string theirFile = "echo theirs >{p}.new && chown 2002:2002 {p}.new && mv {p}.new {p}";
  const Case cases[] = {
      {"another user's link, under the user's new name in a sticky folder", kAsUser, "{t}/sticky/new.png", "",
       "ln -s {t}/a/private {p} && chown -h 2002:2002 {p}", "was taken during the run by a link of user 2002, another user"},
      {"another user's file, under root's new name in a sticky folder", kAsRoot, "{t}/sticky/new.png", "", theirFile,
       "was taken during the run by a file of user 2002, another user"},
      {"another user's file, under the user's new name in the user's own sticky folder", kAsUser, "{t}/a/s/new.png",
       "mkdir -m 1777 {t}/a/s && chown 2001:2001 {t}/a/s", theirFile,
       "was taken during the run by a file of user 2002, another user"},
      {"another user's file, under a name that held root's own file, in that user's sticky folder", kAsRoot,
       "{t}/o/old.png", "mkdir -m 1777 {t}/o && chown 2002:2002 {t}/o && echo roots >{p}", theirFile,
       "was replaced during the run by a file of user 2002, another user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    Lab lab;
    std::string page = lab.in(c.page);
    auto withPage = [&](const std::string& text) { return std::regex_replace(lab.in(text), std::regex("\\{p\\}"), page); };
    if (!c.atStart.empty()) {
      ASSERT_EQ(std::system(withPage(c.atStart).c_str()), 0) << withPage(c.atStart);
    }
    std::string before = whatIs(lab.in("{t}/a/private"));
    std::vector<std::string> args = c.as;
    args.insert(args.end(), {std::string(LESSON_BIN_DIR) + "/kelvaro", "--headless", "--size", "640x360", "--keys",
                             longScript(100), "--png", page, "--shots", lab.in("{t}/a/shots")});
    Spawn s(args, {kNoLeaks}, lab.f.dir.string() + ".err");
    pid_t pid = start(s);
    ASSERT_TRUE(until([&] { return fs::exists(lab.f.dir / "a" / "shots" / "shot-0001.png"); }, pid));
    stopNow(pid);
    ASSERT_EQ(std::system(withPage(c.comes).c_str()), 0) << withPage(c.comes);
    std::string came = whatIs(page);
    kill(pid, SIGCONT);
    EXPECT_EQ(ending(pid), 5);
    EXPECT_EQ(linesOf(slurp(s.err)), std::vector<std::string>{"--png: cannot write " + page + ": " + page + " " + c.says});
    fs::remove(s.err);
    EXPECT_EQ(whatIs(page), came);
    EXPECT_EQ(whatIs(lab.in("{t}/a/private")), before);
    for (const std::string& e : lab.f.entries()) EXPECT_EQ(e.find("/.out-"), std::string::npos) << e;
  }
}

// A file put under the output's name just as the run puts the page in
// place (swapped in by a preload as the run renames), also on a file
// system that renames with no flags: it stays as it is, status 5, and the
// line says whose it is.
TEST(OtherUsers, AFileThatComesUnderTheNameAsThePageIsPutInPlaceIsKept) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as two users without accounts (numeric IDs)";
  struct Case {
    const char* who;
    std::vector<std::string> as;
    std::string make;  // shell commands, run as root; {t} the lab, {t}/.../.swap comes under the page's name
    std::string page, swap;
    std::string says;  // after "{page} "
  };
  const Case cases[] = {
      {"the user's own file, under the user's new name", kAsUser,
       "echo other >{t}/a/.swap && chown 2001:2001 {t}/a/.swap", "{t}/a/new.png", "{t}/a/.swap",
       "was taken during the run by a file of user 2001"},
      {"another user's file, under root's new name in a sticky folder", kAsRoot,
       "echo theirs >{t}/sticky/.swap && chown 2002:2002 {t}/sticky/.swap", "{t}/sticky/new.png", "{t}/sticky/.swap",
       "was taken during the run by a file of user 2002, another user"},
      {"another user's file, under a name that held root's own file, in that user's folder", kAsRoot,
       "mkdir -m 1777 {t}/o && chown 2002:2002 {t}/o && echo roots >{t}/o/old.png && echo theirs >{t}/o/.swap && "
       "chown 2002:2002 {t}/o/.swap",
       "{t}/o/old.png", "{t}/o/.swap", "was replaced during the run by a file of user 2002, another user"},
      {"the user's own other file, under a name that held the user's file", kAsUser,
       "echo mine >{t}/a/old.png && echo other >{t}/a/.swap && chown 2001:2001 {t}/a/old.png {t}/a/.swap",
       "{t}/a/old.png", "{t}/a/.swap", "was replaced during the run by a file of user 2001"},
  };
  for (bool flagsRefused : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.who) + (flagsRefused ? ", on a file system that renames with no flags" : ""));
      Lab lab;
      ASSERT_EQ(std::system(lab.in(c.make).c_str()), 0) << lab.in(c.make);
      std::string page = lab.in(c.page), coming = whatIs(lab.in(c.swap));
      std::vector<std::string> args = c.as;
      args.insert(args.end(), {"/usr/bin/env", "LD_PRELOAD=" + std::string(NAME_SWAP),
                               "LESSON_SWAP_FROM=" + lab.in(c.swap), "LESSON_SWAP_TO=" + page,
                               "LESSON_RENAME_FLAGS=" + std::string(flagsRefused ? "refused" : "taken"),
                               std::string(LESSON_BIN_DIR) + "/kelvaro", "--headless", "--keys", "1 Enter", "--png",
                               page});
      Spawn s(args, {kNoLeaks + ":verify_asan_link_order=0"}, lab.f.dir.string() + ".err");
      Outcome o = run(s);
      fs::remove(s.err);
      EXPECT_FALSE(fs::exists(lab.in(c.swap))) << "nothing was swapped: the case shows nothing";
      EXPECT_EQ(o.ending, 5);
      EXPECT_EQ(o.says, std::vector<std::string>{"--png: cannot write " + page + ": " + page + " " + c.says});
      EXPECT_EQ(whatIs(page), coming);
      for (const std::string& e : lab.f.entries()) EXPECT_EQ(e.find("/.out-"), std::string::npos) << e;
    }
}

// What each name holds once the run has put the page in place, or failed
// to, with a preload at the call: another file that takes the output's
// name as the page goes in place (put under the run's temporary name as
// it renames, which the run cannot tell from a group member's file put
// under the output's name just after), and a last step that fails. The
// run moves nothing of theirs, ends 5 and says where each file now is:
// no run ends 0 with a file of the user's under a hidden name.
TEST(OtherUsers, WhatThePlacingLeavesUnderEachNameIsSaid) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as two users without accounts (numeric IDs)";
  struct Case {
    const char* who;
    std::vector<std::string> as;
    std::string make, page;        // shell commands, run as root; {t} the lab
    std::vector<std::string> env;  // the preload's: {t} the lab, {p} the page
    std::string says;              // after "--png: cannot write {p}: "; {h} the hidden name left
    std::string pageHolds;         // "png" for a whole page, else as whatIs() gives a file
    std::string hiddenHolds;       // the same, of the one hidden name left; "": none is left
  };
  const std::string theirs = "mkdir -m 1777 {t}/o && chown 2002:2002 {t}/o && echo theirs >{t}/o/.swap && "
                             "chown 2002:2002 {t}/o/.swap";
  const std::string swapped = "another file was swapped for it as it was put in place, by someone who may write its "
                              "folder ";
  const std::string member = "mkdir -m 2775 {t}/g && chown 0:3000 {t}/g && echo mine >{t}/g/old.png && "
                             "chown 2001:3000 {t}/g/old.png && echo theirs >{t}/g/.swap && chown 2002:3000 {t}/g/.swap";
  const std::string underTemporary = "LESSON_SWAP_TO=@temporary";
  const Case cases[] = {
      {"their file under the temporary name, for a new name", kAsRoot, theirs, "{t}/o/new.png",
       {"LESSON_SWAP_FROM={t}/o/.swap", underTemporary}, swapped + "{t}/o: {p} holds a file of user 2002, another user",
       "theirs", ""},
      {"their file under the temporary name, for a new name, on a file system that renames with no flags", kAsRoot,
       theirs, "{t}/o/new.png", {"LESSON_SWAP_FROM={t}/o/.swap", underTemporary, "LESSON_RENAME_FLAGS=refused"},
       swapped + "{t}/o: {p} holds a file of user 2002, another user", "theirs", "theirs"},
      {"their file under the temporary name, for a name that held root's file", kAsRoot,
       theirs + " && echo roots >{t}/o/old.png", "{t}/o/old.png", {"LESSON_SWAP_FROM={t}/o/.swap", underTemporary},
       swapped + "{t}/o: {p} holds a file of user 2002, another user, and the file it held is now {h}", "theirs",
       "roots"},
      {"a group member's file under the name just after the exchange", kAsUserInShared, member, "{t}/g/old.png",
       {"LESSON_SWAP_FROM={t}/g/.swap", "LESSON_SWAP_TO={p}", "LESSON_SWAP_AFTER=1"},
       swapped + "{t}/g: {p} holds a file of user 2002, another user, and the file it held is now {h}", "theirs",
       "mine"},
      {"the file replaced, whose temporary name cannot be removed", kAsUser,
       "echo mine >{t}/a/old.png && chown 2001:2001 {t}/a/old.png", "{t}/a/old.png", {"LESSON_FAIL=unlink"},
       "it is in place, but the file it replaced could not be removed, and is now {h}: Input/output error", "png",
       "mine"},
      {"a new name on a file system that renames with no flags, whose temporary name cannot be removed", kAsUser, "",
       "{t}/a/new.png", {"LESSON_FAIL=unlink", "LESSON_RENAME_FLAGS=refused"},
       "it is in place, but its temporary name {h} could not be removed: Input/output error", "png", "png"},
      {"their file under the name before the exchange, which cannot be undone", kAsRoot,
       theirs + " && echo roots >{t}/o/old.png", "{t}/o/old.png",
       {"LESSON_SWAP_FROM={t}/o/.swap", "LESSON_SWAP_TO={p}", "LESSON_FAIL=exchange-back"},
       "{p} was replaced during the run by a file of user 2002, another user, which could not be given back its name "
       "(Input/output error): it is now {h}, and {p} holds the page",
       "png", "theirs"},
      {"a group member's file under the name before the exchange, and another just before the exchange back",
       kAsUserInShared, member + " && echo again >{t}/g/.again && chown 2002:3000 {t}/g/.again", "{t}/g/old.png",
       {"LESSON_SWAP_FROM={t}/g/.swap", "LESSON_SWAP_TO={p}", "LESSON_SWAP_AGAIN={t}/g/.again"},
       "{p} was replaced during the run by a file of user 2002, another user, and what came under its name as the run "
       "gave that back, a file of user 2002, another user, is now {h}",
       "theirs", "again"},
      {"a group member's file under the name before the exchange, and the user's own just before the exchange back",
       kAsUserInShared, member + " && echo again >{t}/g/.again && chown 2001:3000 {t}/g/.again", "{t}/g/old.png",
       {"LESSON_SWAP_FROM={t}/g/.swap", "LESSON_SWAP_TO={p}", "LESSON_SWAP_AGAIN={t}/g/.again"},
       "{p} was replaced during the run by a file of user 2002, another user, and what came under its name as the run "
       "gave that back, a file of user 2001, is now {h}",
       "theirs", "again"},
      {"a group member's file under the name before the exchange, removed from the temporary name before the exchange "
       "back",
       kAsUserInShared, member, "{t}/g/old.png",
       {"LESSON_SWAP_FROM={t}/g/.swap", "LESSON_SWAP_TO={p}", "LESSON_SWAP_AGAIN=@gone"},
       "{p} was replaced during the run by a file that went from the temporary name it was moved to before it could "
       "be given back its name, and {p} holds the page",
       "png", ""},
      {"a group member's file under the name before the exchange, and the page removed from it before the exchange "
       "back",
       kAsUserInShared, member, "{t}/g/old.png",
       {"LESSON_SWAP_FROM={t}/g/.swap", "LESSON_SWAP_TO={p}", "LESSON_SWAP_AGAIN=@name-gone"},
       "{p} was replaced during the run by a file of user 2002, another user", "theirs", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    Lab lab;
    std::string page = lab.in(c.page);
    auto withPage = [&](const std::string& text) { return std::regex_replace(lab.in(text), std::regex("\\{p\\}"), page); };
    if (!c.make.empty()) {
      ASSERT_EQ(std::system(lab.in(c.make).c_str()), 0) << lab.in(c.make);
    }
    std::vector<std::string> args = c.as;
    args.insert(args.end(), {"/usr/bin/env", "LD_PRELOAD=" + std::string(NAME_SWAP)});
    for (const std::string& e : c.env) args.push_back(withPage(e));
    args.insert(args.end(), {std::string(LESSON_BIN_DIR) + "/kelvaro", "--headless", "--keys", "1 Enter", "--png", page});
    Spawn s(args, {kNoLeaks + ":verify_asan_link_order=0"}, lab.f.dir.string() + ".err");
    Outcome o = run(s);
    fs::remove(s.err);
    for (const std::string& e : c.env) {
      if (e.rfind("LESSON_SWAP_FROM=", 0) == 0) {
        EXPECT_FALSE(fs::exists(lab.in(e.substr(17)))) << "nothing was swapped";
      }
      if (e.rfind("LESSON_SWAP_AGAIN={", 0) == 0) {
        EXPECT_FALSE(fs::exists(lab.in(e.substr(18)))) << "nothing came again";
      }
    }
    std::string hidden;
    for (const std::string& e : lab.f.entries())
      if (e.find("/.out-") != std::string::npos) {
        EXPECT_EQ(hidden, "") << "more than one hidden name is left";
        hidden = (lab.f.dir / e).string();
      }
    EXPECT_EQ(o.ending, 5);
    std::string says = std::regex_replace(withPage(c.says), std::regex("\\{h\\}"), hidden);
    EXPECT_EQ(o.says, std::vector<std::string>{"--png: cannot write " + page + ": " + says});
    auto expectHolds = [&](const std::string& path, const std::string& what) {
      if (what == "png") expectWholePng(path);
      else EXPECT_EQ(slurp(path), what + "\n") << path;
    };
    expectHolds(page, c.pageHolds);
    EXPECT_EQ(hidden.empty(), c.hiddenHolds.empty()) << hidden;
    if (!hidden.empty()) expectHolds(hidden, c.hiddenHolds);
  }
}

// Shots whose replaced files cannot be removed, as on a disk that fails:
// the run ends 5, and what it says names every hidden name it leaves, the
// second shot's as well as the first's, and counts the shots in place as
// in place. A shot's line names the shots folder as it was given.
TEST(OtherUsers, EveryHiddenNameTheShotsLeaveIsSaid) {
  Folder f("hidden_shots");
  for (const char* name : {"shot-0001.png", "shot-0002.png"}) put(f.dir / name, "mine\n");
  Spawn s({std::string(LESSON_BIN_DIR) + "/kelvaro", "--headless", "--keys", "1 Enter", "--shots", f.dir.string()},
          {kNoLeaks + ":verify_asan_link_order=0", "LD_PRELOAD=" + std::string(NAME_SWAP), "LESSON_FAIL=unlink"},
          f.dir.string() + ".err");
  Outcome o = run(s);
  fs::remove(s.err);
  EXPECT_EQ(o.ending, 5);
  std::string said;
  for (const std::string& line : o.says) said += line + "\n";
  int hidden = 0;
  for (const std::string& e : f.entries())
    if (e.rfind(".out-", 0) == 0) {
      ++hidden;
      EXPECT_NE(said.find(e), std::string::npos) << e << " is left unsaid in: " << said;
      EXPECT_EQ(slurp(f.dir / e), "mine\n") << e;
    }
  EXPECT_EQ(hidden, 2) << "no replaced file was left: the case shows nothing";
  EXPECT_EQ(said.find("cannot write"), std::string::npos) << said;
  EXPECT_NE(said.find("--shots: 2 of 2 shots in " + f.dir.string() + " are in place"), std::string::npos) << said;

  Folder swapped("swapped_shot");
  put(swapped.dir / ".swap", "theirs\n");
  Spawn t({std::string(LESSON_BIN_DIR) + "/kelvaro", "--headless", "--keys", "1", "--shots", swapped.dir.string()},
          {kNoLeaks + ":verify_asan_link_order=0", "LD_PRELOAD=" + std::string(NAME_SWAP),
           "LESSON_SWAP_FROM=" + (swapped.dir / ".swap").string(), "LESSON_SWAP_TO=@temporary"},
          swapped.dir.string() + ".err");
  Outcome u = run(t);
  fs::remove(t.err);
  EXPECT_EQ(u.ending, 5);
  ASSERT_EQ(u.says.size(), 1u);
  EXPECT_NE(u.says[0].find("may write its folder " + swapped.dir.string() + ": shot-0001.png holds"), std::string::npos)
      << u.says[0];
}

// The temporary files' names stay unpredictable when the first call for
// random bytes is interrupted: two runs killed as they make one, on a file
// system without unnamed files, leave two names.
TEST(OtherUsers, TemporaryNamesStayUnpredictableWhenRandomBytesAreInterrupted) {
  std::vector<std::string> names;
  for (int i = 0; i < 2; ++i) {
    Folder f("interrupted_random");
    Spawn s({std::string(LESSON_BIN_DIR) + "/kelvaro", "--headless", "--keys", "1", "--png", (f.dir / "p.png").string()},
            {kNoLeaks + ":verify_asan_link_order=0", "LESSON_SIGNAL=9",
             "LD_PRELOAD=" + std::string(INTERRUPTED_RANDOM) + ":" + SIGNAL_AFTER_TEMPORARY + ":" + NO_UNNAMED_FILES},
            f.dir.string() + ".err");
    EXPECT_EQ(run(s).ending, -SIGKILL);
    fs::remove(s.err);
    for (const std::string& e : f.entries())
      if (e.rfind(".out-", 0) == 0) names.push_back(e);
  }
  ASSERT_EQ(names.size(), 2u);
  EXPECT_NE(names[0], names[1]);
}

}  // namespace
