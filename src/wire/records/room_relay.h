#pragma once
// The relay of a private record to one user of the room (1041) and the only
// record it carries, the video connection message (13001).
#include <algorithm>
#include <cstdint>
#include <optional>

#include "wire/record.h"
#include "wire/records/header.h"
#include "wire/records/room_blocks.h"

namespace orv::wire {

// 1041 relay a private record to one user: the payload of L bytes at 62
struct RelayToUser {
  static constexpr std::int32_t kCmd = 1041;
  static constexpr std::size_t kSize = 62;  // without the payload
  static constexpr Length kLength = Length::Variable;
  static constexpr std::int32_t kRelayKind = 3;  // the value every relay carries at 56
  // The longest payload whose relay still fits one datagram.
  static constexpr std::size_t kMaxPayload = kMaxRoomRecordSize - kSize;

  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  SenderBlock sender;
  std::int32_t targetUserId = 0;
  std::int32_t relayKind = kRelayKind;
  Bytes payload;

  // Whether the payload can be sent; a longer one is cut to kMaxPayload so
  // that the length field always matches the bytes that follow it.
  bool payloadFits() const { return payload.size() <= kMaxPayload; }
  std::size_t payloadLength() const { return std::min(payload.size(), kMaxPayload); }
  std::size_t wireSize() const { return kSize + payloadLength(); }

  template <Record P>
  void setPayload(const P& rec) {
    payload = encode(rec);
  }
  // The payload as a record of type P, when it is exactly one.
  template <Record P>
  std::optional<P> payloadAs() const {
    return decodeExact<P>(view(payload));
  }

  void write(Writer& w) const {
    Encoder e(w);
    e.i32(4, serverId);
    e.i32(8, roomId);
    e.block(0, sender);
    w.i32(20, targetUserId);
    w.i32(56, relayKind);
    const std::size_t n = payloadLength();
    w.u16(60, static_cast<std::uint16_t>(n));
    w.raw(62, ByteView(payload.data(), n));
  }

  void read(Reader& r) {
    Decoder d(r);
    d.i32(4, serverId);
    d.i32(8, roomId);
    d.block(0, sender);
    targetUserId = r.i32(20);
    relayKind = r.i32(56);
    payload = r.rawCopy(62, r.u16(60));  // a length past the datagram's end refuses it
  }
};

// 13001 video connection message: sent inside 1041 to the owner of a private
// mic, and delivered to him as it stands (exactly 21 bytes)
struct VideoConnMessage {
  static constexpr std::int32_t kCmd = 13001;
  static constexpr std::size_t kSize = 21;
  static constexpr Length kLength = Length::Exact;
  std::int32_t roomId = 0;
  std::int32_t userId = 0;        // who opened or closed the video
  std::int32_t targetUserId = 0;  // the mic owner
  std::uint8_t closed = 0;        // 0 opened, otherwise closed
  template <class IO>
  void io(IO& f) {
    f.i32(8, roomId);
    f.i32(12, userId);
    f.i32(16, targetUserId);
    f.u8(20, closed);
  }
};

}  // namespace orv::wire
