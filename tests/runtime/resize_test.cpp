// A resized page is drawn again from what was kept of its drawing: after a
// long session on a motion screen, and after any list of drawing
// statements, it equals the page drawn afresh at the new size, and what a
// filled box hid is no longer kept, so that the list stays short.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/drawing.h"
#include "runtime/options.h"
#include "runtime/runtime.h"
#include "tour/tour.h"

namespace {

const TourProgram& program(const std::string& name) {
  static const std::vector<TourProgram> programs = tourPrograms();
  for (const TourProgram& p : programs)
    if (p.name == name) return p;
  throw std::invalid_argument(name);
}

std::string rounds(int n, const std::string& a = "Left", const std::string& b = "Right") {
  std::string s;
  for (int r = 0; r < n; ++r)
    for (const std::string& key : {a, b})
      for (int i = 0; i < 36; ++i) s += key + " ";
  return s;
}

rt::Options fitted(int w, int h) {
  rt::Options o;
  o.headless = true, o.fitted = true, o.sizeGiven = true, o.seed = 5;
  o.width = w, o.height = h;
  return o;
}

struct Session {
  std::vector<signed char> page;  // device pixels when the keys were spent
  size_t mostKept = 0;            // the longest the kept list grew
  int status = -1;
};

// Runs `script` on a page fitted to w x h, one key at each wait; at the
// wait after the last key the page is resized to rw x rh when asked.
Session session(const std::string& name, const std::string& script, int w, int h, int rw = 0, int rh = 0) {
  rt::Runtime r(fitted(w, h));
  std::unique_ptr<Framework> lessons = program(name).make(r);
  std::vector<int> keys = rt::parseKeys(script);
  size_t next = 0;
  Session out;
  r.setKeyWaitHook([&] {
    out.mostKept = std::max(out.mostKept, r.keptOperations());
    if (next < keys.size())
      r.pushKeys({keys[next++]});
    else if (rw > 0 && r.deviceWidth() != rw)
      r.resize(rw, rh);
  });
  out.status = lessons->Run();
  out.page = r.devicePixels();
  return out;
}

struct MotionScreen {
  std::string program, enter, what;
};

// The turning and sliding screens, entered from the main menu.
const std::vector<MotionScreen> kMotionScreens = {
    {"kelvaro", "3 Enter 1 Enter Space ", "the paper strip"},
    {"kelvaro", "4 Enter 2 Enter Space ", "the hypotenuse's flip and slide"},
    {"sindrel", "1 Enter 1 Enter ", "the first turning strip"},
    {"sindrel", "1 Enter 2 Enter ", "the second turning strip"},
    {"orbanet", "1 Enter 1 Enter ", "the sliding lines"},
};

// After 15 rounds of 36 Left and 36 Right, a page resized from 1024 x 768
// equals, pixel for pixel, a fresh page of the new size that took the same
// keys: up to 1.43, down to 0.5 (671 x 360), and next to 1 (1343 x 721).
TEST(Resize, AfterALongSessionTheResizedPageIsTheFreshPageOfThatSize) {
  struct Case {
    MotionScreen screen;
    int w, h;
  };
  const Case cases[] = {{kMotionScreens[0], 1920, 1080}, {kMotionScreens[2], 1920, 1080},
                        {kMotionScreens[3], 671, 360},    {kMotionScreens[4], 1920, 1080},
                        {kMotionScreens[4], 1343, 721}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen.program + " " + c.screen.what + " resized to " + std::to_string(c.w) + "x" +
                 std::to_string(c.h));
    const std::string script = c.screen.enter + rounds(15);
    Session resized = session(c.screen.program, script, 1024, 768, c.w, c.h);
    Session fresh = session(c.screen.program, script, c.w, c.h);
    EXPECT_EQ(resized.status, 0);
    EXPECT_EQ(fresh.status, 0);
    ASSERT_EQ(resized.page.size(), fresh.page.size());
    long long differ = 0;
    for (size_t i = 0; i < fresh.page.size(); ++i) differ += resized.page[i] != fresh.page[i];
    EXPECT_EQ(differ, 0) << "device pixels differ from the fresh page";
  }
}

