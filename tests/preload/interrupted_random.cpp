// Loaded ahead of the C library by the tests: the first getrandom() is
// interrupted (EINTR), as by a signal.
#include <dlfcn.h>
#include <sys/random.h>

#include <cerrno>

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
