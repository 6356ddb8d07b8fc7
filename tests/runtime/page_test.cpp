// The page: drawing operations against the trace and the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/basic.h"
#include "runtime/drawing.h"
#include "runtime/exit_status.h"
#include "runtime/keys.h"
#include "runtime/options.h"
#include "runtime/runtime.h"

namespace {

struct Box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  bool empty() const { return x1 < 0; }
};

// The bounding box of every pixel that is not the page colour.
Box inked(const rt::Runtime& r, int colour = -1) {
  Box b;
  for (int y = 0; y < r.height(); ++y)
    for (int x = 0; x < r.width(); ++x) {
      int p = r.pixel(x, y);
      if (p == 15 || (colour >= 0 && p != colour)) continue;
      b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
      b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
    }
  return b;
}

bool onlyPalette(const rt::Runtime& r) {
  for (int y = 0; y < r.height(); ++y)
    for (int x = 0; x < r.width(); ++x)
      if (r.pixel(x, y) < 0) return false;
  return true;
}

TEST(Page, ShapesUseOnlyPaletteColoursAndEraseExactly) {
  rt::Runtime r(200, 160);
  r.SETDRAWWIDTH(3);
  auto draw = [&](int c) {
    r.LINE(10, 10, 150, 97.5f, c);
    r.LINE(20, 20, 40, 30, c, 2, c == 15 ? 15 : 13, true);
    r.CIRCLE(100, 80, 33.3f, c, 0.1f, 0.7f, true, c == 15 ? 15 : 4);
    r.CONNECT({{5, 150}, {60, 100}, {120, 155.5f}, {5, 150}}, c, true, c == 15 ? 15 : 12);
    r.SETFONTNAME("ゴシック");
    r.SETFONTBOLD(-1);
    r.SYMBOL(120, 20, "三角形AB", 2, 3, c);
  };
  draw(5);
  EXPECT_TRUE(onlyPalette(r)) << "anti-aliased pixels on the page";
  EXPECT_FALSE(inked(r).empty());
  draw(15);
  EXPECT_TRUE(inked(r).empty()) << "redrawing in colour 15 left pixels behind";
}

TEST(Page, GlyphCellTopLeftAndMagnifiedCells) {
  struct Case {
    const char* text;
    float mh, mv;
    int cellW, cellH;
    bool bold = false;
  };
  // Size 16: a full-width cell is 16 x 16, a half-width one 8 x 16.
  for (const Case& c : {Case{"田", 2, 3, 32, 48}, Case{"田", 3, 3, 48, 48}, Case{"H", 3, 3, 24, 48},
                        Case{"田", 1, 1, 16, 16}, Case{"題", 1, 1, 16, 16, true},
                        Case{"Q", 1, 1, 8, 16, true}, Case{"鋭", 4, 4, 64, 64, true}}) {
    rt::Runtime r(200, 120);
    r.SETFONTNAME("ゴシック");
    r.SETFONTSIZE(16);
    r.SETFONTBOLD(c.bold);
    r.SYMBOL(40, 30, c.text, c.mh, c.mv, 0);
    Box b = inked(r);
    ASSERT_FALSE(b.empty()) << c.text;
    EXPECT_GE(b.x0, 40) << c.text;
    EXPECT_GE(b.y0, 30) << c.text;
    EXPECT_LE(b.x1, 40 + c.cellW) << c.text;
    EXPECT_LE(b.y1, 30 + c.cellH) << c.text;
    // The glyph fills most of its cell.
    EXPECT_GT(b.x1 - b.x0, c.cellW / 2) << c.text;
    EXPECT_GT(b.y1 - b.y0, c.cellH / 2) << c.text;
  }
}

TEST(Page, ScriptEllAndItalicFacesDraw) {
  for (const char* face : {"MT Extra", "Times New Roman"}) {
    rt::Runtime r(100, 100);
    r.SETFONTNAME(face);
    r.SETFONTITALIC(-1);
    r.SYMBOL(10, 10, face == std::string("MT Extra") ? "\u2113" : "x", 2, 2, 0);
    EXPECT_FALSE(inked(r).empty()) << face;
  }
}

TEST(Page, ArcsRunClockwiseAndWrapPastOne) {
  // From 0.9 to 0.1 the arc passes through fraction 0 (right of the centre);
  // from 0.1 to 0.9 through 0.5 (left of it).
  struct Case {
    float start, end;
    int rightColour, leftColour;
  };
  for (const Case& c : {Case{0.9f, 0.1f, 0, 15}, Case{0.1f, 0.9f, 15, 0}}) {
    rt::Runtime r(100, 100);
    r.SETDRAWWIDTH(3);
    r.CIRCLE(50, 50, 30, 0, c.start, c.end);
    EXPECT_EQ(r.pixel(80, 50), c.rightColour);
    EXPECT_EQ(r.pixel(20, 50), c.leftColour);
  }
  rt::Runtime r(100, 100);
  r.CIRCLE(50, 50, 30, 0, 0.2f, 0.3f);  // 0.25 points down
  EXPECT_EQ(r.pixel(50, 80), 0);
  EXPECT_EQ(r.pixel(50, 20), 15);
}

