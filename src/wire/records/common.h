#pragma once
// Blocks that several hall and room records carry verbatim: the user block,
// the room record, a microphone's media address and a gift of the gift list.
#include <array>
#include <cstdint>
#include <string>

#include "wire/record.h"

namespace orv::wire {

// The result codes of the hall login answer (904, an int32 there) and of the
// room login answer (1002, a byte there): one table for both.
enum class LoginResult : std::uint8_t {
  Ok = 0,
  WrongIdOrPassword = 1,
  RoomClosed = 2,
  RoomFull = 3,
  ServerFull = 4,
  UserTypeNotAllowed = 5,
  WrongRoomPassword = 6,
  KickedRecently = 7,  // kicked by a manager: no login for 10 minutes
  Blacklisted = 8,
  NotEnoughCoins = 9,
  ClientTooOld = 10,
  IpBanned = 11,
  AccountBanned = 12,
  UnknownError = 13,
};

// TChatUserInfo: the 44-byte user block of the login answer, the personal
// information answer and the room's user list.
struct TChatUserInfo {
  static constexpr std::int32_t kCmd = 0;
  static constexpr std::size_t kSize = 44;
  static constexpr Length kLength = Length::Exact;
  std::uint32_t userId = 0;
  std::string nickName;  // at most 16 GBK bytes
  std::uint16_t faceIndex = 0;
  std::uint8_t userType = 0;  // 0 … 40
  std::int32_t gold = 0;
  std::uint32_t score = 0;
  std::uint32_t lastLoginIp = 0;  // network order, as received
  double lastLoginTime = 0;       // day count since 1899-12-30
  template <class IO>
  void io(IO& f) {
    f.u32(0, userId);
    f.shortText(4, 16, nickName);
    f.u16(21, faceIndex);
    f.u8(23, userType);
    f.i32(24, gold);
    f.u32(28, score);
    f.u32(32, lastLoginIp);
    f.f64(36, lastLoginTime);
  }
};

// TMicAddr: the media server address of one microphone (8 bytes).
struct TMicAddr {
  static constexpr std::int32_t kCmd = 0;
  static constexpr std::size_t kSize = 8;
  static constexpr Length kLength = Length::Exact;
  std::uint32_t ip = 0;  // network order, as received
  std::uint16_t port = 0;
  template <class IO>
  void io(IO& f) {
    f.u32(0, ip);
    f.u16(4, port);
  }
};

// TRoomInfo: the 768-byte room record. Bytes the client does not interpret
// are kept as received so that the room settings go back unchanged.
struct TRoomInfo {
  static constexpr std::int32_t kCmd = 0;
  static constexpr std::size_t kSize = 768;
  static constexpr Length kLength = Length::Exact;
  // The value the client always stores in FixedValue.
  static constexpr std::int16_t kFixedValue = 3000;

  std::int32_t roomId = 0;
  std::array<std::uint8_t, 9> reserved4{};
  std::int32_t ownerId = 0;
  std::string roomName;      // max 30
  std::string roomMessage;   // max 60
  std::string roomPassword;  // max 16
  std::array<std::uint8_t, 8> reserved126{};
  std::uint8_t videoQuality = 0;    // 3 … 8
  std::uint8_t videoFrameRate = 0;  // 6 … 13
  std::uint8_t noPublicChat = 0;
  std::uint8_t noPrivateChat = 0;
  std::uint8_t reserved138 = 0;
  std::uint8_t noPublicMic = 0;
  std::uint8_t roomClosed = 0;
  std::uint8_t vipRoom = 0;
  std::uint8_t noPrivateMic = 0;
  std::array<std::uint8_t, 2> reserved143{};
  std::int16_t fixedValue = 0;
  std::string giftBgUrl;  // max 100 each
  std::string publicBgUrl;
  std::string privateBgUrl;
  std::string loudspeakerBgUrl;
  std::string gift2BgUrl;
  std::string logoUrl;
  std::uint8_t reserved753 = 0;
  std::int32_t ticket = 0;            // 0 = no ticket
  std::int32_t ownerTicketShare = 0;  // percent 0 … 100
  std::uint32_t serverAddress = 0;    // room server's IPv4 address (network order) in the lookup answer
  std::uint16_t roomPort = 0;         // UDP port of the room service

  template <class IO>
  void io(IO& f) {
    f.i32(0, roomId);
    f.bytes(4, reserved4);
    f.i32(13, ownerId);
    f.shortText(17, 30, roomName);
    f.shortText(48, 60, roomMessage);
    f.shortText(109, 16, roomPassword);
    f.bytes(126, reserved126);
    f.u8(134, videoQuality);
    f.u8(135, videoFrameRate);
    f.u8(136, noPublicChat);
    f.u8(137, noPrivateChat);
    f.u8(138, reserved138);
    f.u8(139, noPublicMic);
    f.u8(140, roomClosed);
    f.u8(141, vipRoom);
    f.u8(142, noPrivateMic);
    f.bytes(143, reserved143);
    f.i16(145, fixedValue);
    f.shortText(147, 100, giftBgUrl);
    f.shortText(248, 100, publicBgUrl);
    f.shortText(349, 100, privateBgUrl);
    f.shortText(450, 100, loudspeakerBgUrl);
    f.shortText(551, 100, gift2BgUrl);
    f.shortText(652, 100, logoUrl);
    f.u8(753, reserved753);
    f.i32(754, ticket);
    f.i32(758, ownerTicketShare);
    f.u32(762, serverAddress);
    f.u16(766, roomPort);
  }
};

// TGiftInfo: one gift of the gift list (40 bytes). GiftId 0 marks an empty position.
struct TGiftInfo {
  static constexpr std::int32_t kCmd = 0;
  static constexpr std::size_t kSize = 40;
  static constexpr Length kLength = Length::Exact;
  std::int32_t giftId = 0;
  std::int32_t price = 0;
  std::string giftName;  // max 12
  std::string giftUnit;  // max 2: one Chinese counting word
  std::int32_t receiverScoreGain = 0;
  std::int32_t receiverGoldGain = 0;
  std::int32_t ownerScoreGain = 0;
  std::int32_t ownerGoldGain = 0;
  template <class IO>
  void io(IO& f) {
    f.i32(0, giftId);
    f.i32(4, price);
    f.shortText(8, 12, giftName);
    f.shortText(21, 2, giftUnit);
    f.i32(24, receiverScoreGain);
    f.i32(28, receiverGoldGain);
    f.i32(32, ownerScoreGain);
    f.i32(36, ownerGoldGain);
  }
};

}  // namespace orv::wire
