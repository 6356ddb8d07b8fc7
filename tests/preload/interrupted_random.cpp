// Loaded ahead of the C library by the tests: the first getrandom() is
// interrupted (EINTR), as by a signal, and each file made new under a
// hidden name is written down, one name a line, in LESSON_NAMES.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

extern "C" ssize_t getrandom(void* buf, size_t size, unsigned flags) {
  using Real = ssize_t (*)(void*, size_t, unsigned);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getrandom"));
  static bool interrupted = false;
  if (!interrupted) {
    interrupted = true;
    errno = EINTR;
    return -1;
  }
  return real(buf, size, flags);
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
  const char* names = std::getenv("LESSON_NAMES");
  if (names && (flags & O_CREAT) && (flags & O_EXCL) && path[0] == '.') {
    int out = real(AT_FDCWD, names, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    write(out, path, std::strlen(path));
    write(out, "\n", 1);
    close(out);
  }
  return real(folder, path, flags, mode);
}
