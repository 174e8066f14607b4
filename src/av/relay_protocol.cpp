#include "av/relay_protocol.h"

namespace orv::av {
namespace {
constexpr std::array<std::uint8_t, 4> kMagic = {'O', 'V', 'M', 'R'};
}

std::array<std::uint8_t, RelayMessage::kLength> RelayMessage::encode() const {
  std::array<std::uint8_t, kLength> b{};
  for (std::size_t i = 0; i < kMagic.size(); ++i) b[i] = kMagic[i];
  b[4] = static_cast<std::uint8_t>(kind);
  const auto u = static_cast<std::uint32_t>(userId);
  for (std::size_t i = 0; i < 4; ++i) b[5 + i] = static_cast<std::uint8_t>((u >> (8 * i)) & 0xFF);
  return b;
}

std::optional<RelayMessage> RelayMessage::decode(std::span<const std::uint8_t> d) {
  if (d.size() != kLength) return std::nullopt;
  for (std::size_t i = 0; i < kMagic.size(); ++i) {
    if (d[i] != kMagic[i]) return std::nullopt;
  }
  if (d[4] < static_cast<std::uint8_t>(Kind::kHello) || d[4] > static_cast<std::uint8_t>(Kind::kSource)) {
    return std::nullopt;
  }
  std::uint32_t u = 0;
  for (std::size_t i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(d[5 + i]) << (8 * i);
  return RelayMessage{static_cast<Kind>(d[4]), static_cast<std::int32_t>(u)};
}

bool IsRtp(std::span<const std::uint8_t> d) { return d.size() >= 12 && (d[0] & 0xC0) == 0x80; }

std::uint8_t RtpPayloadType(std::span<const std::uint8_t> d) { return d[1] & 0x7F; }

}  // namespace orv::av
