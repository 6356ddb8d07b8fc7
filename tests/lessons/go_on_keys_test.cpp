// The keys that only go on (a presenter remote's Page Down and Page Up,
// Tab, Home, End, Insert, the function keys), in Kelvaro run headless: a
// pause takes each as it takes Space, the number entry ignores each as it
// ignores a letter, and a turning screen redraws its figure at the same
// angle, as for a letter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lessons/triangles/lessons.h"
#include "runtime/keys.h"
#include "runtime/options.h"
#include "tests/harness.h"
#include "tests/trace.h"

namespace {

using namespace traces;

Trace withoutKeys(const Trace& t) {
  Trace out;
  for (const std::string& l : t)
    if (!isKey(l)) out.push_back(l);
  return out;
}

const char* const kGoOnNames[] = {"PageDown", "PageUp", "Tab", "Home", "End", "Insert",
                                  "F1",       "F2",     "F3",  "F4",   "F5",  "F6",
                                  "F7",       "F8",     "F9",  "F10",  "F11", "F12"};

// Chapter 3's first item: its first pause, then the strip's fold, turned by
// the arrows until 1.
const std::string kToPause = "3 Enter 1 Enter ";
constexpr int kPauseKey = 5;

TEST(GoOnKeys, APauseTakesThemTheEntryIgnoresThemAFigureKeepsItsAngle) {
  const HeadlessRun space = runHeadless<TriangleLessons>(kToPause + "Space");
  const Trace afterPause = afterKey(space.trace, kPauseKey);
  ASSERT_FALSE(afterPause.empty());
  const HeadlessRun letter = runHeadless<TriangleLessons>(kToPause + "Space Left a Left 1");

  for (const char* name : kGoOnNames) {
    SCOPED_TRACE(name);
    const std::string key = name;
    EXPECT_EQ(rt::parseKeys(key), std::vector<int>{rt::kGoOn});

    // At the pause: the same screen follows as after Space, and the trace
    // shows the code taken.
    HeadlessRun paused = runHeadless<TriangleLessons>(kToPause + key);
    EXPECT_EQ(paused.status, 0);
    EXPECT_EQ(afterKey(paused.trace, kPauseKey), afterPause);
    Trace keys;
    for (const std::string& l : paused.trace)
      if (isKey(l)) keys.push_back(l);
    ASSERT_EQ(keys.size(), static_cast<size_t>(kPauseKey));
    EXPECT_EQ(keys.back(), "{\"op\":\"KEY\",\"code\":14}");

    // At the main menu's number entry, between the 3 and Enter: only the
    // cursor dot is drawn again, and chapter 3 is chosen.
    HeadlessRun entry = runHeadless<TriangleLessons>("3 " + key + " Enter 1 Enter Space");
    EXPECT_EQ(entry.status, 0);
    const Trace afterDigit = afterKey(entry.trace, 1);
    ASSERT_FALSE(afterDigit.empty());
    EXPECT_EQ(afterKey(entry.trace, 2), Trace{afterDigit.back()});
    EXPECT_EQ(afterKey(entry.trace, kPauseKey + 1), afterPause);

    // On the fold: not the end of it, no turn, the figure redrawn as for a
    // letter.
    HeadlessRun fold = runHeadless<TriangleLessons>(kToPause + "Space Left " + key + " Left 1");
    EXPECT_EQ(fold.status, 0);
    EXPECT_EQ(withoutKeys(fold.trace), withoutKeys(letter.trace));
  }
}

}  // namespace