TEST(Page, TinyDiscAtWidePenIsASolidBlob) {
  for (float width : {3.0f, 5.0f, 7.0f}) {
    rt::Runtime r(40, 40);
    r.SETDRAWWIDTH(width);
    r.CIRCLE(20, 20, 0.5f, 3, 0, 0, true);
    Box b = inked(r, 3);
    ASSERT_FALSE(b.empty()) << width;
    EXPECT_GE(b.x1 - b.x0, width - 1) << width;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) EXPECT_EQ(r.pixel(20 + dx, 20 + dy), 3) << "hole at width " << width;
    r.CIRCLE(20, 20, 0.5f, 15, 0, 0, true);
    EXPECT_TRUE(inked(r).empty()) << "not erased at width " << width;
  }
}

TEST(Page, FilledBoxBorderAndFill) {
  rt::Runtime r(100, 100);
  r.SETDRAWWIDTH(1);
  r.LINE(10, 10, 50, 30, 13, 2, 4, true);
  EXPECT_EQ(r.pixel(10, 10), 13);
  EXPECT_EQ(r.pixel(60, 40), 13);
  EXPECT_EQ(r.pixel(30, 20), 4);
  EXPECT_EQ(r.pixel(61, 41), 15);
}

// A face that the rasteriser slants or emboldens is a face of its own:
// text drawn in the plain face, after the same face was drawn slanted or
// emboldened, comes out as on a page that never drew it so.
TEST(Page, PlainTextStaysPlainAfterItsFaceWasDrawnSlantedOrEmboldened) {
  struct Style {
    bool bold, italic;
  };
  struct Case {
    const char* font;
    Style plain, made;
  };
  const Case cases[] = {{"ゴシック", {false, false}, {false, true}},
                        {"ゴシック", {true, false}, {true, true}},
                        {"MT Extra", {false, false}, {true, false}},
                        {"MT Extra", {false, false}, {false, true}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.font) + (c.made.italic != c.plain.italic ? " slanted" : " emboldened"));
    auto draw = [&](rt::Runtime& r, Style style, float size) {
      r.SETFONTNAME(c.font), r.SETFONTSIZE(size), r.SETFONTBOLD(style.bold), r.SETFONTITALIC(style.italic);
      r.SYMBOL(10, 10, "lA田", 3, 2, 0);
    };
    // Sizes no other drawing of this run asks for.
    rt::Runtime r(400, 160);
    draw(r, c.plain, 21.25f);
    draw(r, c.made, 21.25f);
    r.CLS();
    draw(r, c.plain, 23.75f);
    rt::Runtime fresh(400, 160);
    draw(fresh, c.plain, 23.75f);
    EXPECT_TRUE(r.devicePixels() == fresh.devicePixels());
  }
}

