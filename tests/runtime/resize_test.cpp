// A resized page is drawn again from what was kept of its drawing: after a
// long session on a motion screen it equals the page a fresh run of the
// same keys draws at the new size, and what a filled box hid is no longer
// kept, so that the list stays short.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <string>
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

}  // namespace
