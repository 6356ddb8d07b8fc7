// Sindrel's chapters 3 and 4, run headless from the main menu and read back
// from the drawing trace.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "lessons/parallelograms/lessons.h"
#include "runtime/options.h"
#include "tests/harness.h"
#include "tests/lessons/screen_visits.h"

namespace {

using namespace screen_visits;
using Lines = std::vector<std::string>;

bool isStroke(const std::string& line, double colour, bool across) {
  return isOp(line, "LINE") && num(line, "form") == 0 && num(line, "colour") == colour &&
         (across ? num(line, "y1") == num(line, "y2") : num(line, "x1") == num(line, "x2"));
}

// The text drawn from line i on: the SYMBOLs that follow one another in
// one colour on one line, with the strokes of "-" and "+" between them.
std::string textFrom(const Lines& lines, size_t i) {
  std::string s;
  const double colour = num(lines[i], "colour");
  double x = num(lines[i], "x");
  for (; i < lines.size(); ++i) {
    if (isOp(lines[i], "SYMBOL") && num(lines[i], "colour") == colour && num(lines[i], "x") >= x) {
      x = num(lines[i], "x");
      s += text(lines[i], "text");
    } else if (isStroke(lines[i], colour, true)) {
      const bool plus = i + 1 < lines.size() && isStroke(lines[i + 1], colour, false);
      s += plus ? "+" : "-";
      i += plus;
    } else {
      break;
    }
  }
  return s;
}

// The text whose first character stands at (x, y), "" when none does.
std::string textAt(const Lines& lines, double x, double y) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (isOp(lines[i], "SYMBOL") && num(lines[i], "x") == x && num(lines[i], "y") == y)
      return textFrom(lines, i);
  return "";
}

bool isAnswerBox(const std::string& line) {
  return isOp(line, "LINE") && num(line, "form") == 2 && num(line, "colour") == 3 &&
         num(line, "fill") == 13;
}

// A mark on the figure: a segment (not a stroke of an answer's sign), an
// arc, a sector or a filled polygon.
bool isMark(const std::string& line) {
  return (isOp(line, "LINE") && num(line, "form") == 0 && num(line, "colour") != 5) ||
         (isOp(line, "CIRCLE") && num(line, "r") > 6) || isOp(line, "CONNECT");
}

bool segmentFrom(const Lines& lines, double x1, double y1, double x2, double y2, int colour) {
  for (const std::string& l : lines)
    if (isOp(l, "LINE") && num(l, "form") == 0 && num(l, "colour") == colour &&
        near(num(l, "x1"), x1) && near(num(l, "y1"), y1) && near(num(l, "x2"), x2) &&
        near(num(l, "y2"), y2))
      return true;
  return false;
}

std::string visitKeys(int chapter, int item, const std::string& keys) {
  return std::to_string(chapter) + " Enter " + std::to_string(item) + " Enter " + keys;
}

// ---- every screen: its key waits, no runtime error, a second visit alike ----

struct ScreenCase {
  const char* name;
  int chapter, item;
  std::string keys;  // the keys the screen takes
  int waitAnyKeys;   // of which WaitAnyKey pauses
  bool repeats;      // a second visit draws the same page
};

const ScreenCase kScreens[] = {
    {"ch3 swinging ride", 3, 1, "Space Space 1 " + repeat("Space", 6), 8, true},
    {"ch3 opposite sides", 3, 2, repeat("Space", 22), 22, true},
    {"ch3 opposite angles", 3, 3, repeat("Space", 23), 23, true},
    {"ch3 diagonals", 3, 4, repeat("Space", 12), 12, true},
    {"ch3 two sticks", 3, 5, repeat("Space", 9), 9, true},
    {"ch3 parallel and equal", 3, 6, repeat("Space", 11), 11, true},
    {"ch3 five conditions", 3, 7, repeat("Space", 4), 4, true},
    {"ch3 condition drill", 3, 8, "Space Space Space 1 Enter", 3, false},
    {"ch3 question 2", 3, 9, repeat("Space", 6), 6, true},
    {"ch4 example", 4, 1, repeat("Space", 17), 17, true},
    {"ch4 question 3", 4, 2, repeat("Space", 17), 17, true},
    {"ch4 question 4", 4, 3, repeat("Space", 13), 13, true},
};

