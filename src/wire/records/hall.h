#pragma once
// Records of the hall service: the requests the hall network manager sends
// and the answers the login and hall windows handle.
//
// Requests keep ServerId (4) and RoomId (8) as fields: the shared hall send
// routine overwrites both just before a record leaves, while the "direct"
// requests (probe, login, room lookup and entry, logout, gold exchange, gift,
// broadcast microphone) leave with what their builder put there. Where a
// request leaves those bytes unset it has no field for them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "wire/record.h"
#include "wire/records/common.h"

namespace orv::wire {

// ---------------------------------------------------------------------------
// Requests (client to server)

// 901 server probe, sent to port 6201 of every configured server; nothing
// after Cmd is set.
struct ServerProbeRequest {
  static constexpr std::int32_t kCmd = 901;
  static constexpr std::size_t kSize = 12;
  static constexpr Length kLength = Length::Exact;
  template <class IO>
  void io(IO&) {}
};

// 903 hall login; user ID 0 logs in as a guest. RoomId (8..11) is not set.
struct HallLoginRequest {
  static constexpr std::int32_t kCmd = 903;
  static constexpr std::size_t kSize = 52;
  static constexpr Length kLength = Length::Exact;
  std::int32_t serverId = 0;
  std::int32_t userId = 0;
  std::string password;  // at most 32 GBK bytes
  std::uint8_t hasVideoDevice = 0;
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(12, userId);
    f.shortText(16, 32, password);
    f.u8(49, hasVideoDevice);
  }
};

// 905 room entry, step 1: where is the room? RoomId is the current room.
struct RoomLookupRequest {
  static constexpr std::int32_t kCmd = 905;
  static constexpr std::size_t kSize = 24;
  static constexpr Length kLength = Length::Exact;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  std::int32_t userId = 0;
  std::int32_t sessionKey = 0;
  std::int32_t requestedRoomId = 0;
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.i32(12, userId);
    f.i32(16, sessionKey);
    f.i32(20, requestedRoomId);
  }
};

// 911 room entry, step 2. Unlike the other requests, RoomId (8) carries the
// requested room, not the current one.
struct RoomEntryRequest {
  static constexpr std::int32_t kCmd = 911;
  static constexpr std::size_t kSize = 56;
  static constexpr Length kLength = Length::Exact;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;  // the requested room
  std::int32_t userId = 0;
  std::int32_t sessionKey = 0;
  std::string roomPassword;         // at most 32 GBK bytes
  std::uint8_t ticketAccepted = 0;  // 1 = the user accepted the ticket fee
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.i32(12, userId);
    f.i32(16, sessionKey);
    f.shortText(20, 32, roomPassword);
    f.u8(53, ticketAccepted);
  }
};

// 916 hall logout, sent to every configured server. RoomId is not set.
struct HallLogoutRequest {
  static constexpr std::int32_t kCmd = 916;
  static constexpr std::size_t kSize = 20;
  static constexpr Length kLength = Length::Exact;
  std::int32_t serverId = 0;
  std::int32_t userId = 0;
  std::int32_t sessionKey = 0;
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(12, userId);
    f.i32(16, sessionKey);
  }
};

// 921 register a new account; no sender block.
struct RegisterRequest {
  static constexpr std::int32_t kCmd = 921;
  static constexpr std::size_t kSize = 97;
  static constexpr Length kLength = Length::Exact;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  std::string nickName;  // at most 16 GBK bytes
  std::string password;  // at most 16
  std::string email;     // at most 50
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.shortText(12, 16, nickName);
    f.shortText(29, 16, password);
    f.shortText(46, 50, email);
  }
};

// 923 change personal information: the edited user block.
struct SaveUserInfoRequest {
  static constexpr std::int32_t kCmd = 923;
  static constexpr std::size_t kSize = 64;
  static constexpr Length kLength = Length::Exact;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  std::int32_t userId = 0;
  std::int32_t sessionKey = 0;
  TChatUserInfo user;
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.i32(12, userId);
    f.i32(16, sessionKey);
    f.block(20, user);
  }
};

