// Loaded ahead of the C library by the tests: raises the signal that
// LESSON_SIGNAL names the moment the run has made its first temporary
// file, a hidden name given to an unnamed file or a hidden file made new.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>

#include <cstdarg>
#include <cstdlib>

namespace {

void raiseOnce(const char* name) {
  static bool raised = false;
  if (raised || name[0] != '.') return;
  raised = true;
  const char* sig = std::getenv("LESSON_SIGNAL");
  if (sig) raise(std::atoi(sig));
}

}  // namespace

extern "C" int linkat(int from, const char* path, int to, const char* name, int flags) {
  using Real = int (*)(int, const char*, int, const char*, int);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "linkat"));
  int r = real(from, path, to, name, flags);
  if (r == 0) raiseOnce(name);
  return r;
}

extern "C" int openat(int folder, const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  using Real = int (*)(int, const char*, int, ...);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "openat"));
  int r = real(folder, path, flags, mode);
  if (r >= 0 && (flags & O_CREAT) && (flags & O_EXCL)) raiseOnce(path);
  return r;
}