TEST(SindrelCh34Screens, TakeTheirKeysEndWithoutAWaitAndRepeatExactly) {
  for (const ScreenCase& c : kScreens) {
    SCOPED_TRACE(c.name);
    expectVisits(visitTwice<ParallelogramLessons>(c.chapter, c.item, c.keys), c.waitAnyKeys,
                 c.repeats);
  }
}

TEST(SindrelCh34Screens, ATourOfChapters3And4EndsAtTheEndItem) {
  // Every screen of chapters 3 and 4 in one run, each chapter left by its
  // last item; then the main menu's end item.
  std::string keys = "3 Enter ";
  for (const ScreenCase& c : kScreens)
    if (c.chapter == 3) keys += std::to_string(c.item) + " Enter " + c.keys + " ";
  keys += "1 0 Enter 4 Enter ";
  for (const ScreenCase& c : kScreens)
    if (c.chapter == 4) keys += std::to_string(c.item) + " Enter " + c.keys + " ";
  keys += "4 Enter 7 Enter Space";
  HeadlessRun run = runHeadless<ParallelogramLessons>(keys);
  EXPECT_EQ(run.status, 0);
  int taken = 0;
  for (const std::string& line : run.trace) taken += isKey(line);
  // The end item ends the program: the last key is never taken.
  EXPECT_EQ(taken, static_cast<int>(rt::parseKeys(keys).size()) - 1);
}

// Lines of each screen where its script puts them, in their colours (the
// texts as drawn: blanks leave a gap and draw nothing).
TEST(SindrelCh34Screens, LinesStandWhereAndInTheColourTheirScriptGives) {
  struct Line {
    int screen;  // index in kScreens
    double x, y;
    int colour;
    const char* text;
  } lines[] = {
      {0, 38, 30, 3, "教科書P143Qをやってみよう。"},
      {0, 74, 200, 3, "AB=DC,AD=BC"},
      {0, 38, 560, 5, "証明してみよう！"},
      {1, 38, 30, 3, "QAB=DC,AD=BCならばAB∥DC,AD∥BC"},
      {1, 38, 575, 5, "2組の対辺がそれぞれ等しい四角形は、平行四辺形である。"},
      {2, 38, 80, 3, "<証明>"},
      {2, 160, 620, 7, "教科書P145問1　をしなさい。"},
      {3, 38, 580, 5, "対角線がそれぞれの中点で交わる四角形は、平行四辺形である。"},
      {4, 38, 360, 5, "1組の対辺が平行でその長さが等しい"},
      {4, 160, 490, 7, "証明しよう。"},
      {5, 38, 150, 0, "△ABDと△CDBにおいて"},
      {6, 76, 30, 5, "<平行四辺形になるための条件>"},
      {6, 38, 480, 7, "⑤"},
      {7, 160, 620, 7, "教科書P146問2　をしなさい。"},
      {8, 40, 340, 3, "ウ"},
      {8, 76, 390, 3, "2組の対角がそれぞれ等しいから"},
      {9, 40, 80, 7, "<証明>"},
      {9, 160, 600, 7, "教科書P147問3　をしなさい。"},
      {10, 160, 600, 7, "教科書P147問4　をしなさい。"},
      {11, 38, 90, 7, "<問4証明>"},
      {11, 38, 575, 0, "四角形AECFは平行四辺形である。"},
  };
  for (const Line& l : lines) {
    const ScreenCase& c = kScreens[l.screen];
    SCOPED_TRACE(std::string(c.name) + ": " + l.text);
    HeadlessRun run = runHeadless<ParallelogramLessons>(visitKeys(c.chapter, c.item, c.keys));
    ASSERT_EQ(run.status, 0);
    const Lines drawn = visitFrom(run.trace, 4).lines;
    EXPECT_EQ(textAt(drawn, l.x, l.y), l.text);
    for (const std::string& first : drawn)
      if (isOp(first, "SYMBOL") && num(first, "x") == l.x && num(first, "y") == l.y) {
        EXPECT_EQ(num(first, "colour"), l.colour);
        break;
      }
  }
}

// ---- the swinging ride ----

// The swing angle of every left arm drawn (B at (730, 350), 200 pixels).
std::vector<int> armAngles(const Lines& trace) {
  std::vector<int> out;
  for (const std::string& l : trace)
    if (isOp(l, "LINE") && num(l, "colour") == 3 && num(l, "x1") == 730 && num(l, "y1") == 350)
      out.push_back(static_cast<int>(std::lround(
          std::atan2(350 - num(l, "y2"), num(l, "x2") - 730) * 180 / 3.14159265)));
  return out;
}

