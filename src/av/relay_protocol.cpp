/*
 * Encodes and decodes the relay's 14-byte control messages in the header's layout, and tells RTP
 * datagrams apart from them by the version bits of the first byte.
 */
#include "av/relay_protocol.h"

namespace orv::av {
namespace {
constexpr std::array<std::uint8_t, 4> kMagic = {'O', 'V', 'M', 'R'};

// Writes the value's two's-complement bits least significant byte first, so -2 becomes FE FF FF
// FF.
void PutI32(std::uint8_t* at, std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>((u >> (8 * i)) & 0xFF);
}

std::int32_t GetI32(std::span<const std::uint8_t> d, std::size_t at) {
  std::uint32_t u = 0;
  for (std::size_t i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(d[at + i]) << (8 * i);
  return static_cast<std::int32_t>(u);
}
}  // namespace

std::array<std::uint8_t, RelayMessage::kLength> RelayMessage::encode() const {
  std::array<std::uint8_t, kLength> b{};
  for (std::size_t i = 0; i < kMagic.size(); ++i) b[i] = kMagic[i];
  b[4] = static_cast<std::uint8_t>(kind);
  PutI32(&b[5], userId);
  b[9] = static_cast<std::uint8_t>(proof.kind);
  PutI32(&b[10], proof.value);
  return b;
}

std::optional<RelayMessage> RelayMessage::decode(std::span<const std::uint8_t> d) {
  if (d.size() != kLength) return std::nullopt;
  for (std::size_t i = 0; i < kMagic.size(); ++i) {
    if (d[i] != kMagic[i]) return std::nullopt;
  }
  // Only kinds 1 to 4 pass; a zero byte or any later value is refused.
  if (d[4] < static_cast<std::uint8_t>(Kind::kHello) || d[4] > static_cast<std::uint8_t>(Kind::kSource)) {
    return std::nullopt;
  }
  if (d[9] > static_cast<std::uint8_t>(MediaProof::Kind::kImCall)) return std::nullopt;
  return RelayMessage{static_cast<Kind>(d[4]), GetI32(d, 5),
                      MediaProof{static_cast<MediaProof::Kind>(d[9]), GetI32(d, 10)}};
}

// Version 2 sets the top two bits to 10, so first bytes 0x80 to 0xBF pass, while a control
// message's 'O' (0x4F) never does.
bool IsRtp(std::span<const std::uint8_t> d) { return d.size() >= 12 && (d[0] & 0xC0) == 0x80; }

std::uint8_t RtpPayloadType(std::span<const std::uint8_t> d) { return d[1] & 0x7F; }

}  // namespace orv::av
