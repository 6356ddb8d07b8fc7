#include "runtime/kept.h"

#include <variant>

namespace rt {

void KeptDrawings::add(Drawing d, const Draw& draw) {
  auto* path = std::get_if<Path>(&d.shape);
  auto* text = std::get_if<Text>(&d.shape);
  auto* box = std::get_if<Line>(&d.shape);
  if ((path && path->points.empty()) || (text && text->text.empty()) ||
      (box && box->form == 2 && d.colour == 15 && d.fill == 15 && blank_))
    return;
  Extent e = draw(d);
  blank_ = false;
  if (!whole_) return;
  // Drawn again as it was, a drawing puts the same pixels over its earlier
  // copy at every scale; a filled box hides what lies wholly in its fill.
  // (The colours are compared first: in a long list most differ there.)
  Extent hides = box && box->form == 2 ? PageScale::filled(e) : Extent{0, 0, -1, -1};
  std::erase_if(list_, [&](const Kept& k) {
    return k.reach.within(hides) || (k.drawing.colour == d.colour && k.drawing.fill == d.fill && k.drawing == d);
  });
  if (list_.size() >= bound_) {
    list_.clear();
    list_.shrink_to_fit();
    whole_ = false;
    return;
  }
  list_.push_back({std::move(d), PageScale::reach(e)});
}

void KeptDrawings::clear() {
  list_.clear();
  whole_ = blank_ = true;
}

void KeptDrawings::drawAll(const Draw& draw) const {
  for (const Kept& k : list_) draw(k.drawing);
}

}  // namespace rt