bool erasesSwingArea(const Lines& lines) {
  for (const std::string& l : lines)
    if (isOp(l, "LINE") && num(l, "x1") == 470 && num(l, "y1") == 140 && num(l, "x2") == 1230 &&
        num(l, "y2") == 550 && num(l, "fill") == 15)
      return true;
  return false;
}

TEST(SindrelCh3Swing, SwingsBetween20And160TurningAtEachEnd) {
  HeadlessRun run = runHeadless<ParallelogramLessons>(visitKeys(3, 1, "Space Space " + repeat("x", 60)));
  ASSERT_EQ(run.status, 0);
  std::vector<int> expected;
  for (int a = 160; a >= 20; a -= 5) expected.push_back(a);
  for (int a = 20; a <= 160; a += 5) expected.push_back(a);
  expected.push_back(160);
  expected.push_back(155);
  expected.push_back(150);
  std::vector<int> angles = armAngles(run.trace);
  EXPECT_EQ(angles, expected);
  // 28 keys reach 20 degrees; the 29th draws 20 again, the 30th 25.
  EXPECT_EQ(angles[28], 20);
  EXPECT_EQ(angles[29], 20);
  EXPECT_EQ(angles[30], 25);
  // Every key but "1" erases the linkage before the next pass.
  for (int key = 7; key <= 66; ++key) EXPECT_TRUE(erasesSwingArea(afterKey(run.trace, key))) << key;
}

TEST(SindrelCh3Swing, OneStopsTheSwingWhereItStandsAndTheLettersFollow) {
  // Three swings (145 degrees), then "1": no erase; then the letters.
  HeadlessRun run = runHeadless<ParallelogramLessons>(visitKeys(3, 1, "Space Space 7 7 7 1 Space"));
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(armAngles(run.trace).back(), 145);
  EXPECT_FALSE(erasesSwingArea(afterKey(run.trace, 10)));
  Lines letters = afterKey(run.trace, 11);
  const double ax = 730 + 200 * std::cos(145 * 3.14159 / 180);
  const double ay = 350 - 200 * std::sin(145 * 3.14159 / 180);
  std::vector<std::string> a = symbolsAt(letters, "A");
  ASSERT_EQ(a.size(), 1u);
  EXPECT_NEAR(num(a[0], "x"), ax - 14, kTolerance);
  EXPECT_NEAR(num(a[0], "y"), ay - 50, kTolerance);
  EXPECT_EQ(textAt(letters, 38, 150), "②");
  // Pressed at the first pause, "1" leaves the linkage at 160 degrees.
  HeadlessRun at160 = runHeadless<ParallelogramLessons>(visitKeys(3, 1, "Space Space 1 Space"));
  std::vector<std::string> a160 = symbolsAt(afterKey(at160.trace, 8), "A");
  ASSERT_EQ(a160.size(), 1u);
  EXPECT_NEAR(num(a160[0], "x"), 528.06, kTolerance);
  EXPECT_NEAR(num(a160[0], "y"), 231.60, kTolerance);
}

TEST(SindrelCh3Swing, SwingingPastBothEndsLeavesNoStalePixels) {
  // Down past 20 degrees, up past 160 and down to 150; and straight to 150.
  HeadlessRun a = runHeadless<ParallelogramLessons>(visitKeys(3, 1, "Space Space " + repeat("x", 60) + "1"));
  HeadlessRun b = runHeadless<ParallelogramLessons>(visitKeys(3, 1, "Space Space x x 1"));
  ASSERT_EQ(a.status, 0);
  ASSERT_EQ(b.status, 0);
  ASSERT_EQ(armAngles(a.trace).back(), 150);
  EXPECT_EQ(differingPixels(a, b), 0);
}

// ---- the proofs: placeholders, then one answer a key ----

struct BoxCase {
  double y, width;
  const char* placeholder;
  const char* answer;
  bool mark;  // the reveal adds a mark on the figure
};

struct ProofCase {
  const char* name;
  int chapter, item;
  int proofKey;  // the key after which the proof with its boxes is drawn
  std::vector<BoxCase> boxes;
};

