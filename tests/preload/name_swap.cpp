// Loaded ahead of the C library by the tests: renames LESSON_SWAP_FROM
// over LESSON_SWAP_TO once, as someone who may write the folder could,
// the first time the run reads where a link leads (readlinkat from a
// folder it holds open), makes a folder, or renames a file: between the
// run's look at the link and its read, between making the folder and
// opening it (with LESSON_SWAP_BEFORE set, between the look at its name
// and making it), or just before a file whole is put in place (with
// LESSON_SWAP_AFTER set, just after). With LESSON_RENAME_FLAGS=refused,
// renameat2 refuses any flag, as on a file system that only renames over
// what is there. With LESSON_SWAP_TO "@temporary", what is renamed over
// is the run's temporary file, the name being renamed or linked into
// place. With LESSON_FAIL=unlink, removing a temporary name (.out-*)
// fails, and with LESSON_FAIL=exchange-back, a second exchange does, as
// a disk that fails would (EIO). With LESSON_SWAP_AGAIN set, just before a
// second exchange that file is renamed over LESSON_SWAP_TO as well, or,
// set to "@gone", what the temporary name holds is removed, or, set to
// "@name-gone", what LESSON_SWAP_TO holds.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// `folder` and `old`: the name a rename or link is about to move.
void swapOnce(int folder = AT_FDCWD, const char* old = nullptr) {
  static bool swapped = false;
  const char* from = std::getenv("LESSON_SWAP_FROM");
  const char* to = std::getenv("LESSON_SWAP_TO");
  if (swapped || !from || !to) return;
  bool temporary = std::string(to) == "@temporary";
  if (temporary && !old) return;
  swapped = true;
  if (temporary)
    renameat(AT_FDCWD, from, folder, old);
  else
    rename(from, to);
}

bool failing(const char* what) {
  const char* fail = std::getenv("LESSON_FAIL");
  return fail && std::string(fail) == what;
}

bool after() {
  const char* after = std::getenv("LESSON_SWAP_AFTER");
  return after && *after;
}

}  // namespace

extern "C" ssize_t readlinkat(int folder, const char* path, char* buf, size_t size) {
  using Real = ssize_t (*)(int, const char*, char*, size_t);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "readlinkat"));
  if (folder >= 0) swapOnce();
  return real(folder, path, buf, size);
}

// With LESSON_SWAP_BEFORE set to "gone", what came before the making is
// removed again, as its maker could, once the making has failed on it.
extern "C" int mkdirat(int folder, const char* path, mode_t mode) {
  using Real = int (*)(int, const char*, mode_t);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "mkdirat"));
  static bool gone = false;
  const char* before = std::getenv("LESSON_SWAP_BEFORE");
  if (before && *before) swapOnce();
  int made = real(folder, path, mode);
  if (made == 0) swapOnce();
  if (made != 0 && !gone && before && std::string(before) == "gone") {
    gone = true;
    int error = errno;
    rmdir(std::getenv("LESSON_SWAP_TO"));
    errno = error;
  }
  return made;
}

extern "C" int renameat(int from, const char* old, int to, const char* name) {
  using Real = int (*)(int, const char*, int, const char*);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "renameat"));
  swapOnce(from, old);
  return real(from, old, to, name);
}

extern "C" int renameat2(int from, const char* old, int to, const char* name, unsigned flags) {
  using Real = int (*)(int, const char*, int, const char*, unsigned);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "renameat2"));
  static int exchanges = 0;
  if (!after()) swapOnce(from, old);
  const char* refused = std::getenv("LESSON_RENAME_FLAGS");
  if (flags != 0 && refused && std::string(refused) == "refused") {
    errno = EINVAL;
    return -1;
  }
  if ((flags & RENAME_EXCHANGE) && ++exchanges == 2) {
    if (failing("exchange-back")) {
      errno = EIO;
      return -1;
    }
    if (const char* again = std::getenv("LESSON_SWAP_AGAIN")) {
      if (std::string(again) == "@gone")
        unlinkat(from, old, 0);
      else if (std::string(again) == "@name-gone")
        unlink(std::getenv("LESSON_SWAP_TO"));
      else
        rename(again, std::getenv("LESSON_SWAP_TO"));
    }
  }
  int renamed = real(from, old, to, name, flags);
  if (renamed == 0 && after()) swapOnce(from, old);
  return renamed;
}

extern "C" int unlinkat(int folder, const char* path, int flags) {
  using Real = int (*)(int, const char*, int);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "unlinkat"));
  if (std::strncmp(path, ".out-", 5) == 0 && failing("unlink")) {
    errno = EIO;
    return -1;
  }
  return real(folder, path, flags);
}
