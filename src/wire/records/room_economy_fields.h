#pragma once
// Pieces shared by the chat, gift, loudspeaker, dice and exchange records:
// their result codes, one-byte enum fields and the text ceilings.
#include <cstddef>
#include <cstdint>

#include "wire/record.h"

namespace orv::wire {

// The result byte of answers that charge the balance (loudspeaker, gift,
// dice): 0 = done; the server sends 1 when the balance is too low, and any
// other nonzero value means the same.
enum class BalanceResult : std::uint8_t { Done = 0, BalanceTooLow = 1 };

// The result byte of the two exchange answers: 0 = done, anything else refused.
enum class ExchangeResult : std::uint8_t { Done = 0, Refused = 1 };

// What a chat record carries (byte 25).
enum class ChatKind : std::uint8_t {
  Message = 0,      // chat message; the only kind a client sends
  RoomNotice = 1,   // notice of the room, shown in the private pane
  WhisperCopy = 3,  // copy of a whisper for the users who watch whispers
};

// Relayed texts are bounded by the datagram that carries them; a record never
// holds more text than a datagram can.
inline constexpr std::size_t kMaxRelayedTextBytes = 65535;

namespace detail {

// One-byte enum fields of io() records.
template <class E>
void u8Enum(Encoder& f, std::size_t off, const E& e) {
  f.u8(off, static_cast<std::uint8_t>(e));
}
template <class E>
void u8Enum(Decoder& f, std::size_t off, E& e) {
  std::uint8_t v = 0;
  f.u8(off, v);
  e = static_cast<E>(v);
}

// Refuses the datagram being read: a read past its end clears the reader's ok().
inline void refuse(Reader& r) { r.raw(r.size(), 1); }

}  // namespace detail
}  // namespace orv::wire
