/*
 * Writes and reads the little-endian picture records described in the header. make fills a zeroed
 * buffer field by field with the put helpers and copies the image in at offset 26. Every accessor
 * reads through readU16 or readU32, which check the record's length first, so a short or damaged
 * record gives zeros instead of reads past its end.
 */
#include "av/frame.h"

#include <algorithm>

namespace orv::av {
namespace {

// Lowest byte first: 176 is stored as 0xB0 followed by 0x00.
void putU16(std::vector<std::uint8_t>& b, std::size_t o, std::uint16_t v) {
  b[o] = static_cast<std::uint8_t>(v & 0xFF);
  b[o + 1] = static_cast<std::uint8_t>(v >> 8);
}
void putU32(std::vector<std::uint8_t>& b, std::size_t o, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) b[o + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

}  // namespace

Frame Frame::make(std::int32_t kind, std::int32_t userId, std::uint16_t width, std::uint16_t height,
                  std::span<const std::uint8_t> rgb, std::uint32_t timeMs) {
  // The buffer starts zeroed, so the reserved field at offset 22 is never written and stays 0; a
  // 176 × 144 image gives 26 + 76032 = 76058 bytes.
  std::vector<std::uint8_t> b(kImageOffset + rgb.size(), 0);
  putU32(b, 0, static_cast<std::uint32_t>(kind));
  putU32(b, 4, static_cast<std::uint32_t>(userId));
  putU16(b, 8, width);
  putU16(b, 10, height);
  putU16(b, 12, kBitsPerPixel);
  putU32(b, kImageLengthOffset, static_cast<std::uint32_t>(rgb.size()));
  putU32(b, 18, timeMs);
  std::copy(rgb.begin(), rgb.end(), b.begin() + static_cast<std::ptrdiff_t>(kImageOffset));
  return Frame(std::move(b));
}

std::uint32_t Frame::readU32(std::size_t o) const {
  // A record too short to hold this field reads it as 0.
  if (bytes_.size() < o + 4) return 0;
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(bytes_[o + i]) << (8 * i);
  return v;
}

std::uint16_t Frame::readU16(std::size_t o) const {
  if (bytes_.size() < o + 2) return 0;
  return static_cast<std::uint16_t>(bytes_[o] | (bytes_[o + 1] << 8));
}

std::int32_t Frame::kind() const { return static_cast<std::int32_t>(readU32(0)); }
std::int32_t Frame::userId() const { return static_cast<std::int32_t>(readU32(4)); }
std::uint16_t Frame::width() const { return readU16(8); }
std::uint16_t Frame::height() const { return readU16(10); }
std::uint16_t Frame::bitsPerPixel() const { return readU16(12); }
std::uint32_t Frame::imageLength() const { return readU32(kImageLengthOffset); }
std::uint32_t Frame::timeMs() const { return readU32(18); }

std::span<const std::uint8_t> Frame::image() const {
  if (bytes_.size() <= kImageOffset) return {};
  const std::size_t present = bytes_.size() - kImageOffset;
  // The declared length is cut to the bytes present: a head declaring 1000 bytes over 600 present
  // gives a 600-byte span.
  const std::size_t n = imageLength() < present ? imageLength() : present;
  return {bytes_.data() + kImageOffset, n};
}

bool Frame::isComplete() const {
  if (bytes_.size() < kImageOffset || bitsPerPixel() != kBitsPerPixel) return false;
  // For 320 × 240 the head must declare 230400 bytes, and at least that many must follow offset
  // 26; extra trailing bytes are allowed.
  const std::size_t expected = std::size_t{width()} * height() * 3;
  return imageLength() == expected && bytes_.size() - kImageOffset >= expected;
}

}  // namespace orv::av
