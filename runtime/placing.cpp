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

namespace {

// The table of placing.h, row by row.
constexpr Outcome kOutcomes[] = {
    /* kDone */ {false, true, ""},
    /* kTaken */ {false, false, "{C}"},
    /* kSwapped */
    {false, false, "another file was swapped for it as it was put in place, by someone who may write its folder {F}: {P} "
            "holds {N}"},
    /* kSwappedOldLeft */
    {true, false, "another file was swapped for it as it was put in place, by someone who may write its folder {F}: {P} "
           "holds {N}, and the file it held is now {T}"},
    /* kOldLeft */ {true, true, "it is in place, but the file it replaced could not be removed, and is now {T}: {E}"},
    /* kSecondName */ {true, true, "it is in place, but its temporary name {T} could not be removed: {E}"},
    /* kTakenOtherLeft */
    {true, false, "{C}, and what came under its name as the run gave that back, {H}, is now {T}"},
    /* kNotGivenBack */
    {true, true, "{P} was replaced during the run by {H}, which could not be given back its name ({E}): it is now {T}, "
           "and {P} holds the page"},
    /* kGoneBeforeGivenBack */
    {false, true, "{P} was replaced during the run by a file that went from the temporary name it was moved to "
                  "before it could be given back its name, and {P} holds the page"},
    /* kFailed */ {false, false, "{E}"},
};

// Renames `temp` to `name` in `folder` where nothing holds the name, or
// says it is taken; without flags, as placing.h says.
Placed placeNew(int folder, const char* temp, const char* name, const std::string& mine) {
  if (renameat2(folder, temp, folder, name, RENAME_NOREPLACE) == 0)
    return holds(folder, name, mine) ? Placed::kDone : Placed::kSwapped;
  if (errno == EINVAL || errno == ENOSYS) {
    if (linkat(folder, temp, folder, name, 0) == 0) {
      if (!holds(folder, name, mine)) return Placed::kSwapped;
      return unlinkat(folder, temp, 0) == 0 ? Placed::kDone : Placed::kSecondName;
    }
    struct stat st;
    if (errno == EPERM && fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
      return renameat(folder, temp, folder, name) == 0 ? Placed::kDone : Placed::kFailed;
  }
  return errno == EEXIST ? Placed::kTaken : Placed::kFailed;
}

// Exchanges `temp` and `name` in `folder` while the name holds the file
// of `old`, as placing.h says: what came back under the temporary name is
// removed where it is that file; the exchange is undone where the run's
// file went, in place of another; and nothing is moved where another's
// file holds the name.
Placed replaceSame(int folder, const char* temp, const char* name, const std::string& old, const std::string& mine) {
  struct stat st;
  if (renameat2(folder, temp, folder, name, RENAME_EXCHANGE) == 0) {
    bool oldBack = holds(folder, temp, old);
    if (!holds(folder, name, mine)) return oldBack ? Placed::kSwappedOldLeft : Placed::kSwapped;
    if (oldBack) return unlinkat(folder, temp, 0) == 0 ? Placed::kDone : Placed::kOldLeft;
    // What came under the name between the two exchanges goes to the
    // temporary name with the second: kept, and said.
    if (renameat2(folder, temp, folder, name, RENAME_EXCHANGE) == 0)
      return fstatat(folder, temp, &st, AT_SYMLINK_NOFOLLOW) == 0 && identityOf(st) != mine ? Placed::kTakenOtherLeft
                                                                                            : Placed::kTaken;
    int error = errno;
    if (fstatat(folder, temp, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
      return holds(folder, name, mine) ? Placed::kGoneBeforeGivenBack : Placed::kTaken;
    // The page went from the name: what took it is given it back where
    // nothing holds it now.
    if (error == ENOENT && renameat2(folder, temp, folder, name, RENAME_NOREPLACE) == 0) return Placed::kTaken;
    return errno = error, Placed::kNotGivenBack;
  }
  bool cannotExchange = errno == EINVAL || errno == ENOSYS;
  if (!cannotExchange && errno != ENOENT) return Placed::kFailed;
  int error = errno;
  if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? placeNew(folder, temp, name, mine) : Placed::kFailed;
  if (identityOf(st) != old) return Placed::kTaken;
  if (!cannotExchange) return errno = error, Placed::kFailed;
  return renameat(folder, temp, folder, name) == 0 ? Placed::kDone : Placed::kFailed;
}

}  // namespace

const Outcome& outcomeOf(Placed placed) { return kOutcomes[static_cast<int>(placed)]; }

Placed place(int folder, Temporary& temp, const char* name, const std::string& old, const std::string& mine) {
  // The temporary name may hold the old file, or another's: no signal
  // takes it before the outcome says whether it stays.
  SignalsHeld held;
  Placed placed =
      old.empty() ? placeNew(folder, temp.name(), name, mine) : replaceSame(folder, temp.name(), name, old, mine);
  int error = errno;
  // A call that failed where the name no longer holds what it held: it
  // was taken.
  if (placed == Placed::kFailed) {
    struct stat now {};
    bool there = fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) == 0;
    if (there != !old.empty() || (there && identityOf(now) != old)) placed = Placed::kTaken;
  }
  // The one clean-up.
  if (outcomeOf(placed).leavesTemporary || !holds(folder, temp.name(), mine)) temp.forget();
  errno = error;
  return placed;
}

bool holds(int folder, const char* name, const std::string& identity) {
  struct stat st;
  return fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && identityOf(st) == identity;
}

bool cannotSync() { return errno == EINVAL || errno == EROFS || errno == ENOTSUP; }

}  // namespace rt