const ProofCase kProofs[] = {
    {"opposite sides", 3, 2, 15,
     {{205, 76, "ア", "DB", false},
      {260, 76, "イ", "CD", false},
      {260, 76, "ウ", "CB", false},
      {315, 190, "エ", "3組の辺", false},
      {475, 152, "オ", "∠CDB", false},
      {475, 152, "カ", "∠CBD", false}}},
    {"opposite angles", 3, 3, 15,
     {{135, 152, "ア", "∠DAB", false},
      {355, 152, "イ", "180°", false},
      {410, 76, "ウ", "∠B", false},
      {465, 114, "エ", "同位角", true},
      {520, 152, "オ", "∠DAE", false},
      {575, 114, "カ", "錯角", false}}},
    {"diagonals", 3, 4, 5,
     {{155, 76, "ア", "OC", false},
      {155, 76, "イ", "OD", false},
      {210, 152, "ウ", "∠COD", true},
      {265, 380, "エ", "2組の辺とその間の角", false},
      {425, 152, "オ", "∠OCD", true},
      {480, 114, "カ", "錯角", false}}},
    {"parallel and equal", 3, 6, 6,
     {{205, 76, "ア", "DB", true},
      {260, 76, "イ", "BC", false},
      {370, 152, "ウ", "∠CBD", true},
      {425, 380, "エ", "2組の辺とその間の角", false},
      {585, 152, "オ", "∠CDB", true}}},
    {"ch4 example", 4, 1, 10,
     {{235, 76, "ア", "OC", true},
      {235, 76, "イ", "OD", false},
      {290, 76, "ウ", "DF", false},
      {345, 180, "エ", "OD-DF", false},
      {400, 76, "オ", "OF", false},
      {510, 570, "カ", "対角線がそれぞれの中点で交わる", false}}},
    {"ch4 question 3", 4, 2, 10,
     {{235, 76, "ア", "OC", true},
      {235, 76, "イ", "OD", false},
      {290, 76, "ウ", "DF", false},
      {345, 180, "エ", "OD+DF", false},
      {400, 76, "オ", "OF", false},
      {510, 570, "カ", "対角線がそれぞれの中点で交わる", false}}},
    {"ch4 question 4", 4, 3, 7,
     {{195, 76, "ア", "EC", false},
      {195, 76, "イ", "DF", false},
      {305, 76, "ウ", "BC", false},
      {360, 180, "エ", "BC-BE", false},
      {415, 76, "オ", "EC", false},
      {525, 608, "カ", "1組の対辺が平行でその長さが等しい", false}}},
};

TEST(SindrelCh34Proofs, BoxesShowPlaceholdersThenTheirAnswersOneAKey) {
  for (const ProofCase& p : kProofs) {
    SCOPED_TRACE(p.name);
    HeadlessRun run = runHeadless<ParallelogramLessons>(visitKeys(p.chapter, p.item, repeat("Space", 30)));
    ASSERT_EQ(run.status, 0);
    // The boxes of the proof, in order, with their placeholders.
    const Lines proof = afterKey(run.trace, 4 + p.proofKey);
    std::vector<size_t> boxes;
    for (size_t i = 0; i < proof.size(); ++i)
      if (isAnswerBox(proof[i])) boxes.push_back(i);
    ASSERT_EQ(boxes.size(), p.boxes.size());
    for (size_t n = 0; n < boxes.size(); ++n) {
      const BoxCase& b = p.boxes[n];
      SCOPED_TRACE(b.placeholder);
      const std::string& box = proof[boxes[n]];
      EXPECT_EQ(num(box, "y1"), b.y - 2);
      EXPECT_EQ(num(box, "x2") - num(box, "x1"), b.width);
      EXPECT_EQ(textFrom(proof, boxes[n] + 1), b.placeholder);
      // Its reveal, one key later per box: the same box with the answer.
      const Lines reveal = afterKey(run.trace, 4 + p.proofKey + static_cast<int>(n) + 1);
      int found = 0, marks = 0;
      for (size_t i = 0; i < reveal.size(); ++i) {
        marks += isMark(reveal[i]);
        if (!isAnswerBox(reveal[i])) continue;
        ++found;
        EXPECT_EQ(reveal[i], box);
        EXPECT_EQ(textFrom(reveal, i + 1), b.answer);
      }
      EXPECT_EQ(found, 1);
      EXPECT_EQ(marks > 0, b.mark);
    }
  }
}

