#pragma once
// The 12-byte envelope every hall, room, IM and game datagram travels in:
//   0  2  magic "OV" (0x4F 0x56)
//   2  1  kind: 1 record, 2 record wanting an acknowledgement, 3 acknowledgement
//   3  1  version 0
//   4  4  sender nonce (little-endian, never 0)
//   8  4  sequence number (little-endian): 0 for kind 1, from 1 per destination
//         for kind 2, echoed by kind 3
//  12     the record (kinds 1 and 2); nothing for kind 3
#include <cstddef>
#include <cstdint>
#include <optional>

#include "transport/transport_types.h"

namespace orv::transport {

enum class DatagramKind : std::uint8_t { Record = 1, Reliable = 2, Ack = 3 };

inline constexpr std::size_t kEnvelopeSize = 12;
inline constexpr std::uint8_t kEnvelopeVersion = 0;
// The largest UDP payload over IPv4, and so the largest record.
inline constexpr std::size_t kMaxDatagramSize = 65507;
inline constexpr std::size_t kMaxRecordSize = kMaxDatagramSize - kEnvelopeSize;

struct Envelope {
  DatagramKind kind = DatagramKind::Record;
  std::uint32_t nonce = 0;
  std::uint32_t sequence = 0;
};

// Writes the envelope into the first kEnvelopeSize bytes of `out`.
void WriteEnvelope(std::uint8_t* out, const Envelope& envelope);

// The envelope of a received datagram, or nothing for a datagram to drop:
// shorter than the envelope, another magic, version or kind, a zero nonce, a
// record kind without a record, or an acknowledgement with trailing bytes.
std::optional<Envelope> ReadEnvelope(ByteSpan datagram);

}  // namespace orv::transport