// 931 change password.
struct ChangePasswordRequest {
  static constexpr std::int32_t kCmd = 931;
  static constexpr std::size_t kSize = 86;
  static constexpr Length kLength = Length::Exact;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  std::int32_t userId = 0;
  std::int32_t sessionKey = 0;
  std::string oldPassword;  // at most 32 GBK bytes
  std::string newPassword;  // at most 32
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.i32(12, userId);
    f.i32(16, sessionKey);
    f.shortText(20, 32, oldPassword);
    f.shortText(53, 32, newPassword);
  }
};

// 941 exchange points for gold coins.
struct ScoreExchangeRequest {
  static constexpr std::int32_t kCmd = 941;
  static constexpr std::size_t kSize = 24;
  static constexpr Length kLength = Length::Exact;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  std::int32_t userId = 0;
  std::int32_t sessionKey = 0;
  std::int32_t amount = 0;  // points to exchange
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.i32(12, userId);
    f.i32(16, sessionKey);
    f.i32(20, amount);
  }
};

// 951 loudspeaker message to all rooms (the server's 951 to the rooms is a
// record of its own).
struct LoudspeakerRequest {
  static constexpr std::int32_t kCmd = 951;
  static constexpr std::size_t kSize = 445;
  static constexpr Length kLength = Length::Exact;
  static constexpr std::size_t kMessageBytes = 400;  // zero-terminated: at most 399 characters
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  std::int32_t userId = 0;
  std::int32_t sessionKey = 0;
  std::string nickName;  // at most 16 GBK bytes
  double sendTime = 0;   // local date and time of sending, day count since 1899-12-30
  std::string message;
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.i32(12, userId);
    f.i32(16, sessionKey);
    f.shortText(20, 16, nickName);
    f.f64(37, sendTime);
    f.zText(45, kMessageBytes, message);
  }
};

// 953 apply to exchange gold coins for cash.
struct GoldExchangeRequest {
  static constexpr std::int32_t kCmd = 953;
  static constexpr std::size_t kSize = 24;
  static constexpr Length kLength = Length::Exact;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  std::int32_t userId = 0;
  std::int32_t sessionKey = 0;
  std::int32_t amount = 0;  // gold coins to exchange
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.i32(12, userId);
    f.i32(16, sessionKey);
    f.i32(20, amount);
  }
};

// A request that carries nothing but the header and the sender block.
template <std::int32_t Cmd>
struct SenderOnlyRequest {
  static constexpr std::int32_t kCmd = Cmd;
  static constexpr std::size_t kSize = 20;
  static constexpr Length kLength = Length::Exact;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  std::int32_t userId = 0;
  std::int32_t sessionKey = 0;
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.i32(12, userId);
    f.i32(16, sessionKey);
  }
};

// 1031 ask for the management right table.
using MngRightTableRequest = SenderOnlyRequest<1031>;
// 1033 ask for the room right table.
using RoomRightTableRequest = SenderOnlyRequest<1033>;
// 5001 ask for the gift list.
using GiftListRequest = SenderOnlyRequest<5001>;
// 6003 give up the site-wide broadcast microphone.
using BroadcastMicReleaseRequest = SenderOnlyRequest<6003>;

// 5003 give a gift (sent to the server's auxiliary port).
struct GiveGiftRequest {
  static constexpr std::int32_t kCmd = 5003;
  static constexpr std::size_t kSize = 32;
  static constexpr Length kLength = Length::Exact;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  std::int32_t userId = 0;
  std::int32_t sessionKey = 0;
  std::int32_t targetUserId = 0;
  std::int32_t giftId = 0;
  std::int32_t count = 0;
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.i32(12, userId);
    f.i32(16, sessionKey);
    f.i32(20, targetUserId);
    f.i32(24, giftId);
    f.i32(28, count);
  }
};

