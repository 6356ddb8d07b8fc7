/*
 * Keeps, in a fixed table of eight lock-free records, how far each output of the run has got, so
 * that a signal handler or the watchdog can report it and remove temporary files without locks or
 * allocation. An OutputRecord claims a record and moves it through its states as its output is
 * written: temporary() names the file to remove, naming() the name being taken, and inPlace() or
 * failed() the outcome. Line builds a stderr line in a fixed buffer, and addOutputs() words what
 * the records say or, once outputsHandled() was called, the counts it was given.
 */
#include "runtime/pending.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <iterator>
#include <utility>

#include "runtime/streams.h"

namespace rt {

namespace {

static_assert(std::atomic<char>::is_always_lock_free && std::atomic<long long>::is_always_lock_free,
              "the handlers and the watchdog read the records without locks");

constexpr size_t kOptionBytes = 16;
constexpr size_t kNameBytes = 256;  // a file name and its end

// kAsBefore: the old file is untouched; kNaming: the new file is taking its name, done or not yet;
// kNamed: in place.
enum State { kFree, kAsBefore, kNaming, kNamed };

// An output as the handlers know it. A handler runs on the main thread,
// between two of its steps; the watchdog reads a record only while the
// main thread is held in a call.
struct Slot {
  std::atomic<int> state{kFree};
  std::atomic<int> folder{-1};
  std::atomic<bool> hasTemporary{false};  // `temporary` names a file of ours to remove
  std::atomic<char> option[kOptionBytes] = {};
  std::atomic<char> temporary[kNameBytes] = {};
  std::atomic<char> name[kNameBytes] = {};  // the name it is taking
  std::atomic<unsigned long long> dev{0}, ino{0};
};
Slot slots[8];

std::atomic<bool> began{false};
std::atomic<int> handledAsked{-1}, handledFailed{0};

template <size_t N>
void store(std::atomic<char> (&to)[N], const std::string& text) {
  // A text that does not fit with its end is stored as "": a name of 256 characters in a 256-byte
  // field, for example.
  size_t n = text.size() < N ? text.size() : 0;
  for (size_t i = 0; i < n; ++i) to[i] = text[i];
  to[n] = '\0';
}

template <size_t N>
void load(const std::atomic<char> (&from)[N], char (&to)[N]) {
  // The copy's last byte is forced to end the text, whatever a concurrent write left there.
  for (size_t i = 0; i < N; ++i) to[i] = from[i];
  to[N - 1] = '\0';
}

// Whether an output being named has its name: the name leads to its file.
bool hasItsName(const Slot& s) {
  char name[kNameBytes];
  load(s.name, name);
  struct stat st;
  return fstatat(s.folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == s.dev && st.st_ino == s.ino;
}

}  // namespace

// Stops two bytes short of the buffer's end, keeping room for the newline that write() adds.
void Line::add(const char* text) {
  while (*text && used_ < sizeof text_ - 2) text_[used_++] = *text++;
}

void Line::add(long long n) {
  char digits[24];
  int at = sizeof digits - 1;
  digits[at] = '\0';
  do digits[--at] = static_cast<char>('0' + n % 10);
  while ((n /= 10) > 0 && at > 0);
  add(digits + at);
}

void Line::addOutputs(bool look) {
  // After outputsHandled() the counts replace the records; it stores `asked` last, so a
  // non-negative `asked` means `failed` is already set.
  if (int asked = handledAsked; asked >= 0) {
    int failed = handledFailed;
    if (asked > 0)
      add(failed == 0        ? "; the outputs hold the run as it stood"
          : failed < asked   ? "; the other outputs hold the run as it stood"
                             : "; no output could be written");
    return;
  }
  bool any = false;
  for (bool either : {false, true}) {
    const char* joint = either ? "; either whole or as before: " : "; left as they were before the run: ";
    for (Slot& s : slots) {
      int state = s.state;
      if (!s.option[0] || state == kFree || state == kNamed) continue;
      // Without `look`, a record still naming cannot be told apart and goes under "either whole or
      // as before"; with it, one whose name already leads to its file is left out as written.
      bool unknown = state == kNaming && !look;
      if (unknown != either || (state == kNaming && look && hasItsName(s))) continue;
      char option[kOptionBytes];
      load(s.option, option);
      add(joint);
      add(option);
      joint = ", ";
      any = true;
    }
  }
  if (!any && !began) add(" before the run began; nothing was written");
}

void Line::write() {
  text_[used_++] = '\n';
  errorStream().putNow(text_, used_);
}

void runBegan() { began = true; }

void outputsHandled(int asked, int failed) {
  handledFailed = failed;
  handledAsked = asked;
}

void removeTemporaries() {
  for (Slot& s : slots) {
    if (!s.hasTemporary) continue;
    char name[kNameBytes];
    load(s.temporary, name);
    unlinkat(s.folder, name, 0);
    s.hasTemporary = false;
  }
}

OutputRecord::OutputRecord(const char* option) {
  for (int i = 0; i < static_cast<int>(std::size(slots)); ++i) {
    int free = kFree;
    // Compare-and-swap, so that two records never claim one slot; with all eight taken, none is
    // claimed.
    if (!slots[i].state.compare_exchange_strong(free, kAsBefore)) continue;
    Slot& s = slots[i];
    s.hasTemporary = false;
    store(s.option, option);
    slot_ = i;
    return;
  }
}

OutputRecord::~OutputRecord() {
  // A record left in kAsBefore or kNaming with an option stays claimed after its owner goes, so a
  // later report still names that output.
  if (slot_ >= 0 && (slots[slot_].state == kNamed || !slots[slot_].option[0])) slots[slot_].state = kFree;
}

OutputRecord::OutputRecord(OutputRecord&& other) noexcept : slot_(std::exchange(other.slot_, -1)) {}

OutputRecord& OutputRecord::operator=(OutputRecord&& other) noexcept {
  if (this != &other) {
    // The old slot is released through the destructor of `gone`, by the rule above.
    OutputRecord gone(std::move(*this));
    slot_ = std::exchange(other.slot_, -1);
  }
  return *this;
}

void OutputRecord::temporary(int folder, const std::string& name) {
  if (slot_ < 0) return;
  Slot& s = slots[slot_];
  // Cleared first, so that a handler never removes a file by a half-written name.
  s.hasTemporary = false;
  s.folder = folder;
  store(s.temporary, name);
  s.hasTemporary = !name.empty();
}

void OutputRecord::naming(int folder, const std::string& name, const struct stat& file) {
  if (slot_ < 0) return;
  Slot& s = slots[slot_];
  // Back to kAsBefore while the folder, name and identity change, so that a reader never takes a
  // half-written record for one being named.
  s.state = kAsBefore;
  s.folder = folder;
  store(s.name, name);
  s.dev = file.st_dev;
  s.ino = file.st_ino;
  s.state = kNaming;
}

void OutputRecord::inPlace() {
  if (slot_ < 0) return;
  slots[slot_].state = kNamed;
  slots[slot_].hasTemporary = false;
}

void OutputRecord::failed() {
  if (slot_ >= 0 && slots[slot_].state == kNaming) slots[slot_].state = kAsBefore;
}

}  // namespace rt
