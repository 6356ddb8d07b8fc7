// The curly brace and the column calculation.
#include <gtest/gtest.h>

#include "framework/framework.h"
#include "runtime/runtime.h"
#include "tests/trace.h"

namespace {

using namespace traces;

// Each test gets a 640x480 runtime that records its trace, with the page draw width set to 2 so
// the checks can show that the routines under test restore it.
struct Layout : ::testing::Test {
  rt::Runtime r{640, 480};
  Framework f{r, "Kelvaro"};
  void SetUp() override {
    r.recordTrace(true);
    r.SETDRAWWIDTH(2);
  }
};

TEST_F(Layout, CurlyBracePolyline) {
  struct Case {
    float haba;
    const char* points;
  };
  // With X 100 and Y 200, the seven points run from (135, 205) down to (135, 205 + HABA - 15),
  // which is 290 for HABA 100. The tip is at x 108, halfway down: (205 + 290) / 2 = 247.5.
  const Case cases[] = {
      {100, "[[135,205],[123,208],[123,240.5],[108,247.5],[123,254.5],[123,287],[135,290]]"},
      // At 35 the stems vanish: the hooks meet the point directly.
      {35, "[[135,205],[123,208],[123,208],[108,215],[123,222],[123,222],[135,225]]"},
  };
  for (const Case& c : cases) {
    r.clearTrace();
    f.X = 100;
    f.Y = 200;
    f.HABA = c.haba;
    f.CCC1 = 9;
    f.CurlyBrace();
    // The brace is a single open CONNECT polyline in colour CCC1, drawn at width 5.
    auto lines = ops(r.trace(), "CONNECT");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(std::string("\"points\":") + c.points), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("\"filled\":false"), std::string::npos);
    EXPECT_EQ(num(lines[0], "colour"), 9);
    EXPECT_EQ(num(lines[0], "width"), 5);
    // The page width and DR both come back as 2, and X, Y and HABA are left as they were.
    EXPECT_EQ(r.GETDRAWWIDTH(), 2);
    EXPECT_EQ(f.DR, 2);
    EXPECT_EQ(f.X, 100);
    EXPECT_EQ(f.Y, 200);
    EXPECT_EQ(f.HABA, c.haba);
  }
}

}  // namespace

namespace {

// The column layout draws exactly what four DrawText calls at its places
// draw, and then the rule.
TEST_F(Layout, ColumnLayoutPlacesItsTextsAndRule) {
  struct Case {
    const char *top, *bottom;
  };
  // The cases cover a wider top, a wider bottom, equal widths and an empty bottom.
  for (const Case& c : {Case{"1234", "56"}, Case{"12", "3456"}, Case{"12", "34"}, Case{"12", ""}}) {
    SCOPED_TRACE(std::string(c.top) + " / " + c.bottom);
    auto width = [&](const char* t) {
      f.A_S = t;
      f.BUN = 0;
      f.MeasureText();
      return f.LLT;
    };
    // The widths are measured beforehand with BUN cleared. The rule's length and LT follow the
    // wider of the two.
    const float top = width(c.top), bottom = width(c.bottom);
    const float widest = top > bottom ? top : bottom;
    // The reference: the four texts drawn one by one.
    r.clearTrace();
    f.CCC1 = 5;
    // The reference draws the top at (154, 100), "*" at (100, 156), ")" from wherever the pen
    // stopped after "*", and the bottom at (154, 150).
    auto draw = [&](const char* t, float x, float y) {
      f.AA_S = t;
      f.X = x;
      f.Y = y;
      f.DrawText();
    };
    draw(c.top, 154, 100);
    draw("*", 100, 156);
    draw(")", f.X, 156);
    draw(c.bottom, 154, 150);
    const std::vector<std::string> reference = r.trace();

    r.clearTrace();
    f.X = 100, f.Y = 100, f.TAKASA = 50, f.CCC1 = 5, f.CCC2 = 9;
    f.A1_S = c.top, f.A2_S = c.bottom, f.ENZAN_S = "*";
    f.ColumnLayout();
    std::vector<std::string> got = r.trace();
    // ColumnLayout must give exactly the reference ops, in order, followed by one extra op, which
    // is the rule.
    ASSERT_EQ(got.size(), reference.size() + 1);
    for (size_t i = 0; i < reference.size(); ++i) EXPECT_EQ(got[i], reference[i]) << i;
    const std::string& rule = got.back();
    // The rule runs at y 200 from x 127 to 157 + widest, which is 3 past the right end of the
    // wider text. It is drawn in CCC2 colour 9 at width 3.
    EXPECT_EQ(num(rule, "x1"), 127);
    EXPECT_EQ(num(rule, "y1"), 200);
    EXPECT_EQ(num(rule, "x2"), 157 + widest);
    EXPECT_EQ(num(rule, "y2"), 200);
    EXPECT_EQ(num(rule, "colour"), 9);
    EXPECT_EQ(num(rule, "width"), 3);
    EXPECT_EQ(f.LT1, top);
    EXPECT_EQ(f.LT2, bottom);
    EXPECT_EQ(f.LT, widest);
    // The pen is left at the end of the bottom text. X1 and Y1 keep the starting point, and A1_S
    // is unchanged.
    EXPECT_EQ(f.X, 154 + bottom);
    EXPECT_EQ(f.Y, 150);
    EXPECT_EQ(f.YI1, 150);
    EXPECT_EQ(f.XI3, 154);
    EXPECT_EQ(f.XI2, 157 + widest);
    EXPECT_EQ(f.X1, 100);
    EXPECT_EQ(f.Y1, 100);
    EXPECT_EQ(f.A1_S, c.top);
    EXPECT_EQ(r.GETDRAWWIDTH(), 2);
  }
}

}  // namespace
