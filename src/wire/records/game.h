#pragma once
// Records of the wheel game protocol (UDP port 18001 of the game server).
// Game records have no head beyond the command at 0; fields follow natural
// alignment and unset bytes go out as zero. The game window accepts each
// answer only at its exact length (decodeExact).
#include <cstdint>
#include <string>

#include "wire/record.h"

namespace orv::wire {

// 30101 log in to the game server (client to server, 28 bytes).
struct TRotoraLogin {
  static constexpr std::int32_t kCmd = 30101;
  static constexpr std::size_t kSize = 28;
  static constexpr Length kLength = Length::Exact;
  std::int32_t userId = 0;
  std::string password;  // cut to 16 GBK bytes
  template <class IO>
  void io(IO& f) {
    f.i32(4, userId);
    f.shortText(8, 16, password);
  }
};

// Requests that carry the user id and the session key (12 bytes):
// 30103 log out, 30104 keep-alive, 30111 spin the wheel.
template <std::int32_t Cmd>
struct TRotoraSessionRequest {
  static constexpr std::int32_t kCmd = Cmd;
  static constexpr std::size_t kSize = 12;
  static constexpr Length kLength = Length::Exact;
  std::int32_t userId = 0;
  std::int32_t sessionKey = 0;
  template <class IO>
  void io(IO& f) {
    f.i32(4, userId);
    f.i32(8, sessionKey);
  }
};
using TRotoraLogout = TRotoraSessionRequest<30103>;     // 30103 log out
using TRotoraKeepAlive = TRotoraSessionRequest<30104>;  // 30104 keep-alive
using TRotoraSpin = TRotoraSessionRequest<30111>;       // 30111 spin the wheel

// 30102 login answer (server to client, exactly 28 bytes).
struct TRotoraLoginAnswer {
  static constexpr std::int32_t kCmd = 30102;
  static constexpr std::size_t kSize = 28;
  static constexpr Length kLength = Length::Exact;
  std::int32_t userId = 0;  // the logged-in user, compared with the win notices
  std::int32_t sessionKey = 0;
  std::int32_t gold = 0;
  std::int32_t spinPrice = 0;    // gold per spin
  std::int32_t onlineUsers = 0;  // users on line in the game
  std::uint8_t result = 0;       // 0 success
  template <class IO>
  void io(IO& f) {
    f.i32(4, userId);
    f.i32(8, sessionKey);
    f.i32(12, gold);
    f.i32(16, spinPrice);
    f.i32(20, onlineUsers);
    f.u8(24, result);
  }
};

// 30112 spin result (server to client, exactly 24 bytes): the server decides
// the sector; the client only animates the wheel to it.
struct TRotoraSpinResult {
  static constexpr std::int32_t kCmd = 30112;
  static constexpr std::size_t kSize = 24;
  static constexpr Length kLength = Length::Exact;
  std::int32_t targetSector = 0;  // 1 … 8
  std::int32_t prize = 0;         // gold won
  std::int32_t gold = 0;          // the user's gold after the spin
  std::uint8_t result = 0;        // 0 success
  template <class IO>
  void io(IO& f) {
    f.i32(8, targetSector);
    f.i32(12, prize);
    f.i32(16, gold);
    f.u8(20, result);
  }
};

// 30113 somebody won (server to client, broadcast, exactly 32 bytes).
struct TRotoraWinNotice {
  static constexpr std::int32_t kCmd = 30113;
  static constexpr std::size_t kSize = 32;
  static constexpr Length kLength = Length::Exact;
  std::int32_t winnerId = 0;
  std::string winnerName;   // at most 19 GBK bytes, ending before the amount
  std::int32_t amount = 0;  // gold won
  template <class IO>
  void io(IO& f) {
    f.i32(4, winnerId);
    f.shortText(8, 19, winnerName);
    f.i32(28, amount);
  }
};

}  // namespace orv::wire
