/*
 * Packs and checks the 12-byte datagram header described in envelope.h. WriteEnvelope fills the
 * fixed fields, with the nonce and sequence stored little-endian. ReadEnvelope checks size, magic
 * and version, then the per-kind length, and returns nothing rather than a partial envelope.
 */
#include "transport/envelope.h"

namespace orv::transport {
namespace {

constexpr std::uint8_t kMagic0 = 0x4F;  // 'O'
constexpr std::uint8_t kMagic1 = 0x56;  // 'V'

// The least significant byte goes first, so 0x01020304 is written as 04 03 02 01 whatever the
// host's byte order.
void PutU32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

std::uint32_t GetU32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

}  // namespace

void WriteEnvelope(std::uint8_t* out, const Envelope& envelope) {
  out[0] = kMagic0;
  out[1] = kMagic1;
  out[2] = static_cast<std::uint8_t>(envelope.kind);
  out[3] = kEnvelopeVersion;
  PutU32(out + 4, envelope.nonce);
  PutU32(out + 8, envelope.sequence);
}

std::optional<Envelope> ReadEnvelope(ByteSpan datagram) {
  if (datagram.size() < kEnvelopeSize || datagram.size() > kMaxDatagramSize) return std::nullopt;
  const std::uint8_t* p = datagram.data();
  if (p[0] != kMagic0 || p[1] != kMagic1 || p[3] != kEnvelopeVersion) return std::nullopt;
  Envelope e;
  switch (p[2]) {
    case 1:
    case 2:
      if (datagram.size() == kEnvelopeSize) return std::nullopt;
      break;
    case 3:
      if (datagram.size() != kEnvelopeSize) return std::nullopt;
      break;
    default: return std::nullopt;
  }
  e.kind = static_cast<DatagramKind>(p[2]);
  e.nonce = GetU32(p + 4);
  e.sequence = GetU32(p + 8);
  // A zero nonce drops a datagram of any kind, acknowledgements included.
  if (e.nonce == 0) return std::nullopt;
  return e;
}

}  // namespace orv::transport