// Every turning and sliding screen of the four programs keeps a short
// list through 15 rounds of 36 Left and 36 Right: what each step's
// erasing box hides is dropped. Far under the bound of 20000, past which a resize
// shows the page re-sampled.
TEST(Resize, MotionScreensKeepAShortList) {
  std::vector<MotionScreen> screens = kMotionScreens;
  screens.push_back({"sindrel", "3 Enter 1 Enter " + rounds(15, "Space", "Space"), "the half turn"});
  for (const MotionScreen& s : screens) {
    Session run = session(s.program, s.enter + rounds(15), 1342, 720);
    EXPECT_EQ(run.status, 0) << s.program << " " << s.what;
    EXPECT_LT(run.mostKept, 2000u) << s.program << " " << s.what;
    std::printf("[ kept     ] %s %s: at most %zu operations\n", s.program.c_str(), s.what.c_str(), run.mostKept);
  }
}

// A shape that a later filled box hides is dropped only where it cannot
// show at any scale from 0.5 up, whatever the scale it was dropped at:
// swept from the box's middle towards each edge in every width (the box's
// border at the thinnest pen) until it is kept, the places nearest the edge where it was dropped show nothing
// beside the box, drawn at any of those scales; a shape that crosses the
// edge is kept.
TEST(Resize, WhatAFilledBoxDropsCannotShowAtAnyScaleFromAHalfUp) {
  const float lx = 200, ly = 150, hx = 330, hy = 260;  // the box
  using Draw = std::function<void(rt::Runtime&, float x, float y)>;
  const Draw shapes[] = {
      [](rt::Runtime& r, float x, float y) { r.LINE(x - 15, y - 8.8f, x + 15.3f, y + 8.8f, 0); },
      [](rt::Runtime& r, float x, float y) { r.LINE(x - 6, y - 20, x + 6.5f, y + 20, 5, 1); },
      [](rt::Runtime& r, float x, float y) { r.CIRCLE(x, y, 9.7f, 0); },
      [](rt::Runtime& r, float x, float y) { r.CIRCLE(x, y, 0.6f, 3, 0, 0, true); },
      [](rt::Runtime& r, float x, float y) { r.CIRCLE(x, y, 20, 0, 0.5f, 0.75f, true, 6); },
      [](rt::Runtime& r, float x, float y) { r.CONNECT({{x - 20, y}, {x + 5, y - 16}, {x + 20, y + 17}}, 9, true, 11); },
      [](rt::Runtime& r, float x, float y) {
        r.SETFONTNAME("ゴシック");
        r.SETFONTSIZE(16);
        r.SYMBOL(x - 24, y - 16, "AW°", 2, 2, 7);
      },
      // Slanted by the font library: its tips lean out of its outlines' box.
      [](rt::Runtime& r, float x, float y) {
        r.SETFONTNAME("ゴシック");
        r.SETFONTSIZE(16);
        r.SETFONTITALIC(1);
        r.SYMBOL(x - 30, y - 20, "AWj", 2, 3, 0);
        r.SETFONTITALIC(0);
      },
  };
  auto page = [](double s) {
    return std::make_unique<rt::Runtime>(fitted(static_cast<int>(std::ceil(rt::kLayoutWidth * s)),
                                                static_cast<int>(std::ceil(rt::kLayoutHeight * s))));
  };
  for (double decidedAt : {0.5, 1.0, 1.43}) {
    std::unique_ptr<rt::Runtime> r = page(decidedAt);
    for (int width : {1, 2, 3, 6}) {
      auto dropped = [&](const Draw& shape, float x, float y) {
        r->CLS();
        r->SETDRAWWIDTH(width);
        shape(*r, x, y);
        r->SETDRAWWIDTH(1);
        r->LINE(lx, ly, hx, hy, 4, 2, 12);
        return r->keptOperations() == 1;
      };
      // Each shape at the places nearest the edges where it was dropped.
      std::vector<std::pair<const Draw*, std::pair<float, float>>> nearest;
      for (const Draw& shape : shapes)
        for (auto [dx, dy] : {std::pair{-1.f, 0.f}, {1.f, 0.f}, {0.f, -1.f}, {0.f, 1.f}}) {
          float x = 265.3f, y = 205.3f;
          ASSERT_TRUE(dropped(shape, x, y)) << "a shape in the box's middle was kept";
          while (dropped(shape, x + 2 * dx, y + 2 * dy)) x += 2 * dx, y += 2 * dy;
          for (int i = 0; i < 8 && dropped(shape, x, y); ++i, x += dx / 2, y += dy / 2)
            nearest.push_back({&shape, {x, y}});
        }
      for (double s : {0.5, 0.53, 0.618, 0.76, 0.9, 1.0, 1.07, 1.43, 1.75, 2.0, 3.0}) {
        std::unique_ptr<rt::Runtime> at = page(s);
        at->LINE(lx, ly, hx, hy, 4, 2, 12);
        const std::vector<signed char> boxAlone = at->devicePixels();
        at->CLS();
        for (auto& [shape, place] : nearest) {
          at->SETDRAWWIDTH(width);
          (*shape)(*at, place.first, place.second);
        }
        at->SETDRAWWIDTH(1);
        at->LINE(lx, ly, hx, hy, 4, 2, 12);
        const std::vector<signed char> drawn = at->devicePixels();
        size_t i = std::mismatch(drawn.begin(), drawn.end(), boxAlone.begin()).first - drawn.begin();
        EXPECT_EQ(i, drawn.size()) << "dropped at scale " << decidedAt << " in width " << width
                                   << ", a shape shows at scale " << at->scale() << " beside the box, at lesson ("
                                   << i % at->deviceWidth() / at->scale() << ", "
                                   << i / at->deviceWidth() / at->scale() << ")";
      }
    }
    // Crossing the edge, it stays.
    r->CLS();
    r->LINE(lx - 5, ly + 10, lx + 5, ly + 10, 0);
    r->LINE(lx, ly, hx, hy, 4, 2, 12);
    EXPECT_EQ(r->keptOperations(), 2u);
  }
}