// 5010 throw dice. Its sender block sits four bytes later than usual:
// 12..15 are not set, UserId is at 16 and SessionKey at 20.
struct ThrowDiceRequest {
  static constexpr std::int32_t kCmd = 5010;
  static constexpr std::size_t kSize = 32;
  static constexpr Length kLength = Length::Exact;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  std::int32_t userId = 0;
  std::int32_t sessionKey = 0;
  std::int32_t diceValue = 0;  // 1 … 217
  std::int32_t diceDelay = 0;
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.i32(16, userId);
    f.i32(20, sessionKey);
    f.i32(24, diceValue);
    f.i32(28, diceDelay);
  }
};

// 6001 ask for the site-wide broadcast microphone.
struct BroadcastMicRequest {
  static constexpr std::int32_t kCmd = 6001;
  static constexpr std::size_t kSize = 41;
  static constexpr Length kLength = Length::Exact;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  std::int32_t userId = 0;
  std::int32_t sessionKey = 0;
  std::string nickName;            // the current user's, at most 16 GBK bytes
  std::int32_t currentRoomId = 0;  // the current room once more, after the nick name
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.i32(12, userId);
    f.i32(16, sessionKey);
    f.shortText(20, 16, nickName);
    f.i32(37, currentRoomId);
  }
};

// ---------------------------------------------------------------------------
// Answers (server to client)

// 902 probe answer; its sender address tells which configured server answered.
struct ProbeAnswer {
  static constexpr std::int32_t kCmd = 902;
  static constexpr std::size_t kSize = 20;
  static constexpr Length kLength = Length::AtLeast;
  std::int32_t serverId = 0;
  std::uint16_t hallPort = 0;
  std::uint16_t auxPort = 0;
  template <class IO>
  void io(IO& f) {
    f.i32(12, serverId);
    f.u16(16, hallPort);
    f.u16(18, auxPort);
  }
};

// 904 login answer; the bytes 72..75 are not read.
struct LoginAnswer {
  static constexpr std::int32_t kCmd = 904;
  static constexpr std::size_t kSize = 76;
  static constexpr Length kLength = Length::Exact;
  std::int32_t result = 0;  // LoginResult; other values have no text
  std::int32_t sessionKey = 0;
  TChatUserInfo user;
  std::int32_t loudspeakerPrice = 0;
  std::int32_t dicePrice = 0;
  template <class IO>
  void io(IO& f) {
    f.i32(12, result);
    f.i32(16, sessionKey);
    f.block(20, user);
    f.i32(64, loudspeakerPrice);
    f.i32(68, dicePrice);
  }
};

// 906 room lookup answer (room entry, step 1). The room server's address is
// the room record's serverAddress.
struct RoomLookupAnswer {
  static constexpr std::int32_t kCmd = 906;
  static constexpr std::size_t kSize = 781;
  static constexpr Length kLength = Length::Exact;
  std::uint8_t result = 0;  // 0 = the room exists
  TRoomInfo room;
  template <class IO>
  void io(IO& f) {
    f.u8(12, result);
    f.block(13, room);
  }
};

// Result of the room entry answer.
enum class RoomEntryResult : std::uint8_t {
  Admitted = 0,
  NotOpen = 1,
  RoomClosed = 2,
  RoomFull = 3,
  PasswordRequired = 4,
  NoGuests = 5,
  Blacklisted = 6,
  AccountLocked = 7,
  CannotPayTicket = 8,
};

// 912 room entry answer (room entry, step 2).
struct RoomEntryAnswer {
  static constexpr std::int32_t kCmd = 912;
  static constexpr std::size_t kSize = 781;
  static constexpr Length kLength = Length::Exact;
  std::uint8_t result = 0;  // RoomEntryResult
  TRoomInfo room;
  template <class IO>
  void io(IO& f) {
    f.u8(12, result);
    f.block(13, room);
  }
};

// 913 the room asks for a ticket fee before entry (12..15 are not read).
struct RoomTicketAnswer {
  static constexpr std::int32_t kCmd = 913;
  static constexpr std::size_t kSize = 24;
  static constexpr Length kLength = Length::Exact;
  std::int32_t roomId = 0;
  std::int32_t ticketFee = 0;  // gold coins
  template <class IO>
  void io(IO& f) {
    f.i32(16, roomId);
    f.i32(20, ticketFee);
  }
};

