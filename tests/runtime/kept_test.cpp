// The kept drawings' rules without a page: which drawings stay after a
// sequence, which draw nothing, and the bound past which none are kept
// until the next clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "runtime/drawing.h"
#include "runtime/kept.h"

namespace {

using rt::Drawing;

Drawing segment(float x1, float y1, float x2, float y2, int colour = 0, float width = 1) {
  return {rt::Line{x1, y1, x2, y2, 0, width}, colour};
}
// form 2: filled in `fill`; form 1: outlined.
Drawing box(float x1, float y1, float x2, float y2, int colour, int fill, int form = 2, float width = 1) {
  return {rt::Line{x1, y1, x2, y2, form, width}, colour, form == 2 ? fill : -1};
}
Drawing text(const std::string& t, float x = 300, float y = 300) {
  return {rt::Text{x, y, t, 1, 1, rt::Font{"ゴシック"}}, 0};
}

// What a drawing covers, as the page reports it: the box of its points,
// and half its pen beyond.
rt::Extent covers(const Drawing& d) {
  if (auto* l = std::get_if<rt::Line>(&d.shape))
    return {std::min(l->x1, l->x2), std::min(l->y1, l->y2), std::max(l->x1, l->x2) + 1.0,
            std::max(l->y1, l->y2) + 1.0, l->width / 2};
  if (auto* t = std::get_if<rt::Text>(&d.shape)) return {t->x, t->y, t->x + 16.0 * t->text.size(), t->y + 16, 4};
  auto& p = std::get<rt::Path>(d.shape);
  return {p.points[0].first, p.points[0].second, p.points[0].first + 1.0, p.points[0].second + 1.0, p.width / 2};
}

// Hands `drawn` to a list in order: the indices of the drawings it keeps
// at the end, in the order it draws them again, and of those it drew.
struct Outcome {
  std::vector<int> kept, drawn;
};
Outcome handOver(rt::KeptDrawings& list, const std::vector<Drawing>& drawn) {
  Outcome out;
  for (size_t i = 0; i < drawn.size(); ++i)
    list.add(drawn[i], [&](const Drawing& d) {
      out.drawn.push_back(static_cast<int>(i));
      return covers(d);
    });
  list.drawAll([&](const Drawing& d) {
    // The last drawing equal to it.
    out.kept.push_back(static_cast<int>(std::find(drawn.rbegin(), drawn.rend(), d).base() - drawn.begin()) - 1);
    return rt::Extent{};
  });
  return out;
}

TEST(KeptDrawings, WhatStaysAfterASequence) {
  const Drawing a = box(100, 100, 140, 120, 4, 12), erased = box(100, 100, 140, 120, 15, 15);
  const Drawing dot = segment(20, 20, 21, 20), other = segment(20, 20, 21, 20, 5);
  const Drawing inside = segment(130, 130, 170, 150, 0, 3);
  struct Case {
    const char* rule;
    std::vector<Drawing> drawn;
    std::vector<int> kept;
  };
  const Case cases[] = {
      {"a drawing drawn again replaces its earlier copy", {dot, a, dot}, {1, 2}},
      {"a blink keeps two entries however long it runs", {dot, other, dot, other, dot, other, dot}, {5, 6}},
      {"a box drawn, erased and drawn again keeps its erasing, which may reach further",
       {segment(97, 80, 97, 200), a, erased, a}, {0, 2, 3}},
      {"a filled box drops what lies wholly in its fill", {inside, box(100, 100, 200, 200, 3, 13)}, {1}},
      {"an erasing box too", {inside, box(100, 100, 200, 200, 15, 15)}, {1}},
      {"what reaches over the fill's edge stays", {inside, box(100, 100, 200, 150, 3, 13)}, {0, 1}},
      {"a thick pen reaches further", {segment(130, 130, 170, 150, 0, 60), box(100, 100, 200, 200, 3, 13)}, {0, 1}},
      {"an outlined box drops nothing", {inside, box(100, 100, 200, 200, 3, -1, 1)}, {0, 1}},
      {"a text in a box is dropped with it", {text("AB", 120, 120), box(100, 100, 200, 200, 3, 13)}, {1}},
      {"a filled box over nothing keeps what lies outside it", {dot, a}, {0, 1}},
  };
  for (const Case& c : cases) {
    rt::KeptDrawings list;
    EXPECT_EQ(handOver(list, c.drawn).kept, c.kept) << c.rule;
    EXPECT_TRUE(list.whole()) << c.rule;
  }
}

// A path without points, a text without characters and a page-coloured box
// on a blank page are not drawn and not kept; once something is drawn, an
// erasing box is.
TEST(KeptDrawings, WhatDrawsNothing) {
  const Drawing nothing[] = {{rt::Path{{}, false, 1}, 0}, text(""), box(10, 10, 50, 50, 15, 15)};
  rt::KeptDrawings list;
  Outcome out = handOver(list, {nothing[0], nothing[1], nothing[2]});
  EXPECT_TRUE(out.drawn.empty());
  EXPECT_TRUE(out.kept.empty());
  EXPECT_TRUE(list.blank());
  out = handOver(list, {segment(300, 300, 310, 300), nothing[0], nothing[1], nothing[2]});
  EXPECT_EQ(out.drawn, (std::vector<int>{0, 3}));
  EXPECT_EQ(out.kept, (std::vector<int>{0, 3}));
  EXPECT_FALSE(list.blank());
  list.clear();
  EXPECT_TRUE(list.blank());
  EXPECT_TRUE(handOver(list, {nothing[2]}).drawn.empty());
}

// Past its bound the list keeps nothing, though each drawing is still
// drawn, until the next clear.
TEST(KeptDrawings, PastItsBoundNothingIsKeptUntilTheNextClear) {
  rt::KeptDrawings list(3);
  std::vector<Drawing> dots;
  for (int i = 0; i < 6; ++i) dots.push_back(segment(10.0f * i, 10, 10.0f * i, 10));
  Outcome out = handOver(list, {dots[0], dots[1], dots[2]});
  EXPECT_EQ(out.kept, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(list.whole());
  out = handOver(list, {dots[3], dots[4], dots[5], dots[0]});
  EXPECT_EQ(out.drawn, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_TRUE(out.kept.empty());
  EXPECT_FALSE(list.whole());
  list.clear();
  EXPECT_TRUE(list.whole());
  EXPECT_EQ(handOver(list, {dots[4], dots[5]}).kept, (std::vector<int>{0, 1}));
}

}  // namespace