struct Size {
  int w, h;
};
using Drawings = std::function<void(rt::Runtime&)>;

// A page fitted to `sizes[0]` takes `parts[0]`, is resized to `sizes[1]`,
// takes `parts[1]`, and so on, resized last to `sizes.back()`; a fresh
// page of that size takes every part. "" when the two are equal, else how
// many device pixels differ and where the first lies.
std::string againstFresh(const std::vector<Drawings>& parts, const std::vector<Size>& sizes) {
  rt::Runtime resized(fitted(sizes[0].w, sizes[0].h)), fresh(fitted(sizes.back().w, sizes.back().h));
  for (size_t i = 0; i < parts.size(); ++i) {
    parts[i](resized);
    resized.resize(sizes[i + 1].w, sizes[i + 1].h);
    parts[i](fresh);
  }
  const std::vector<signed char> a = resized.devicePixels(), b = fresh.devicePixels();
  long long differ = 0;
  size_t first = a.size();
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) differ++, first = std::min(first, i);
  if (differ == 0) return "";
  const int w = fresh.deviceWidth();
  std::ostringstream out;
  out << differ << " device pixels differ, the first at lesson (" << first % w / fresh.scale() << ", "
      << first / w / fresh.scale() << "): " << int(a[first]) << " where a fresh page has " << int(b[first]);
  return out.str();
}

