/*
 * Computes the colour stripes of a gradient fill: the direction picks which colour comes first,
 * equal stripes are interpolated between the two, and any leftover pixels take the last colour.
 */
#include "im/av/gradient_fill.h"

#include <algorithm>
#include <cmath>

namespace orv::im {

namespace {

// Linear interpolation of one channel, rounded: k 0 gives first and k steps−1 gives last; 0 to 255
// over 3 steps gives 0, 128, 255.
int Step(int first, int last, int k, int steps) {
  return static_cast<int>(std::lround(double(first) + double(k) * double(last - first) / double(steps - 1)));
}

}  // namespace

std::vector<GradientStripe> GradientStripes(int extent, QColor start, QColor end, GradientFillDir dir) {
  std::vector<GradientStripe> stripes;
  if (extent <= 0) return stripes;
  const bool reversed = dir == GradientFillDir::fdBottomToTop || dir == GradientFillDir::fdRightToLeft;
  const QColor first = reversed ? end : start;
  const QColor last = reversed ? start : end;
  if (extent < 2) {
    stripes.push_back({0, extent, start});
    return stripes;
  }
  // An extent of 600 gives 255 stripes of 2 pixels and one last stripe of 90.
  const int steps = std::max(2, std::min(255, extent));
  const int thickness = extent / steps;
  int offset = 0;
  if (thickness > 0) {
    for (int k = 0; k < steps; ++k) {
      const QColor c(Step(first.red(), last.red(), k, steps), Step(first.green(), last.green(), k, steps),
                     Step(first.blue(), last.blue(), k, steps));
      stripes.push_back({offset, thickness, c});
      offset += thickness;
    }
  }
  if (offset < extent) stripes.push_back({offset, extent - offset, last});
  return stripes;
}

}  // namespace orv::im
