// What was drawn since the page was last cleared and can still show, kept
// for drawing the page again at another scale (a window's resize): a
// drawing drawn again as it was replaces its earlier copy, and a filled
// box drops what it hides at every scale from 0.5 up, so that a resized
// page equals the page drawn afresh at its size.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "runtime/drawing.h"

namespace rt {

class KeptDrawings {
 public:
  // Draws a drawing on the page; returns what it covers.
  using Draw = std::function<Extent(const Drawing&)>;

  // Past `bound` drawings kept, a last resort, the list can no longer draw
  // the page again until the next clear. The screens keep far fewer.
  explicit KeptDrawings(size_t bound = 20000) : bound_(bound) {}

  // Draws `d` with `draw` and keeps it, unless it draws nothing: a path
  // without points, a text without characters, a page-coloured box on a
  // blank page.
  void add(Drawing d, const Draw& draw);
  // The page was cleared.
  void clear();
  // Every pixel is the page colour: nothing was drawn since the clear.
  bool blank() const { return blank_; }
  // The list draws the page again: it did not pass its bound.
  bool whole() const { return whole_; }
  // Draws the kept drawings in their order.
  void drawAll(const Draw& draw) const;
  size_t size() const { return list_.size(); }

 private:
  // A drawing, and how far it can reach at every scale from 0.5 up.
  struct Kept {
    Drawing drawing;
    Extent reach;
  };
  std::vector<Kept> list_;
  size_t bound_;
  bool whole_ = true, blank_ = true;
};

}  // namespace rt