// A box drawn, erased and drawn again beside a line: the erasing box's
// fill reaches half its pen beyond the border on a fitted page, so the
// line shows a gap that the resized page must show too. A text that the
// font library slants shows the parts of its letters that lean out of an
// erasing box, which the resized page must show too.
TEST(Resize, DrawingsResizedAreTheFreshPage) {
  const Drawings eraseBlink = [](rt::Runtime& r) {
    r.SETDRAWWIDTH(1);
    r.LINE(204, 100, 204, 400, 0);
    r.SETDRAWWIDTH(6);
    for (int colour : {4, 15, 4}) r.LINE(207, 150, 400, 300, colour, 2, colour == 15 ? 15 : 13);
  };
  // The Gothic has no italic cut: the font library slants it, and the
  // tips of the large letters lean out past the box that erases the rest.
  const Drawings leaningText = [](rt::Runtime& r) {
    r.SETFONTNAME("ゴシック");
    r.SETFONTSIZE(16);
    r.SETFONTITALIC(1);
    r.SYMBOL(400.25f, 300, "AW°", 7, 4, 0);
    r.LINE(395, 294.5f, 551.75f, 364.75f, 15, 2, 15);
  };
  struct Case {
    const char* what;
    Drawings draw;
    Size from, to;
  };
  const Case cases[] = {
      {"a box blinked by erasing beside a line", eraseBlink, {1342, 720}, {1920, 1080}},
      {"a box blinked by erasing beside a line", eraseBlink, {1024, 768}, {3840, 2160}},
      {"a slanted text erased but for its leaning tips", leaningText, {1342, 720}, {3840, 2160}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(againstFresh({c.draw}, {c.from, c.to}), "")
        << c.what << ", from " << c.from.w << "x" << c.from.h << " to " << c.to.w << "x" << c.to.h;
}

// Past the bound of 20000 drawings kept since the last clear, a resize
// shows the page as it was, re-sampled; after the next clear the list is
// whole again and a resize draws the page afresh.
TEST(Resize, PastTheBoundThePageIsReSampledUntilTheNextClear) {
  rt::Runtime r(fitted(1342, 720));
  for (int i = 0; i <= 20000; ++i) {
    const float x = 10 + i % 220 * 6, y = 10 + i / 220 * 7;
    r.LINE(x, y, x + 2, y + 2, i % 15);
  }
  EXPECT_EQ(r.keptOperations(), 0u);
  const std::vector<signed char> before = r.devicePixels();
  r.resize(2684, 1440);  // scale 2: each pixel becomes four
  const std::vector<signed char> after = r.devicePixels();
  long long differ = 0;
  for (int y = 0; y < 1440; ++y)
    for (int x = 0; x < 2684; ++x) differ += after[y * 2684 + x] != before[y / 2 * 1342 + x / 2];
  EXPECT_EQ(differ, 0) << "device pixels differ from the page re-sampled";
  const Drawings figure = [](rt::Runtime& r) {
    r.SETDRAWWIDTH(3);
    r.CONNECT({{100, 500}, {400, 120}, {700, 500}, {100, 500}}, 0, true, 11);
    r.CIRCLE(400, 380, 60, 5);
  };
  r.CLS();
  figure(r);
  EXPECT_EQ(r.keptOperations(), 2u);
  r.resize(1024, 768);
  rt::Runtime fresh(fitted(1024, 768));
  figure(fresh);
  EXPECT_TRUE(r.devicePixels() == fresh.devicePixels()) << "not the fresh page after the clear";
}

// One drawing statement of a random list, drawn with its own pen and font.
struct Statement {
  enum Kind { kLine, kCircle, kPath, kText, kClear } kind = kLine;
  std::vector<float> v;  // x1 y1 x2 y2 | cx cy r start end | the points | x y
  int form = 0, colour = 0, fill = -1;
  bool filled = false;
  float width = 1;
  std::string font, text;
  float size = 16, mh = 1, mv = 1;
  bool bold = false, italic = false;

  void operator()(rt::Runtime& r) const {
    r.SETDRAWWIDTH(width);
    switch (kind) {
      case kLine: r.LINE(v[0], v[1], v[2], v[3], colour, form, fill); break;
      case kCircle: r.CIRCLE(v[0], v[1], v[2], colour, v[3], v[4], filled, fill); break;
      case kPath: {
        std::vector<rt::Point> points;
        for (size_t i = 0; i + 1 < v.size(); i += 2) points.push_back({v[i], v[i + 1]});
        r.CONNECT(points, colour, filled, fill);
        break;
      }
      case kText:
        r.SETFONTNAME(font), r.SETFONTSIZE(size), r.SETFONTBOLD(bold), r.SETFONTITALIC(italic);
        r.SYMBOL(v[0], v[1], text, mh, mv, colour);
        break;
      case kClear: r.CLS(); break;
    }
  }
};

// Random lists of statements in the manner of the screens: shapes and
// texts crowded in one part of the layout, blinked, drawn again as they
// were, in other colours or erased in the page colour, and filled boxes,
// erasing ones among them, drawn over what came before.
class RandomLists {
 public:
  explicit RandomLists(uint32_t seed) : g_(seed) {}

  std::vector<Statement> list() {
    std::vector<Statement> out;
    for (int n = between(5, 60); n > 0; --n) {
      int pick = between(0, 99);
      if (pick < 8 && !out.empty() && out.back().kind != Statement::kClear) {
        // A blink: erased in the page colour, or drawn over in another,
        // and drawn again as it was.
        Statement again = out.back(), shown = out.back();
        again.colour = pick < 5 ? 15 : between(0, 15);
        again.fill = again.fill < 0 ? -1 : pick < 5 ? 15 : between(0, 15);
        out.push_back(again);
        out.push_back(shown);
      } else if (pick < 30 && !out.empty()) {
        Statement again = out[between(0, static_cast<int>(out.size()) - 1)];
        if (again.kind == Statement::kClear) continue;
        if (pick < 15) again.colour = 15, again.fill = again.fill < 0 ? -1 : 15;
        else if (pick < 22) again.colour = between(0, 15);
        out.push_back(again);
      } else if (pick < 40 && !out.empty()) {
        out.push_back(boxOver(out.back()));
      } else if (pick < 42) {
        out.emplace_back().kind = Statement::kClear;
      } else {
        out.push_back(statement());
      }
    }
    return out;
  }
  // A size the layout shows at 0.5 or more: mostly up to 1.7, some at the
  // least, at 1, just past 1, and at a 4K screen's 2.86.
  Size size() {
    const Size fixed[] = {{671, 360}, {1342, 720}, {1343, 721}, {2400, 720}, {3840, 2160}};
    if (between(0, 9) == 0) return fixed[between(0, 4)];
    return {between(671, 2300), between(360, 1230)};
  }
  int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g_); }

 private:
  // A lesson coordinate: mostly whole, in the crowded part.
  float at(int lo, int hi) {
    float v = static_cast<float>(between(lo, hi));
    if (between(0, 3) == 0) v += between(1, 3) * 0.25f;
    return v;
  }
  float x() { return between(0, 9) == 0 ? at(-40, 1400) : at(150, 560); }
  float y() { return between(0, 9) == 0 ? at(-40, 760) : at(100, 420); }
  int colour() { return between(0, 15); }

  Statement statement() {
    Statement s;
    s.width = static_cast<float>(between(0, 2) == 0 ? between(1, 9) : between(1, 3));
    s.colour = colour();
    switch (between(0, 4)) {
      case 0:
      case 1:
        s.kind = Statement::kLine;
        s.form = between(0, 2);
        s.v = {x(), y(), x(), y()};
        if (between(0, 2) == 0) s.v[2] = s.v[0] + between(0, 6), s.v[3] = s.v[1] + between(0, 6);
        if (s.form == 2) s.fill = between(0, 2) == 0 ? 15 : colour(), s.colour = s.fill == 15 ? 15 : s.colour;
        break;
      case 2:
        s.kind = Statement::kCircle;
        s.v = {x(), y(), between(0, 4) == 0 ? between(1, 4) * 0.5f : at(2, 90), 0, 0};
        if (between(0, 1)) s.v[3] = between(0, 19) * 0.05f, s.v[4] = between(0, 19) * 0.05f;
        s.filled = between(0, 2) == 0;
        if (s.filled) s.fill = colour();
        break;
      case 3:
        s.kind = Statement::kPath;
        for (int n = between(1, 5); n > 0; --n) s.v.push_back(x()), s.v.push_back(y());
        s.filled = between(0, 2) == 0;
        if (s.filled) s.fill = colour();
        break;
      default: {
        const char* fonts[] = {"ゴシック", "ｺﾞｼｯｸ", "Times New Roman", "MT Extra"};
        const char* texts[] = {"A", "三角形ABC", "∠", "°", "x", "AW°", "l", "平行四辺形", "12.5", "ア"};
        s.kind = Statement::kText;
        s.v = {x(), y()};
        s.font = fonts[between(0, 3)];
        s.text = texts[between(0, 9)];
        s.size = static_cast<float>(between(8, 32));
        s.mh = static_cast<float>(between(1, 3)), s.mv = static_cast<float>(between(1, 3));
        s.bold = between(0, 2) == 0, s.italic = between(0, 3) == 0;
        break;
      }
    }
    return s;
  }
  // A filled box, often an erasing one, around the last statement's place.
  Statement boxOver(const Statement& last) {
    Statement s;
    s.kind = Statement::kLine;
    s.form = 2;
    s.width = static_cast<float>(between(1, 4));
    s.fill = between(0, 1) ? 15 : colour();
    s.colour = s.fill == 15 ? 15 : colour();
    float cx = last.v.empty() ? x() : last.v[0], cy = last.v.empty() ? y() : last.v[1];
    s.v = {cx - between(0, 60), cy - between(0, 60), cx + between(0, 80), cy + between(0, 80)};
    return s;
  }

  std::mt19937 g_;
};

