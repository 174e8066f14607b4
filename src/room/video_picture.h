#pragma once
// What the video windows do to a picture and a sound level, without widgets:
// the contrast step every shown frame takes, and the volume bar's percentage.
#include <cstdint>
#include <span>

namespace orv::room {

// The contrast the windows add to every frame they show.
constexpr int kFrameContrast = 40;

// One channel value after raising the contrast by `amount`: values below 128
// move down by amount·(128 − v)/256, values above move up by amount·(v − 128)/256
// (integer division), clamped to 0 … 255.
std::uint8_t RaiseContrast(std::uint8_t value, int amount);
// The same for every byte of a picture.
void RaiseContrast(std::span<std::uint8_t> pixels, int amount);

// The volume bar's percentage of a sound level: level·100/8000, rounded to the
// nearest integer (halves to the even neighbour), clamped to 0 … 100.
int VolumePercent(std::int32_t level);

}  // namespace orv::room
