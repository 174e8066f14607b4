#pragma once
// The pixels of a GStreamer RGB picture without its row padding (rows start
// at 4-byte bounds there, and are packed in a frame record).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace orv::av::gst {

inline std::optional<std::vector<std::uint8_t>> PackedRgb(const std::uint8_t* data, std::size_t size,
                                                          std::uint16_t width, std::uint16_t height) {
  const std::size_t row = std::size_t{width} * 3;
  const std::size_t stride = (row + 3) & ~std::size_t{3};
  if (height == 0 || size < stride * (height - 1u) + row) return std::nullopt;
  std::vector<std::uint8_t> rgb(row * height);
  for (std::size_t y = 0; y < height; ++y) {
    std::copy_n(data + y * stride, row, rgb.begin() + static_cast<std::ptrdiff_t>(y * row));
  }
  return rgb;
}

}  // namespace orv::av::gst
