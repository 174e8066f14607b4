/*
 * Does the contrast and volume arithmetic for the video windows without touching any widget; the
 * picture overload applies the single-value one through a lookup table.
 */
#include "room/video_picture.h"

#include <algorithm>

namespace orv::room {

std::uint8_t RaiseContrast(std::uint8_t value, int amount) {
  const int v = value;
  int out = v;
  if (v < 128)
    out = v - amount * (128 - v) / 256;
  else if (v > 128)
    out = v + amount * (v - 128) / 256;
  return static_cast<std::uint8_t>(std::clamp(out, 0, 255));
}

void RaiseContrast(std::span<std::uint8_t> pixels, int amount) {
  std::uint8_t table[256];
  // Each of the 256 values is computed once, and each byte is then a table lookup. With amount 40,
  // 200 becomes 211 and 0 becomes 0 (−20 clamped).
  for (int v = 0; v < 256; ++v) table[v] = RaiseContrast(static_cast<std::uint8_t>(v), amount);
  for (auto& p : pixels) p = table[p];
}

int VolumePercent(std::int32_t level) {
  if (level <= 0) return 0;
  if (level >= 8000) return 100;
  // level·100/8000 = level/80.
  const int whole = level / 80;
  const int rest = level % 80;
  // Halves go to the even neighbour: level 40 gives 0, and level 120 gives 2.
  if (rest * 2 > 80 || (rest * 2 == 80 && whole % 2 == 1)) return whole + 1;
  return whole;
}

}  // namespace orv::room
