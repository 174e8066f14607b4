#pragma once
// How TColorPanel fills a rectangle with a gradient, without widgets: the
// stripes along one direction with their colours.
#include <QColor>
#include <vector>

namespace orv::im {

enum class GradientFillDir { fdTopToBottom, fdBottomToTop, fdLeftToRight, fdRightToLeft };

struct GradientStripe {
  int offset = 0;     // from the start of the rectangle along the direction
  int thickness = 0;  // pixels along the direction
  QColor colour;
};

// Whether the stripes run downwards (true) or to the right.
inline bool IsVertical(GradientFillDir dir) {
  return dir == GradientFillDir::fdTopToBottom || dir == GradientFillDir::fdBottomToTop;
}

// The stripes covering `extent` pixels: c = max(2, min(255, extent)) steps,
// each extent div c thick, step k coloured first + k·(last − first)/(c − 1)
// per channel (rounded), so the last step is the last colour; the remaining
// extent mod c pixels take the last colour. The colours run from start to end,
// or from end to start for fdBottomToTop and fdRightToLeft. An extent under 2
// is one stripe of the start colour.
std::vector<GradientStripe> GradientStripes(int extent, QColor start, QColor end, GradientFillDir dir);

}  // namespace orv::im
