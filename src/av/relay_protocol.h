#pragma once
// The small control messages between the engine and the media relay. One UDP
// port carries a microphone's audio, its video and these messages; they are
// told apart by the first byte and, for RTP, by the payload type:
//
//   first byte 0x80 … 0xBF  RTP version 2: payload type 96 = VP8 video,
//                           97 = Opus audio (forwarded by the relay as they are)
//   first byte 'O'          a control message of exactly 14 bytes:
//     offset 0  4 bytes  magic "OVMR"
//     offset 4  uint8    kind (RelayMessage::Kind)
//     offset 5  int32    user ID, little-endian
//     offset 9  uint8    proof kind (MediaProof::Kind)
//     offset 10 int32    proof value, little-endian
//
// Hello and subscribe carry the proof that the sender acts for the user: his
// room session (the session key the room service knows, bound to his address)
// or, for one-to-one video, his IM call. The relay's own messages carry none.
// A publisher sends kHello from the socket its RTP leaves from, before its
// first RTP packet and then every second; a receiver sends kSubscribe from
// the socket it receives on, at once and then every second, and kBye when it
// stops. The relay sends kSource to its subscribers (on subscribing and then
// every second while a stream is forwarded) naming the user whose stream it is.
// See docs/media_relay.md.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace orv::av {

// What a media client shows the relay to act for a user.
struct MediaProof {
  enum class Kind : std::uint8_t { kNone = 0, kRoomSession = 1, kImCall = 2 };
  Kind kind = Kind::kNone;
  std::int32_t value = 0;  // the room session's key, or the IM call's id
  bool operator==(const MediaProof&) const = default;
};

struct RelayMessage {
  enum class Kind : std::uint8_t { kHello = 1, kSubscribe = 2, kBye = 3, kSource = 4 };
  static constexpr std::size_t kLength = 14;
  static constexpr std::uint8_t kVideoPayloadType = 96;
  static constexpr std::uint8_t kAudioPayloadType = 97;
  // How often publishers and receivers repeat their message.
  static constexpr int kKeepAliveMs = 1000;

  Kind kind = Kind::kHello;
  std::int32_t userId = 0;
  MediaProof proof;

  std::array<std::uint8_t, kLength> encode() const;
  // The message of a datagram; none for RTP, a wrong length, magic, kind or proof kind.
  static std::optional<RelayMessage> decode(std::span<const std::uint8_t> datagram);
};

// Whether a datagram is an RTP version 2 packet with its fixed 12-byte header.
bool IsRtp(std::span<const std::uint8_t> datagram);
// The payload type of an RTP packet (IsRtp must hold).
std::uint8_t RtpPayloadType(std::span<const std::uint8_t> datagram);

}  // namespace orv::av