// A page fitted to a screen is drawn at min(W / 1342, H / 720) and read
// in lesson pixels, each at its centre: its width and height count the
// lesson pixels that lie whole on it, and a box's border, its fill and
// the page beside it read as at scale 1.
TEST(Page, FittedPageIsReadInLessonPixels) {
  struct Case {
    int w, h;
    double scale;
    int lessonW, lessonH;
  };
  for (const Case& c : {Case{1024, 768, 1024 / 1342.0, 1342, 1006}, Case{1920, 1080, 1920 / 1342.0, 1342, 754},
                        Case{3840, 2160, 3840 / 1342.0, 1342, 754}, Case{1342, 720, 1, 1342, 720},
                        Case{2000, 720, 1, 2000, 720}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    rt::Options o;
    o.headless = true, o.width = c.w, o.height = c.h, o.sizeGiven = true, o.fitted = true;
    rt::Runtime r(o);
    EXPECT_EQ(r.deviceWidth(), c.w);
    EXPECT_DOUBLE_EQ(r.scale(), c.scale);
    EXPECT_EQ(r.width(), c.lessonW);
    EXPECT_EQ(r.height(), c.lessonH);
    r.LINE(100, 100, 200, 150, 13, 2, 4);
    EXPECT_EQ(r.pixel(100, 100), 13);
    EXPECT_EQ(r.pixel(200, 150), 13);
    EXPECT_EQ(r.pixel(150, 125), 4);
    EXPECT_EQ(r.pixel(101, 101), 4);
    EXPECT_EQ(r.pixel(99, 99), 15);
    EXPECT_EQ(r.pixel(201, 151), 15);
    EXPECT_EQ(r.pixel(r.width(), 0), -1);
  }
}

// A side drawn in blue over a black edge, along the same line but from
// other end points and at another width, covers the edge between its ends
// on a fitted page as at scale 1: no black hairline shows beside it.
TEST(Page, AStrokeAlongAnotherCoversItBetweenItsEndsOnFittedPages) {
  struct Stroke {
    float x1, y1, x2, y2, width;
  };
  struct Case {
    const char* name;
    Stroke black, blue;
  };
  const Case cases[] = {
      {"a gentle slope", {100, 100, 500, 300, 5}, {180, 140, 420, 260, 5}},
      {"a steep slope", {300, 50, 340, 450, 5}, {304, 90, 336, 410, 5}},
      {"falling", {200, 400, 600, 170, 5}, {300, 342.5f, 500, 227.5f, 5}},
      {"nearly level", {100, 200, 700, 203, 5}, {250, 200.75f, 550, 202.25f, 5}},
      {"a narrower edge", {100, 100, 500, 300, 3}, {180, 140, 420, 260, 5}},
      {"an even and an odd pen", {120, 500, 620, 250, 4}, {120, 500, 620, 250, 5}},
  };
  struct Screen {
    int w, h;
  };
  for (Screen screen : {Screen{1342, 720}, Screen{1919, 1030}, Screen{1024, 768}, Screen{1343, 721}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(screen.w) + "x" + std::to_string(screen.h));
      rt::Options o;
      o.headless = true, o.width = screen.w, o.height = screen.h, o.sizeGiven = true, o.fitted = true;
      rt::Runtime r(o);
      for (auto [s, colour] : {std::pair{c.black, 0}, std::pair{c.blue, 5}}) {
        r.SETDRAWWIDTH(s.width);
        r.LINE(s.x1, s.y1, s.x2, s.y2, colour);
      }
      // The black pixels whose centres lie between the blue side's ends,
      // across its line.
      const Stroke& b = c.blue;
      const double dx = b.x2 - b.x1, dy = b.y2 - b.y1, s = r.scale();
      const std::vector<signed char> px = r.devicePixels();
      int black = 0, shown = 0;
      for (int y = 0; y < r.deviceHeight(); ++y)
        for (int x = 0; x < r.deviceWidth(); ++x) {
          if (px[static_cast<size_t>(y) * r.deviceWidth() + x] != 0) continue;
          ++black;
          const double t = (((x + 0.5) / s - 0.5 - b.x1) * dx + ((y + 0.5) / s - 0.5 - b.y1) * dy) / (dx * dx + dy * dy);
          if (t >= 0 && t <= 1) ++shown;
        }
      EXPECT_EQ(shown, 0) << "of " << black << " black pixels";
    }
  }
}

// What a window sends relies on this: every pixel an operation changes
// lies in the part of the page it reports as touched.
TEST(Page, TouchedPartHoldsEveryChangedPixel) {
  struct Case {
    const char* name;
    std::function<void(rt::Runtime&)> draw;
  };
  const Case cases[] = {
      {"segment", [](rt::Runtime& r) { r.LINE(30, 140, 170.5f, 20, 0); }},
      {"box outline", [](rt::Runtime& r) { r.LINE(60, 50, 20, 30, 3, 1, -1, true); }},
      {"filled box", [](rt::Runtime& r) { r.LINE(150, 130, 40, 60, 13, 2, 4); }},
      {"circle", [](rt::Runtime& r) { r.CIRCLE(100, 80, 33.3f, 0); }},
      {"sector", [](rt::Runtime& r) { r.CIRCLE(100, 80, 50, 5, 0.9f, 0.1f, true, 11); }},
      {"tiny disc", [](rt::Runtime& r) { r.CIRCLE(10, 10, 0.5f, 3, 0, 0, true); }},
      {"polygon", [](rt::Runtime& r) { r.CONNECT({{5, 150}, {60, 100}, {120, 155.5f}, {5, 150}}, 0, true, 12); }},
      {"bold text", [](rt::Runtime& r) { r.SETFONTBOLD(-1), r.SYMBOL(20, 20, "三角形ABC", 2, 3, 5); }},
      {"italic serif", [](rt::Runtime& r) {
         r.SETFONTNAME("Times New Roman"), r.SETFONTITALIC(-1), r.SYMBOL(30, 40, "fxy", 4, 4, 0);
       }},
      {"script ell", [](rt::Runtime& r) { r.SETFONTNAME("MT Extra"), r.SYMBOL(150, 100, "l", 3, 3, 0); }},
      {"off the page", [](rt::Runtime& r) { r.LINE(-50, -40, 400, 500, 0); }},
  };
  // At scale 1, and on pages fitted to a 1920x1080, a 1024x768 and a
  // 671x360 screen (0.5).
  struct Page {
    int w, h;
    bool fitted;
  };
  for (Page page : {Page{200, 160, false}, Page{1920, 1080, true}, Page{1024, 768, true}, Page{671, 360, true}}) {
    for (int width : {1, 3, 10}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at width " + std::to_string(width) + " on " + std::to_string(page.w) +
                     "x" + std::to_string(page.h));
        rt::Options o;
        o.headless = true, o.keys = {' '};
        o.width = page.w, o.height = page.h, o.sizeGiven = true, o.fitted = page.fitted;
        rt::Runtime r(o);
        r.SETFONTNAME("ゴシック");
        r.SETDRAWWIDTH(static_cast<float>(width));
        r.LINE(0, 0, 199, 159, 7);  // a page that is not blank
        r.INKEY();                  // shown: nothing is touched now
        ASSERT_TRUE(r.touched().empty());
        const std::vector<signed char> before = r.devicePixels();
        c.draw(r);
        const rt::Rect t = r.touched();
        const std::vector<signed char> after = r.devicePixels();
        int changed = 0, outside = 0;
        for (int y = 0; y < r.deviceHeight(); ++y)
          for (int x = 0; x < r.deviceWidth(); ++x) {
            size_t i = static_cast<size_t>(y) * r.deviceWidth() + x;
            if (after[i] == before[i]) continue;
            ++changed;
            if (x < t.x0 || x >= t.x1 || y < t.y0 || y >= t.y1) ++outside;
          }
        EXPECT_GT(changed, 0);
        EXPECT_EQ(outside, 0);
      }
    }
  }
}

