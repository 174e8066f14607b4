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

}  // namespace orv::wire