// Where each proof's plan goes and what stays: the erasing box from the
// plan's first line to the frame's left edge.
TEST(SindrelCh3Proofs, ThePlanIsErasedAboveTheFrameAndTheStatementStays) {
  struct Case {
    int item, key;
    double statementX;
  } cases[] = {{2, 14, 38}, {3, 14, 38}};
  for (const Case& c : cases) {
    HeadlessRun run = runHeadless<ParallelogramLessons>(visitKeys(3, c.item, repeat("Space", c.key)));
    ASSERT_EQ(run.status, 0);
    const Lines step = afterKey(run.trace, 4 + c.key);
    bool erased = false;
    for (const std::string& l : step)
      erased |= l == "{\"op\":\"LINE\",\"x1\":0,\"y1\":100,\"x2\":720,\"y2\":1800,\"form\":2,"
                     "\"colour\":15,\"fill\":15,\"width\":5}";
    EXPECT_TRUE(erased);
    EXPECT_EQ(textAt(step, 38, c.item == 2 ? 100 : 80), "<証明>");
  }
}

// ---- the condition drill ----

struct Turn {
  std::string condition, verdict;
  double questionMarks = 0, answerMarks = 0;  // colour-3 segments and arcs
  bool questionDiagonals = false, answerDiagonals = false;
  double answerA = 0;  // x of the answer figure's A (its shape)
};

// Runs the drill for `turns` turns (entries 2, then 1) and reads each turn.
std::vector<Turn> drillTurns(uint32_t seed, int turns) {
  std::string keys = visitKeys(3, 8, "");
  for (int t = 1; t <= turns; ++t) keys += "Space Space Space " + std::string(t < turns ? "2" : "1") + " Enter ";
  HeadlessRun run = runHeadless<ParallelogramLessons>(keys, seed);
  EXPECT_EQ(run.status, 0);
  std::vector<Turn> out;
  auto marks = [](const Lines& lines) {
    double n = 0;
    for (const std::string& l : lines)
      n += (isOp(l, "LINE") && num(l, "form") == 0 && num(l, "colour") == 3) ||
           (isOp(l, "CIRCLE") && num(l, "colour") == 3);
    return n;
  };
  for (int t = 0; t < turns; ++t) {
    const int first = 4 + t * 5;  // the key before the turn's question
    const Lines question = afterKey(run.trace, first);
    const Lines questionMarks = afterKey(run.trace, first + 1);
    const Lines answer = afterKey(run.trace, first + 2);
    const Lines verdict = afterKey(run.trace, first + 3);
    Turn turn;
    turn.condition = textAt(question, 80, 90);
    turn.verdict = textAt(verdict, 80, 140);
    turn.questionMarks = marks(questionMarks);
    turn.answerMarks = marks(answer);
    turn.questionDiagonals = segmentFrom(question, 760, 160, 1060, 400, 0);
    for (const std::string& l : answer)
      if (isOp(l, "LINE") && num(l, "form") == 0 && num(l, "colour") == 0 && num(l, "y1") == 260 &&
          turn.answerA == 0)
        turn.answerA = num(l, "x1");
    turn.answerDiagonals = segmentFrom(answer, turn.answerA, 260, 460, 500, 0) ||
                           segmentFrom(answer, 100, 260, 400, 440, 0);
    out.push_back(turn);
  }
  return out;
}

