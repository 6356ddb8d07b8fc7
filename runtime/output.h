// The outputs of a run: the --png page, the --trace lines and the --shots
// folder, a shot for each key taken, each file written as safe_file.h
// says. What can be checked before the run is checked then, what lies
// under the shots' names too: the run is refused on a problem found. A
// shot that fails later fails alone, and the end of the run says so.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/safe_file.h"

namespace rt {

// The --shots folder.
class ShotsFolder {
 public:
  // Makes `path` and the folders missing on its way, or takes the folder
  // there as a file is taken in a sticky folder, and checks what is under
  // each shot's name as an output; "" or why not (also where the folder
  // may be written but not read, so that its names cannot be checked).
  std::string make(const std::string& path);
  int fd() const { return fd_.get(); }
  const std::string& identity() const { return identity_; }
  // The identity of what the shot's name led to when the run started, or
  // nothing where it was no link of the user's: a shot follows no other
  // link, nor this one to another file.
  std::optional<std::string> linkedTo(const std::string& name) const;
  // Every file under a shot's name when the run started, with its
  // identity: no other output may be one of them.
  const std::vector<std::pair<std::string, std::string>>& found() const { return found_; }

 private:
  Descriptor fd_;
  std::string identity_;
  std::vector<std::pair<std::string, std::string>> links_, found_;
};

// The page as PNG bytes, made when asked; empty when there was not
// enough memory to make them.
using Page = std::function<std::string()>;

// The outputs of a run (--png, --trace, --shots), from the names the
// command line gives to the files committed.
class RunOutputs {
 public:
  RunOutputs(std::string png, std::string trace, std::string shots);
  ~RunOutputs();
  // Checks and opens them: the shots' folder first, which the other
  // outputs may go into, and a FIFO last, so that what can be refused is
  // refused before the run waits for the FIFO's reader. Refuses the run
  // on a problem found.
  void open();
  // The run did not begin: takes back the folders open() made. Else,
  // once it begins, they stay.
  void takeBack();
  bool tracing() const { return trace_ != nullptr; }
  void trace(const std::string& line);
  // A key was taken: the page as the next shot, in the folder held open
  // since the start; counted, and the first reason kept, where it fails.
  void shot(const Page& page);
  // Writes --png, completes --trace and reports shots that failed, each
  // failure as one line on stderr. False when any output could not be
  // written.
  bool finish(const Page& page);
  // The window's display went away: writes the outputs as the run stood,
  // says what became of them after `what`, and ends the process.
  [[noreturn]] void endOnDisplayLost(const std::string& what, const Page& page);

 private:
  std::string pngName_, traceName_, shotsName_;
  std::unique_ptr<SafeFile> trace_, png_;
  std::unique_ptr<ShotsFolder> shots_;
  std::string shotError_;  // the first shot that could not be written, and why
  int shotFailures_ = 0;
  std::string shotFault_;  // the first shot in place whose last step failed, and why
  int shotFaults_ = 0;
  // The hidden names the other failed shots left files under, each with
  // its shot: "T (shot-0002.png)".
  std::vector<std::string> shotsHidden_;
  int shotCount_ = 0;
  int failed_ = 0;
};

// Writes the page to `path`, a file checked and opened as an output is;
// false when it could not.
bool writePage(const std::string& path, const std::string& png);

}  // namespace rt
