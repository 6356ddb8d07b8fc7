// What the signal handlers and the watchdog know of the run's outputs:
// which are not in place yet, to say so in the line that ends the run,
// and the temporary files of ours, to remove them at an ending at once.
//
// The main thread changes a record in steps that each leave it true, so
// that a handler, which runs between two of them, finds it true whenever
// it comes; no signal is ever held for it. An output being named is
// looked at by the handler: whether its name is already its own.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace rt {

// A line put together where nothing may be allocated: in a signal handler
// or the watchdog.
class Line {
 public:
  void add(const char* text);
  void add(long long n);
  // Adds what became of the outputs: held as the run stood (once they were
  // handled), or which are left as they were before the run. An output
  // being named is looked at with `look`, else said to be either.
  void addOutputs(bool look);
  // Writes it and a line end to the standard error, as far as it takes at
  // once.
  void write();
  const char* text() const { return text_; }

 private:
  char text_[320] = {};
  size_t used_ = 0;
};

// The run has begun: its outputs are open or made.
void runBegan();
// The outputs have been handled: `asked` outputs, `failed` of them could
// not be written (each said in a line of its own).
void outputsHandled(int asked, int failed);
// For a handler: removes every temporary file recorded.
void removeTemporaries();

// An output's record: the output of an option (--png, --trace), or with
// "" of none (a shot, which no line names). From the start it is left as
// it was before the run, until it is named, and so it stays when the
// record goes before.
class OutputRecord {
 public:
  OutputRecord() = default;
  explicit OutputRecord(const char* option);
  ~OutputRecord();
  OutputRecord(OutputRecord&& other) noexcept;
  OutputRecord& operator=(OutputRecord&& other) noexcept;

  // A file of ours may be at `name` in `folder` from now on ("": none).
  void temporary(int folder, const std::string& name);
  // About to take the name `name` in `folder`, as the file `file` is.
  void naming(int folder, const std::string& name, const struct stat& file);
  // In place: named, or written where it is.
  void inPlace();
  // It failed: not named.
  void failed();

 private:
  int slot_ = -1;
};

}  // namespace rt
