// Loaded ahead of the C library by the tests: the first time the run
// reads where a link leads (readlinkat from a folder it holds open), it
// first renames LESSON_SWAP_FROM over LESSON_SWAP_TO, as someone who may
// write the folder could between the run's look at the link and its read.
#include <dlfcn.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdlib>

extern "C" ssize_t readlinkat(int folder, const char* path, char* buf, size_t size) {
  using Real = ssize_t (*)(int, const char*, char*, size_t);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "readlinkat"));
  static bool swapped = false;
  const char* from = std::getenv("LESSON_SWAP_FROM");
  const char* to = std::getenv("LESSON_SWAP_TO");
  if (!swapped && folder >= 0 && from && to) {
    swapped = true;
    rename(from, to);
  }
  return real(folder, path, buf, size);
}