TEST(SindrelCh3Drill, EveryCaseShowsItsMarksTwiceItsAnswerFigureAndItsVerdict) {
  struct Expected {
    const char* verdict;
    double marks;    // colour-3 segments and arcs of the case's marks
    double answerA;  // the answer figure: 160 parallelogram, 280 kite, 100 trapezoids
    bool diagonals;
  };
  const std::map<std::string, Expected> cases = {
      {"AB∥DC,AD∥BC", {"なる", 12, 160, false}},
      {"AB=DC,AD=BC", {"なる", 6, 160, false}},
      {"∠A=∠C,∠B=∠D", {"なる", 6, 160, false}},
      {"OA=OC,OB=OD", {"なる", 6, 160, true}},
      {"AD=BC,AD∥BC", {"なる", 6, 160, false}},
      {"AB=AD,BC=DC", {"ならない", 6, 280, false}},
      {"∠A=∠B,∠C=∠D", {"ならない", 6, 100, false}},
      {"OA=OB,OC=OD", {"ならない", 6, 100, true}},
      {"AD=BC,AB∥DC", {"ならない", 8, 100, false}},
      {"AB=DC,AD∥BC", {"ならない", 6, 100, false}},
  };
  std::set<std::string> seen;
  for (const Turn& t : drillTurns(5, 45)) {
    SCOPED_TRACE(t.condition);
    auto it = cases.find(t.condition);
    ASSERT_NE(it, cases.end());
    seen.insert(t.condition);
    EXPECT_EQ(t.verdict, it->second.verdict);
    EXPECT_EQ(t.questionMarks, it->second.marks);
    EXPECT_EQ(t.answerMarks, it->second.marks);
    EXPECT_EQ(t.answerA, it->second.answerA);
    EXPECT_EQ(t.questionDiagonals, it->second.diagonals);
    EXPECT_EQ(t.answerDiagonals, it->second.diagonals);
  }
  EXPECT_EQ(seen.size(), cases.size());
}

TEST(SindrelCh3Drill, OnlyAnEntryOfValueOneEndsIt) {
  struct Case {
    const char* entry;  // keys
    bool ends;
  } cases[] = {{"1", true},  {"2 / 2", true}, {"1 . 0", true},  {"0 1", true}, {"2", false},
               {"0", false}, {"- 1", false},  {"1 / 2", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    const std::string entry = std::string(c.entry) + (*c.entry ? " " : "") + "Enter";
    HeadlessRun run = runHeadless<ParallelogramLessons>(visitKeys(3, 8, "Space Space Space " + entry));
    ASSERT_EQ(run.status, 0);
    Visit v = visitFrom(run.trace, 4);
    EXPECT_EQ(v.ended, c.ends);
    EXPECT_EQ(textAt(v.lines, 160, 620) == "教科書P146問2　をしなさい。", c.ends);
    // Any other value starts a new turn on a cleared page.
    const int enter = 4 + 3 + static_cast<int>(rt::parseKeys(entry).size());
    bool cleared = false;
    for (const std::string& l : afterKey(run.trace, enter))
      cleared |= isOp(l, "LINE") && num(l, "x2") == 1760 && num(l, "y2") == 1800;
    EXPECT_EQ(cleared, !c.ends);
  }
}

// ---- random keys inside the chapters ----

// The main menu's random soak seldom gets into chapter 4 and out of chapter
// 3 (its last item is "10"): here every run starts in the chapter, and the
// random keys come in with whole item choices among them.
TEST(SindrelCh34Soak, RandomKeysInsideTheChaptersNeverEndInAnError) {
  static const std::vector<std::string> pool = {
      "1 Enter", "2 Enter", "3 Enter", "4 Enter", "5 Enter", "6 Enter", "7 Enter", "8 Enter",
      "9 Enter", "1 0 Enter", "2 / 2 Enter", "0 Enter", "Enter", "1", "Space", "Space", "Space",
      "Right", "Left", "x", "7"};
  for (const char* chapter : {"3", "4"}) {
    for (uint32_t seed : {21u, 22u}) {
      SCOPED_TRACE(std::string(chapter) + " seed " + std::to_string(seed));
      std::mt19937 gen(seed);
      std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
      std::vector<std::string> keys;
      for (int i = 0; i < 800; ++i) {
        std::istringstream tokens(pool[pick(gen)]);
        for (std::string key; tokens >> key;) keys.push_back(key);
      }
      int screens = 0;  // lesson screens entered (their 1600-wide page clear)
      size_t used = 0;
      while (used < keys.size()) {
        std::string script = std::string(chapter) + " Enter ";
        for (size_t i = used; i < keys.size(); ++i) script += keys[i] + " ";
        HeadlessRun run = runHeadless<ParallelogramLessons>(script, seed);
        ASSERT_EQ(run.status, 0);
        size_t taken = 0;
        for (const std::string& line : run.trace) {
          taken += isKey(line);
          screens += isOp(line, "LINE") && num(line, "x1") == 0 && num(line, "y1") == 0 &&
                     num(line, "x2") == 1600 && num(line, "y2") == 1800;
        }
        ASSERT_GT(taken, 2u);
        used += taken - 2;
      }
      EXPECT_GT(screens, 10);
    }
  }
}

}  // namespace