TEST(Page, TraceRecordsOperationsButNotWhileMeasuring) {
  rt::Runtime r(100, 100);
  r.recordTrace(true);
  r.SETDRAWWIDTH(2);
  r.LINE(1, 2, 3, 4, 5, 1, -1, true);
  r.beginMeasure();
  r.beginMeasure();
  r.SYMBOL(0, 1800, "A", 1, 1, 0);
  r.endMeasure();
  r.SYMBOL(0, 1800, "B", 1, 1, 0);
  r.endMeasure();
  r.SETFONTNAME("ゴシック");
  r.SYMBOL(0.5f, 2, "\"ア\"", 2, 3, 7);
  r.CLS();
  ASSERT_EQ(r.trace().size(), 3u);
  EXPECT_EQ(r.trace()[0],
            R"({"op":"LINE","x1":1,"y1":2,"x2":4,"y2":6,"form":1,"colour":5,"fill":-1,"width":2})");
  EXPECT_EQ(r.trace()[1],
            R"({"op":"SYMBOL","x":0.5,"y":2,"text":"\"ア\"","mh":2,"mv":3,"colour":7,"font":"ゴシック","size":16,"bold":false,"italic":false})");
  EXPECT_EQ(r.trace()[2], R"({"op":"CLS"})");
}

TEST(Page, NonFiniteCoordinatesAreRuntimeErrors) {
  rt::Runtime r(50, 50);
  float zero = 0.0f;
  volatile float v = 1.0f / zero;
  EXPECT_THROW(r.LINE(0, 0, v, 1, 0), rt::RuntimeError);
  EXPECT_THROW(r.CIRCLE(0, 0, 1, 16), rt::RuntimeError);
}

TEST(Keys, HeadlessQueueThenEndOfScript) {
  rt::Runtime r(50, 50, {'1', rt::kEnter, rt::kRight});
  EXPECT_EQ(r.INKEY(), "1");
  EXPECT_EQ(r.INKEY(), "\r");
  EXPECT_EQ(r.INKEY(), std::string(1, char(28)));
  EXPECT_THROW(r.INKEY(), rt::ProgramEnd);
}

TEST(Keys, CloseEventEndsAWait) {
  rt::Runtime r(50, 50, {'5'});
  r.pushClose();
  r.pushKeys({'6'});
  EXPECT_EQ(r.INKEY(), "5");
  try {
    r.INKEY();
    FAIL() << "the close did not end the wait";
  } catch (const rt::ProgramEnd& e) {
    EXPECT_EQ(e.status, 0);
  }
}

TEST(Keys, ScriptTokens) {
  EXPECT_EQ(rt::parseKeys("1 Enter Space / Backspace Clear Right Left Up Down Esc"),
            (std::vector<int>{'1', 13, ' ', '/', 8, 12, 28, 29, 30, 31, 27}));
  EXPECT_THROW(rt::parseKeys("12"), std::invalid_argument);
  EXPECT_THROW(rt::parseKeys("Return"), std::invalid_argument);
  EXPECT_THROW(rt::parseKeys("F13"), std::invalid_argument);
}

}  // namespace