// A fuzz of random lists from fixed seeds: each drawn on a page of a
// random size at least 671x360, resized once or twice with statements
// between, equals the page drawn afresh at its last size.
TEST(Resize, RandomListsResizedAreTheFreshPage) {
  const int lists = LESSON_SANITIZED ? 40 : 300;
  for (int n = 0; n < lists; ++n) {
    RandomLists random(7000 + n);
    const std::vector<Statement> all = random.list();
    // Resized after the list, and in one list of three in its middle too.
    std::vector<size_t> cuts = {all.size()};
    if (random.between(0, 2) == 0) cuts.insert(cuts.begin(), random.between(0, static_cast<int>(all.size())));
    std::vector<Drawings> parts;
    std::vector<Size> sizes = {random.size()};
    std::string shown = "list of seed " + std::to_string(7000 + n) + " on " + std::to_string(sizes[0].w) + "x" +
                        std::to_string(sizes[0].h);
    size_t from = 0;
    for (size_t to : cuts) {
      parts.push_back([&all, from, to](rt::Runtime& r) {
        for (size_t i = from; i < to; ++i) all[i](r);
      });
      sizes.push_back(random.size());
      shown += ", after " + std::to_string(to) + " resized to " + std::to_string(sizes.back().w) + "x" +
               std::to_string(sizes.back().h);
      from = to;
    }
    std::string differ = againstFresh(parts, sizes);
    if (differ.empty()) continue;
    rt::Runtime traced(fitted(sizes.back().w, sizes.back().h));
    traced.recordTrace(true);
    for (const Statement& s : all) s(traced);
    for (const std::string& line : traced.trace()) differ += "\n" + line;
    ADD_FAILURE() << shown << ": " << differ;
  }
}

}  // namespace
