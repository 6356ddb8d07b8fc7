// The prompt band: each prompt's frame, text and eraser, what it leaves in
// the shared variables, and a window closed while it waits.
#include <gtest/gtest.h>

#include "runtime/keys.h"
#include "runtime/options.h"
#include "runtime/runtime.h"
#include "tests/framework/prompt_fixture.h"

namespace prompt_test {
namespace {

using Prompts = PromptTest;

// The caller's colour 7, draw width 5 and the AINP/AINP_S pair are set to values the prompt itself
// would not choose, so the checks below can tell what WaitAnyKey restores, what it leaves alone
// and what it overwrites.
TEST_F(Prompts, WaitAnyKeyFramesWaitsAndSetsBack) {
  p.CCC1 = 7;
  p.SETDRAWWIDTH(5);
  p.AINP = 42;
  p.AINP_S = "42";
  keys("Right");
  EXPECT_EQ(run([&] { p.WaitAnyKey(); }), 0);
  const std::vector<std::string>& t = r.trace();
  // The frame, with border 13 and fill 4, is the first record and is drawn at width 3 even though
  // the caller's width is 5; the page-coloured eraser (15 on 15) is the last record.
  EXPECT_EQ(t.front(), box(96, 657, 400, 693, 13, 4, 3));
  std::vector<Glyph> text = glyphs(t);
  // The 12 glyphs sit 16 apart: the first at x 128 and the last at 128 + 11 * 16 = 304.
  ASSERT_EQ(text.size(), 12u);
  EXPECT_EQ(text.front(), (Glyph{128, 666, "何", 9}));
  EXPECT_EQ(text.back(), (Glyph{304, 666, "。", 9}));
  EXPECT_EQ(t.back(), box(0, 657, 400, 693, 15, 15, 3));
  // The key that ended the wait is kept in I_S as the one-byte code rt::kRight.
  EXPECT_EQ(p.I_S, std::string(1, char(rt::kRight)));
  EXPECT_EQ(p.CCC1, 7);
  EXPECT_EQ(r.GETDRAWWIDTH(), 5);
  // The pen stops one cell past the last glyph: 304 + 16 = 320.
  EXPECT_EQ(p.X, 320);
  EXPECT_EQ(p.Y, 666);
  EXPECT_EQ(p.AA_S, "");
  EXPECT_EQ(p.AINP, 42);
  EXPECT_EQ(p.AINP_S, "42");
  EXPECT_TRUE(r.fontBold());
  // The eraser covers the frame and the text, so every pixel is back to page colour 15.
  EXPECT_TRUE(pageBlank(r));
}

// The hint in AA_S has 8 characters, so the pen ends at 48 + 8 * 16 = 176. The eraser (0..992,
// 657..720) is wider and taller than the frame (16..496, 657..693).
TEST_F(Prompts, PauseWithMessageShowsTheHintAndKeepsTheKey) {
  p.CCC1 = 3;
  p.SETDRAWWIDTH(1);
  p.AA_S = "←→動く；１終了";
  keys("1");
  run([&] { p.PauseWithMessage(); });
  const std::vector<std::string>& t = r.trace();
  EXPECT_EQ(t.front(), box(16, 657, 496, 693, 13, 4, 3));
  EXPECT_EQ(glyphs(t).front(), (Glyph{48, 666, "←", 9}));
  EXPECT_EQ(t.back(), box(0, 657, 992, 720, 15, 15, 3));
  // The digit that ended the pause is kept in I_S for the caller to act on.
  EXPECT_EQ(p.I_S, "1");
  EXPECT_EQ(p.X, 48 + 8 * 16);
  EXPECT_EQ(p.CCC1, 3);
  EXPECT_EQ(r.GETDRAWWIDTH(), 1);
  EXPECT_TRUE(pageBlank(r));
}

// Each case ends with Enter; the frame and eraser share one rectangle, drawn at width 2, and the
// caller's width 4 comes back afterwards.
TEST_F(Prompts, AskNextStepSetsTheWidthBackButNotTheColour) {
  struct Case {
    const char* keys;
    float value;
    int colour;
  };
  // A bare Enter gives AINP 0 and colour 0. Both "1 Enter" and "2 / 2 Enter" give AINP 1 and
  // colour 5.
  for (const Case& c : {Case{"Enter", 0, 0}, Case{"1 Enter", 1, 5}, Case{"2 / 2 Enter", 1, 5}}) {
    // The trace is cleared on each pass so that front() and back() belong to this case only.
    r.clearTrace();
    p.CCC1 = 7;
    p.SETDRAWWIDTH(4);
    keys(c.keys);
    run([&] { p.AskNextStep(); });
    const std::vector<std::string>& t = r.trace();
    EXPECT_EQ(t.front(), box(96, 639, 400, 675, 13, 12, 2)) << c.keys;
    EXPECT_EQ(glyphs(t).front(), (Glyph{128, 648, "次", 9})) << c.keys;
    EXPECT_EQ(t.back(), box(96, 639, 400, 675, 15, 15, 2)) << c.keys;
    EXPECT_EQ(p.AINP, c.value) << c.keys;
    EXPECT_EQ(p.CCC1, c.colour) << c.keys;
    EXPECT_EQ(p.I_S, "\r") << c.keys;
    EXPECT_EQ(r.GETDRAWWIDTH(), 4) << c.keys;
    EXPECT_TRUE(pageBlank(r)) << c.keys;
  }
}

// The prompt's 11 glyphs in colour 0 run from 816 to 816 + 10 * 16 = 976. The label's 2 glyphs
// start at 1008, so the cell at 992 stays empty between them.
TEST_F(Prompts, MenuNumberPromptEndsBeforeTheLabelAndItsEraserTakesAll) {
  keys("3 Enter");
  run([&] { p.AskMenuNumber(); });
  std::vector<Glyph> text = glyphs(r.trace(), 0);
  ASSERT_EQ(text.size(), 11u + 2u);
  EXPECT_EQ(text[0], (Glyph{816, 648, "番", 0}));
  EXPECT_EQ(text[10], (Glyph{976, 648, "。", 0}));
  EXPECT_EQ(text[11], (Glyph{1008, 648, "入", 0}));
  EXPECT_EQ(p.AINP, 3);
  EXPECT_EQ(p.CCC1, 5);
  p.ClearMenuPrompt();
  // The eraser spans 1056 from x 816, the same width as the fixture's KAIX, so it covers the
  // prompt and the label together.
  EXPECT_EQ(r.trace().back(), box(816, 640, 1872, 690, 15, 15, 3));
  EXPECT_TRUE(pageBlank(r));
}

TEST_F(Prompts, LongestItemLineEndsInsideItsEraser) {
  p.AA_S = "①長方形対角線　②ひし形対角線　③対角線逆　④問４　⑤問５　⑥問６　⑦説明(1)　⑧(2)　⑨(3)　⑩(4)　⑪終了";
  // The digits 1 and 1 make AINP 11, which selects the last item.
  keys("1 1 Enter");
  run([&] { p.AskSubMenuChoice(); });
  EXPECT_EQ(glyphs(r.trace()).front(), (Glyph{16, 666, "①", 0}));
  EXPECT_EQ(p.AINP, 11);
  EXPECT_EQ(p.AA_S, "");
  std::vector<Glyph> line = glyphs(r.trace(), 0);
  // The 59th colour-0 glyph is the last character of the line; its right edge, x + 16, must not
  // pass 992, the right edge of ClearSubMenuLine's box.
  EXPECT_EQ(line[58].text, "了");
  EXPECT_LE(line[58].x + 16, 992) << "the line's end";
  EXPECT_FALSE(pageBlank(r)) << "the item line stays until its eraser";
  p.ClearSubMenuLine();
  EXPECT_EQ(r.trace().back(), box(0, 657, 992, 720, 15, 15, 3));
  EXPECT_TRUE(pageBlank(r));
}

// Each eraser is a form-2 box filled in page colour 15. ClearInputBand's box spans 1440 from x
// 1136, and the pen is left at that box's top-left corner.
TEST_F(Prompts, Erasers) {
  p.ClearWorkArea();
  EXPECT_EQ(r.trace().back(), box(0, 54, 1440, 900, 15, 15, 3));
  p.ClearInputBand();
  EXPECT_EQ(r.trace().back(), box(1136, 576, 2576, 666, 15, 15, 3));
  EXPECT_EQ(p.X, 1136);
  EXPECT_EQ(p.Y, 576);
}

// Each case queues its own keys, then a close, then "5 Enter", which can only be read if the
// prompt keeps going after the close.
TEST_F(Prompts, ClosingTheWindowEndsTheProgramInEveryPrompt) {
  struct Case {
    const char* name;
    std::function<void(Probe&)> prompt;
    const char* before;  // keys taken before the window closes
  };
  const Case cases[] = {
      {"WaitAnyKey", [](Probe& q) { q.WaitAnyKey(); }, ""},
      {"PauseWithMessage", [](Probe& q) { q.AA_S = "←→動く；１終了"; q.PauseWithMessage(); }, ""},
      {"AskNextStep", [](Probe& q) { q.AskNextStep(); }, "1"},
      {"AskMenuNumber", [](Probe& q) { q.AskMenuNumber(); }, "2 /"},
      {"AskSubMenuChoice", [](Probe& q) { q.AA_S = "①Q　②終了"; q.AskSubMenuChoice(); }, ""},
  };
  for (const Case& c : cases) {
    // A fresh runtime per case, built with the keys meant to arrive before the close.
    rt::Runtime w(1920, 1080, rt::parseKeys(c.before));
    w.recordTrace(true);
    w.pushClose();
    w.pushKeys(rt::parseKeys("5 Enter"));
    Probe q(w, "Kelvaro");
    q.KAIX = 1056;
    q.KAIY = 648;
    bool returned = false;
    EXPECT_EQ(q.RunGuarded([&] {
      c.prompt(q);
      returned = true;
    }), 0) << c.name;
    // The close leaves the body through RunGuarded with status 0 and never lets the prompt return
    // to its caller.
    EXPECT_FALSE(returned) << c.name;
    // The count of KEY records equals the keys queued before the close, so "5 Enter" is never
    // taken.
    EXPECT_EQ(keysTaken(w.trace()), static_cast<int>(rt::parseKeys(c.before).size())) << c.name;
  }
}

}  // namespace
}  // namespace prompt_test
