/*
 * Finds which pixels of an area differ between two 32-bit buffers, ignoring the top byte, and
 * copies rectangles from one buffer to the other. findChanges walks the area in bands of kBand
 * rows. In each band it marks the columns that changed, cuts the marked columns into runs, and
 * stretches a rectangle of the band above when it lines up. copyRect then makes `before` match
 * `now` inside those rectangles.
 */
#include "runtime/changed_pixels.h"

#include <algorithm>
#include <cstring>

namespace rt {

namespace {

// Rows per band, and the unchanged stretch of a band that splits it.
constexpr int kBand = 8;
// Fewer than 16 unchanged columns do not split a run: marks at 0 and 16 join, but marks at 0 and
// 17 split.
constexpr int kGap = 16;

}  // namespace

ChangedPixels findChanges(const PixelRows& now, const PixelRows& before, const Rect& area) {
  ChangedPixels out;
  if (area.empty()) return out;
  const int w = area.x1 - area.x0;
  std::vector<unsigned char> column(w);
  std::vector<size_t> above, here;  // the rectangles of the band above, of this band
  for (int top = area.y0; top < area.y1; top += kBand) {
    const int bottom = std::min(top + kBand, area.y1);
    std::fill(column.begin(), column.end(), 0);
    int first = -1, last = -1;
    for (int y = top; y < bottom; ++y) {
      const uint32_t* a = now.row(y) + area.x0;
      const uint32_t* b = before.row(y) + area.x0;
      // Identical rows are skipped whole. A row that differs only in the top byte still passes
      // here and is dropped at the n == 0 check.
      if (std::memcmp(a, b, static_cast<size_t>(w) * 4) == 0) continue;
      long long n = 0;
      for (int x = 0; x < w; ++x)
        if ((a[x] ^ b[x]) & 0xffffff) {
          column[x] = 1;
          ++n;
        }
      if (n == 0) continue;
      out.count += n;
      if (first < 0) first = y;
      last = y;
    }
    here.clear();
    if (first >= 0) {
      for (int x = 0; x < w;) {
        if (!column[x]) {
          ++x;
          continue;
        }
        int end = x + 1;
        for (int g = end; g < w && g - end < kGap; ++g)
          if (column[g]) end = g + 1;
        // Every run of the band spans rows first..last, so it may include unchanged pixels.
        Rect r{area.x0 + x, first, area.x0 + end, last + 1};
        x = end;
        // A rectangle above is extended only when its columns match exactly and it ends on this
        // run's first row. For example, a change at row 7 of band 0..7 joins a change at row 8.
        auto joins = std::find_if(above.begin(), above.end(), [&](size_t i) {
          const Rect& o = out.rects[i];
          return o.x0 == r.x0 && o.x1 == r.x1 && o.y1 == r.y0;
        });
        if (joins != above.end()) {
          out.rects[*joins].y1 = r.y1;
          here.push_back(*joins);
        } else {
          here.push_back(out.rects.size());
          out.rects.push_back(r);
        }
      }
    }
    // Only this band's rectangles can be extended by the next band.
    std::swap(above, here);
  }
  return out;
}

// Does no bounds checks, so r must lie inside both buffers.
void copyRect(const PixelRows& from, const PixelRows& to, const Rect& r) {
  for (int y = r.y0; y < r.y1; ++y)
    std::memcpy(to.row(y) + r.x0, from.row(y) + r.x0, static_cast<size_t>(r.x1 - r.x0) * 4);
}

}  // namespace rt
