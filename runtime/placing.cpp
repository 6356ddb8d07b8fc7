// The placing of a file whole under its name.
#include "runtime/placing.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "runtime/path_walk.h"

namespace rt {

namespace {

// A short name of its own, hidden, that no one can guess ahead.
std::string temporaryName() {
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuv";
  unsigned char bytes[10];
  ssize_t n;
  do n = getrandom(bytes, sizeof bytes, 0);
  while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(sizeof bytes)) {
    // No getrandom (an old kernel): the system's other source.
    std::random_device source;
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(source());
  }
  std::string name = ".out-";
  for (unsigned char b : bytes) name += kDigits[b & 31];
  return name;
}

}  // namespace

bool Temporary::make(int folder, const std::function<bool(const std::string&)>& make) {
  folder_ = folder;
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string name = temporaryName();
    if (!(listed_ = ListedName(folder, name, false))) return full_ = true, false;
    if (make(name)) {
      name_ = name;
      return true;
    }
    listed_.forget();
    if (errno != EEXIST) break;
  }
  return false;
}

void Temporary::forget() {
  listed_.forget();
  name_.clear();
}

void Temporary::remove() {
  if (!name_.empty()) unlinkat(folder_, name_.c_str(), 0);
  forget();
}

bool holds(int folder, const char* name, const std::string& identity) {
  struct stat st;
  return fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && identityOf(st) == identity;
}

// Renames `temp` to `name` in `folder` where nothing holds the name, or
// says it is taken. A file system that cannot rename so gets a second
// name, which is never made over another, and the first is removed; one
// that makes no second name either is looked at just before the rename.
//
// Someone who may move what is in the folder can put another file under
// the temporary name meanwhile: what then came under `name` (not the
// file of `mine`) is given back its temporary name, or its second name
// is removed, and the answer is kSwapped.
Placed placeNew(int folder, const char* temp, const char* name, const std::string& mine) {
  if (renameat2(folder, temp, folder, name, RENAME_NOREPLACE) == 0) {
    if (holds(folder, name, mine)) return Placed::kDone;
    renameat2(folder, name, folder, temp, RENAME_NOREPLACE);
    return Placed::kSwapped;
  }
  if (errno == EINVAL || errno == ENOSYS) {
    if (linkat(folder, temp, folder, name, 0) == 0) {
      if (!holds(folder, name, mine)) return unlinkat(folder, name, 0), Placed::kSwapped;
      unlinkat(folder, temp, 0);
      return Placed::kDone;
    }
    struct stat st;
    if (errno == EPERM && fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
      return renameat(folder, temp, folder, name) == 0 ? Placed::kDone : Placed::kFailed;
  }
  return errno == EEXIST ? Placed::kTaken : Placed::kFailed;
}

// Renames `temp` over `name` in `folder` only while the name holds the
// file of `identity` and `temp` the run's file of `mine`: the two are
// exchanged, and exchanged back where what came back, or what went, is
// another (kSwapped where only the temporary name's file was another).
// Where nothing holds the name, as placeNew(). A file system that cannot
// exchange two names is looked at just before the rename.
Placed replaceSame(int folder, const char* temp, const char* name, const std::string& identity,
                   const std::string& mine) {
  struct stat st;
  if (renameat2(folder, temp, folder, name, RENAME_EXCHANGE) == 0) {
    bool oldBack = holds(folder, temp, identity), minePlaced = holds(folder, name, mine);
    if (oldBack && minePlaced) {
      unlinkat(folder, temp, 0);
      return Placed::kDone;
    }
    renameat2(folder, temp, folder, name, RENAME_EXCHANGE);
    return oldBack ? Placed::kSwapped : Placed::kTaken;
  }
  bool cannotExchange = errno == EINVAL || errno == ENOSYS;
  if (!cannotExchange && errno != ENOENT) return Placed::kFailed;
  int error = errno;
  if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? placeNew(folder, temp, name, mine) : Placed::kFailed;
  if (identityOf(st) != identity) return Placed::kTaken;
  if (!cannotExchange) return errno = error, Placed::kFailed;
  return renameat(folder, temp, folder, name) == 0 ? Placed::kDone : Placed::kFailed;
}

bool cannotSync() { return errno == EINVAL || errno == EROFS || errno == ENOTSUP; }

}  // namespace rt