// 922 registration answer.
struct RegisterAnswer {
  static constexpr std::int32_t kCmd = 922;
  static constexpr std::size_t kSize = 16;
  static constexpr Length kLength = Length::AtLeast;
  std::int32_t newUserId = 0;  // 0 = registration failed
  template <class IO>
  void io(IO& f) {
    f.i32(12, newUserId);
  }
};

// 924 personal information answer (handled by the hall and the room window).
struct UserInfoAnswer {
  static constexpr std::int32_t kCmd = 924;
  static constexpr std::size_t kSize = 57;
  static constexpr Length kLength = Length::Exact;
  TChatUserInfo user;
  std::uint8_t result = 0;  // 0 = saved
  template <class IO>
  void io(IO& f) {
    f.block(12, user);
    f.u8(56, result);
  }
};

// 932 password change answer.
struct ChangePasswordAnswer {
  static constexpr std::int32_t kCmd = 932;
  static constexpr std::size_t kSize = 13;
  static constexpr Length kLength = Length::Exact;
  std::uint8_t result = 0;  // 0 = changed
  template <class IO>
  void io(IO& f) {
    f.u8(12, result);
  }
};

// One entry of the room right table: may a user type perform an operation?
struct RoomRightEntry {
  std::uint8_t userType = 0;
  std::uint8_t operation = 0;
  std::uint8_t allowed = 0;  // 1 = yes
  template <class IO>
  void io(IO& f) {
    f.u8(0, userType);
    f.u8(1, operation);
    f.u8(2, allowed);
  }
  bool operator==(const RoomRightEntry&) const = default;
};

// One entry of the management right table: may the acting user type perform
// an operation on a user of the target type?
struct MngRightEntry {
  std::uint8_t actingUserType = 0;
  std::uint8_t operation = 0;
  std::uint8_t targetUserType = 0;
  std::uint8_t allowed = 0;  // 1 = yes
  template <class IO>
  void io(IO& f) {
    f.u8(0, actingUserType);
    f.u8(1, operation);
    f.u8(2, targetUserType);
    f.u8(3, allowed);
  }
  bool operator==(const MngRightEntry&) const = default;
};

// The list answers: the number of entries (int32) at 12, the entries from 16.
// A reader keeps only the entries the datagram holds, and at most as many as
// the client's table has room for; a writer sends the same at most and the
// count of what it writes. `exact` of decode() tells whether the datagram
// held exactly the entries kept.

// 1032 management right table.
struct MngRightTableAnswer {
  static constexpr std::int32_t kCmd = 1032;
  static constexpr std::size_t kSize = 16;
  static constexpr Length kLength = Length::Variable;
  static constexpr std::size_t kEntrySize = 4;
  static constexpr std::size_t kMaxEntries = 4000;
  std::vector<MngRightEntry> entries;
  void write(Writer& w) const;
  void read(Reader& r);
  std::size_t wireSize() const;
};

// 1034 room right table.
struct RoomRightTableAnswer {
  static constexpr std::int32_t kCmd = 1034;
  static constexpr std::size_t kSize = 16;
  static constexpr Length kLength = Length::Variable;
  static constexpr std::size_t kEntrySize = 3;
  static constexpr std::size_t kMaxEntries = 999;
  std::vector<RoomRightEntry> entries;
  void write(Writer& w) const;
  void read(Reader& r);
  std::size_t wireSize() const;
};

// 5002 gift list; entry i goes to position i + 1 of the gift table.
struct GiftListAnswer {
  static constexpr std::int32_t kCmd = 5002;
  static constexpr std::size_t kSize = 16;
  static constexpr Length kLength = Length::Variable;
  static constexpr std::size_t kEntrySize = TGiftInfo::kSize;
  static constexpr std::size_t kMaxEntries = 50;
  std::vector<TGiftInfo> gifts;
  void write(Writer& w) const;
  void read(Reader& r);
  std::size_t wireSize() const;
};

}  // namespace orv::wire
