// The placing of a file whole under its name: a temporary name of the
// run's own, a rename that replaces nothing, an exchange checked after.
//
// A name that held nothing at the check is given by a rename that
// replaces nothing, so what came there since stays; one that held a file
// is exchanged with the new one, only while it holds that file (looked at
// again just before the rename where the file system cannot exchange two
// names). Once another's file holds the name, the run moves nothing of
// theirs: one put under the temporary name just before, and one put under
// the name just after, are the same to the run. What each outcome leaves
// under each name ("the page" is the run's file, "the old file" the one
// the name held), and the run's line:
//
//   outcome          the output's name holds  the temporary name holds     the line (status)
//   kDone            the page                 nothing                      none (0)
//   kTaken           what took it before the  the page, removed            "P was taken (replaced, removed)
//                    rename or exchange (the                               during the run by K of U" (5)
//                    exchange is undone, or,
//                    where the page went from
//                    the name, it is given
//                    back without replacing)
//   kTakenOtherLeft  what took it before the  what came under the name     the same, and ", and what came under
//                    exchange (which is       between the two exchanges,   its name as the run gave that back,
//                    undone)                  kept (the page is gone)      K of U, is now T" (5)
//   kSwapped         another's file, kept     not the old file:            "another file was swapped for it as
//                                             removed where it is the      it was put in place, by someone who
//                                             page, else kept              may write its folder F: P holds K of
//                                                                          U" (5)
//   kSwappedOldLeft  another's file, kept     the old file, kept           the same, and ", and the file it
//                                                                          held is now T" (5)
//   kOldLeft         the page                 the old file, kept: its      "it is in place, but the file it
//                                             removal failed               replaced could not be removed, and
//                                                                          is now T: E" (5)
//   kSecondName      the page                 the page too (linked, where  "it is in place, but its temporary
//                                             renames take no flags): its  name T could not be removed: E" (5)
//                                             removal failed
//   kNotGivenBack    the page                 what took the name before    "P was replaced during the run by K
//                                             the exchange, kept: the      of U, which could not be given back
//                                             exchange back failed         its name (E): it is now T, and P
//                                                                          holds the page" (5)
//   kGoneBeforeGivenBack
//                    the page                 nothing: what took the name  "P was replaced during the run by a
//                                             went from it before the      file that went from the temporary
//                                             exchange back                name it was moved to before it could
//                                                                          be given back its name, and P holds
//                                                                          the page" (5)
//   kFailed          what it held             the page, removed            "E" (5)
//
// P is the output, F its folder, T the temporary name, K of U what holds
// a name and whose, E why the call failed. A name kept is off the list a
// signal takes back. A file system that cannot rename without replacing
// gives the file a second name, never made over another, and removes the
// first; one that makes no second name, or cannot exchange two names, is
// looked at just before a rename, which replaces what came in between.
#pragma once

#include <functional>
#include <string>

#include "runtime/process.h"

namespace rt {

// A temporary name of the run's own in a folder, listed for a signal to
// take back while it may hold the run's file.
class Temporary {
 public:
  // Makes what `make` makes (the file, or a name of it) under a temporary
  // name of its own in `folder`, listed first to be taken back; false
  // with errno set, or with full() where the list is full.
  bool make(int folder, const std::function<bool(const std::string&)>& make);
  bool full() const { return full_; }
  bool empty() const { return name_.empty(); }
  const char* name() const { return name_.c_str(); }
  // The name holds no file of the run's now: forgotten, as it is.
  void forget();
  // Removed with what it holds, and forgotten.
  void remove();

 private:
  int folder_ = -1;
  std::string name_;
  ListedName listed_;
  bool full_ = false;
};

// The rows of the table above.
enum class Placed {
  kDone,
  kTaken,
  kSwapped,
  kSwappedOldLeft,
  kOldLeft,
  kSecondName,
  kTakenOtherLeft,
  kNotGivenBack,
  kGoneBeforeGivenBack,
  kFailed
};

// What a row leaves and says.
struct Outcome {
  // The temporary name is left as it is, and the line names it: it holds
  // a file of the user's, or another's. Elsewhere it is removed where it
  // still holds the run's file.
  bool leavesTemporary;
  // The output's name holds the page.
  bool inPlace;
  // The run's line, with {P}, {F}, {T}, {N} (what holds the output's
  // name), {H} (what holds the temporary name), {E} and {C} (how the
  // name changed during the run) to fill in; "" for none.
  const char* line;
};
const Outcome& outcomeOf(Placed placed);

// Puts the file of `mine`, under the temporary name `temp` in `folder`,
// under `name`: in place of the file of `old`, or where `old` is "" in
// place of nothing. errno says why where the row's line has {E}. `temp`
// stays listed for a signal, or the end of the output, to remove only
// while it holds the run's file and the row does not leave it.
Placed place(int folder, Temporary& temp, const char* name, const std::string& old, const std::string& mine);
// Whether `name` in `folder` holds the file of `identity`.
bool holds(int folder, const char* name, const std::string& identity);
// Whether a sync failed only because the file or its file system does
// not sync.
bool cannotSync();

}  // namespace rt
