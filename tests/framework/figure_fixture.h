// A headless framework for the figure routines, and the drawing trace read
// back as operations.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/framework.h"
#include "runtime/basic.h"
#include "runtime/runtime.h"
#include "tests/trace.h"

// One traced drawing operation, read with the trace reader: its name, and
// its numbers, texts, flags and points by key.
struct TracedOp {
  explicit TracedOp(std::string traced) : line(std::move(traced)), op(traces::field(line, "op")) {}
  double operator[](const std::string& key) const { return traces::num(line, key); }
  std::string text(const std::string& key) const { return traces::text(line, key); }
  bool flag(const std::string& key) const { return traces::flag(line, key); }
  traces::Points points() const { return traces::points(line); }
  std::string line, op;
};

class FigureTest : public ::testing::Test {
 protected:
  FigureTest() : page(1920, 1080), f(page, "Test") { page.recordTrace(true); }

  // The operations drawn since the last call, KEY events left out.
  std::vector<TracedOp> drawn() {
    std::vector<TracedOp> out;
    for (const std::string& line : page.trace()) {
      TracedOp op(line);
      if (op.op != "KEY") out.push_back(op);
    }
    page.clearTrace();
    return out;
  }
  static std::vector<TracedOp> only(const std::vector<TracedOp>& ops, const std::string& name) {
    std::vector<TracedOp> out;
    for (const TracedOp& op : ops)
      if (op.op == name) out.push_back(op);
    return out;
  }

  // The polygon G(1..KAKU) from pixel points.
  void vertices(std::initializer_list<std::pair<float, float>> points) {
    int i = 1;
    for (auto [x, y] : points) f.G_A(i, 1) = x, f.G_A(i, 2) = y, ++i;
    f.KAKU = static_cast<float>(points.size());
  }

  rt::Runtime page;
  Framework f;
};

// The end points of a traced segment.
struct Segment {
  float x1, y1, x2, y2;
};

#define EXPECT_SEGMENT(traced, ax, ay, bx, by)  \
  do {                                          \
    EXPECT_EQ((traced).op, "LINE");             \
    EXPECT_NEAR((traced)["x1"], (ax), traces::kTolerance);  \
    EXPECT_NEAR((traced)["y1"], (ay), traces::kTolerance);  \
    EXPECT_NEAR((traced)["x2"], (bx), traces::kTolerance);  \
    EXPECT_NEAR((traced)["y2"], (by), traces::kTolerance);  \
  } while (0)

// Exactly these segments, in this order, all in one colour.
inline void expectSegments(const std::vector<TracedOp>& ops, const std::vector<Segment>& segments,
                           int colour) {
  ASSERT_EQ(ops.size(), segments.size());
  for (size_t k = 0; k < ops.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "segment " << k);
    EXPECT_SEGMENT(ops[k], segments[k].x1, segments[k].y1, segments[k].x2, segments[k].y2);
    EXPECT_EQ(ops[k]["colour"], colour);
  }
}

// `fn` ends in the runtime error "division by zero".
template <class Fn>
void expectDivisionByZero(Fn fn) {
  try {
    fn();
    ADD_FAILURE() << "no error";
  } catch (const rt::RuntimeError& e) {
    EXPECT_EQ(e.err(), rt::kDivisionByZero);
  }
}
