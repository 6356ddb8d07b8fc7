// Every screen of the four programs drawn on a page fitted to a screen, at
// fractional scales: what a screen erased leaves no pixels behind, as at
// scale 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runtime/drawing.h"
#include "runtime/options.h"
#include "runtime/runtime.h"
#include "tour/tour.h"

namespace {

// How far a scaled drawing may lie from the same drawing at scale 1, in
// pixels of the coarser of the two grids: its rounding to the device
// grid, the pen's width rounded to whole device pixels, glyphs drawn from
// their outlines at another size and hinted to another grid.
constexpr double kNear = 2;

// A page read back in lesson pixels: those where a device pixel of a
// drawing (any colour but the page's) has its centre.
struct LessonInk {
  int w = 0, h = 0;
  std::vector<unsigned char> ink;
  bool at(const std::vector<unsigned char>& m, int x, int y) const {
    return x >= 0 && y >= 0 && x < w && y < h && m[static_cast<size_t>(y) * w + x];
  }
  // The lesson pixels within `r` of ink.
  std::vector<unsigned char> near(int r) const {
    std::vector<unsigned char> across(ink.size()), out(ink.size());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (ink[static_cast<size_t>(y) * w + x])
          for (int i = std::max(0, x - r); i <= std::min(w - 1, x + r); ++i) across[static_cast<size_t>(y) * w + i] = true;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (across[static_cast<size_t>(y) * w + x])
          for (int j = std::max(0, y - r); j <= std::min(h - 1, y + r); ++j) out[static_cast<size_t>(j) * w + x] = true;
    return out;
  }
};

LessonInk lessonInk(const rt::Runtime& page) {
  const double s = page.scale();
  const int dw = page.deviceWidth(), dh = page.deviceHeight();
  LessonInk out;
  // The layout's part of the page.
  out.w = std::min(static_cast<int>(std::ceil(dw / s)), rt::kLayoutWidth);
  out.h = std::min(static_cast<int>(std::ceil(dh / s)), rt::kLayoutHeight);
  out.ink.assign(static_cast<size_t>(out.w) * out.h, false);
  std::vector<signed char> px = page.devicePixels();
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x) {
      const int lx = static_cast<int>((x + 0.5) / s), ly = static_cast<int>((y + 0.5) / s);
      if (lx < out.w && ly < out.h && px[static_cast<size_t>(y) * dw + x] != 15)
        out.ink[static_cast<size_t>(ly) * out.w + lx] = true;
    }
  return out;
}

// The lesson pixels drawn on one page with nothing drawn within `r` of
// them on the other, where both hold the layout.
struct Apart {
  long long count = 0;
  std::string first;
};

Apart apart(const LessonInk& drawn, const LessonInk& other, int r) {
  Apart out;
  const std::vector<unsigned char> near = other.near(r);
  for (int y = 0; y < std::min(drawn.h, other.h); ++y)
    for (int x = 0; x < std::min(drawn.w, other.w); ++x)
      if (drawn.at(drawn.ink, x, y) && !other.at(near, x, y) && out.count++ == 0)
        out.first = std::to_string(x) + "," + std::to_string(y);
  return out;
}

// Compared with the same screen at scale 1, a scaled page has no drawing
// where there was none (what an erasure left behind), and lacks none
// (a thin line lost between the device pixels).
TEST(FittedPages, ErasuresStayExactAtFractionalScales) {
  for (const TourProgram& program : tourPrograms()) {
    rt::Options options;
    options.headless = true;
    options.seed = 5;
    options.width = rt::kLayoutWidth, options.height = rt::kLayoutHeight;
    std::map<std::string, LessonInk> atOne;
    tour(program, options, false,
         [&](const std::string& screen, const rt::Runtime& page) { atOne.emplace(screen, lessonInk(page)); });
    ASSERT_FALSE(atOne.empty()) << program.name;
    // s = 1.43 and s = 0.76.
    for (auto [w, h] : {std::pair{1920, 1080}, std::pair{1024, 768}}) {
      options.width = w, options.height = h;
      options.sizeGiven = options.fitted = true;
      size_t compared = 0;
      tour(program, options, false, [&](const std::string& screen, const rt::Runtime& page) {
        auto it = atOne.find(screen);
        if (it == atOne.end()) {
          ADD_FAILURE() << program.name << " " << screen << " was left only at " << w << "x" << h;
          return;
        }
        ++compared;
        const LessonInk scaled = lessonInk(page);
        const std::string where = program.name + " " + screen + " at " + std::to_string(w) + "x" + std::to_string(h);
        const int r = static_cast<int>(std::ceil(kNear / std::min(page.scale(), 1.0)));
        Apart left = apart(scaled, it->second, r), lost = apart(it->second, scaled, r);
        EXPECT_EQ(left.count, 0) << where << ": drawn where scale 1 has nothing, first at lesson " << left.first;
        EXPECT_EQ(lost.count, 0) << where << ": missing what scale 1 drew, first at lesson " << lost.first;
      });
      EXPECT_EQ(compared, atOne.size()) << program.name << " at " << w << "x" << h
                                        << ": not every screen was left as at scale 1";
    }
  }
}

}  // namespace
