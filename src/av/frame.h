#pragma once
// A picture as the engine hands it to a frame handler: one little-endian
// record of a 26-byte head followed by the image bytes.
//
//   offset 0   int32   kind: kLocalFrame (9991) for a picture of the own camera,
//                      kReceivedFrame for a decoded picture of a received stream
//   offset 4   int32   user ID of the stream (the own ID for local pictures)
//   offset 8   uint16  width in pixels  (176 in rooms, 320 in IM video)
//   offset 10  uint16  height in pixels (144 in rooms, 240 in IM video)
//   offset 12  uint16  bits per pixel, always 24
//   offset 14  uint32  number of image bytes that follow the head
//   offset 18  uint32  capture time in milliseconds, engine-defined origin (may be 0)
//   offset 22  uint32  reserved, 0
//   offset 26          image: rows from top to bottom, each pixel R, G, B, no row padding
//
// Windows read the image length at 14 and the image at 26. A handler must not
// trust the length beyond what the record holds: image() does the clamping.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace orv::av {

class Frame {
 public:
  static constexpr std::int32_t kLocalFrame = 9991;
  static constexpr std::int32_t kReceivedFrame = 9992;
  static constexpr std::size_t kImageLengthOffset = 14;
  static constexpr std::size_t kImageOffset = 26;
  static constexpr std::uint16_t kBitsPerPixel = 24;
  // Picture sizes the windows draw.
  static constexpr std::uint16_t kRoomWidth = 176, kRoomHeight = 144;
  static constexpr std::uint16_t kImWidth = 320, kImHeight = 240;

  Frame() = default;
  // Wraps a record as it is (no checks: the accessors are safe on any bytes).
  explicit Frame(std::vector<std::uint8_t> record) : bytes_(std::move(record)) {}

  // Builds a record; the image is copied as given (width·height·3 bytes expected).
  static Frame make(std::int32_t kind, std::int32_t userId, std::uint16_t width, std::uint16_t height,
                    std::span<const std::uint8_t> rgb, std::uint32_t timeMs = 0);

  std::int32_t kind() const;
  std::int32_t userId() const;
  std::uint16_t width() const;
  std::uint16_t height() const;
  std::uint16_t bitsPerPixel() const;
  std::uint32_t imageLength() const;  // as declared at offset 14
  std::uint32_t timeMs() const;
  // The image bytes: the declared length, cut to what the record really holds.
  std::span<const std::uint8_t> image() const;
  // True when the head is complete, the image is 24-bit and exactly width·height·3
  // bytes long and all of it is present.
  bool isComplete() const;

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::uint32_t readU32(std::size_t offset) const;
  std::uint16_t readU16(std::size_t offset) const;
  std::vector<std::uint8_t> bytes_;
};

// Receives each picture of a sender or receiver. It may run on a thread of the
// engine: a window copies the picture there and paints on its own thread.
using FrameHandler = std::function<void(const Frame&)>;

}  // namespace orv::av
