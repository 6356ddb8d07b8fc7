// The placing of a file whole under its name: a temporary name of the
// run's own, a rename that replaces nothing, an exchange checked after.
//
// A name that held nothing at the check is given by a rename that
// replaces nothing, so what came there since stays; one that held a file
// is exchanged with the new one, and exchanged back unless that file is
// what came back (or looked at again just before the rename where the
// file system cannot exchange two names). Only the run's own file is
// given the name: what another put under the temporary name gets that
// name back.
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

// How a temporary file went into place.
// kSwapped: what the temporary name held was not the run's file when it
// was put in place, and is back under that name.
enum class Placed { kDone, kTaken, kSwapped, kFailed };

// Whether `name` in `folder` holds the file of `identity`.
bool holds(int folder, const char* name, const std::string& identity);
// Renames `temp` to `name` in `folder` where nothing holds the name (see
// placing.cpp).
Placed placeNew(int folder, const char* temp, const char* name, const std::string& mine);
// Renames `temp` over `name` in `folder` only while the name holds the
// file of `identity` (see placing.cpp).
Placed replaceSame(int folder, const char* temp, const char* name, const std::string& identity,
                   const std::string& mine);
// Whether a sync failed only because the file or its file system does
// not sync.
bool cannotSync();

}  // namespace rt
