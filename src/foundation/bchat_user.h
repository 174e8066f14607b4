#pragma once
// TBChatUser: one chat user as the client keeps it (the current user, the
// pseudo-user "大家" and every user of a room's user list).
#include <array>
#include <cstdint>
#include <string>

#include "wire/records/common.h"

namespace orv::foundation {

// The room state block of a user (21 bytes): what the room's user list
// carries after the 44-byte user block. Offsets count from the block's start.
struct TBChatUserRoomState {
  static constexpr std::int32_t kCmd = 0;
  static constexpr std::size_t kSize = 21;
  static constexpr wire::Length kLength = wire::Length::Exact;

  std::array<std::uint8_t, 8> Reserved0{};  // kept as received
  // 0 none, 1 in the mic queue, 2 public mic, 3 private mic open to all,
  // 4 private mic for VIP members, 5 private mic that needs confirmation.
  std::uint8_t MicState = 0;
  std::uint8_t MngFlag = 0;    // 0 no manager, nonzero manager, 2 temporary manager
  std::int16_t MicIndex = 0;   // mic in use (public 0 … 2, private 0 … 49); -1 none
  std::uint8_t Hidden = 0;     // 1: hidden
  std::uint8_t VideoFlag = 0;  // has a camera
  std::uint32_t UserIp = 0;    // IPv4, network value as received
  std::array<std::uint8_t, 3> Reserved18{};

  template <class IO>
  void io(IO& f) {
    f.bytes(0, Reserved0);
    f.u8(8, MicState);
    f.u8(9, MngFlag);
    f.i16(10, MicIndex);
    f.u8(12, Hidden);
    f.u8(13, VideoFlag);
    f.u32(14, UserIp);
    f.bytes(18, Reserved18);
  }
};

struct TBChatUser {
  // Size of the room part that follows the user block: the state block and 3 unused bytes.
  static constexpr std::size_t kRoomPartSize = 24;

  TBChatUser() = default;
  TBChatUser(std::uint32_t userId, std::string nickName);

  // A user the room knows only by id (named in a mic or the mic queue before
  // the user list brought him): the nick is the decimal id.
  static TBChatUser Placeholder(std::uint32_t userId);

  wire::TChatUserInfo Info;      // the 44-byte user block, copied in as one piece
  TBChatUserRoomState RoomPart;  // filled from the room's user list
  std::int32_t VideoKey = 0;     // key a private mic owner granted; client-side only
};

}  // namespace orv::foundation
