#pragma once
// Entering, staying in and leaving a room: the room login and its answer, the
// presence signal, hiding oneself, the gift-log request, and the notices the
// room window recognises without reading fields (maintenance, 5007).
#include <array>
#include <cstdint>

#include "wire/record.h"
#include "wire/records/common.h"
#include "wire/records/header.h"
#include "wire/records/room_blocks.h"

namespace orv::wire {

// A request that carries nothing but the header and the sender block (20 bytes).
template <std::int32_t Cmd>
struct RoomSenderOnlyRequest {
  static constexpr std::int32_t kCmd = Cmd;
  static constexpr std::size_t kSize = 20;
  static constexpr Length kLength = Length::Exact;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  SenderBlock sender;
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.block(0, sender);
  }
};

// 1001 room login: enter the room on the room server
using RoomLoginRequest = RoomSenderOnlyRequest<1001>;
// 1003 room leave
using RoomLeaveRequest = RoomSenderOnlyRequest<1003>;
// 1004 room presence signal, every 10 s while in the room
using RoomPresence = RoomSenderOnlyRequest<1004>;

// A notice of the room server whose fields the room does not read.
template <std::int32_t Cmd>
struct RoomHeaderOnlyNotice {
  static constexpr std::int32_t kCmd = Cmd;
  static constexpr std::size_t kSize = 12;
  static constexpr Length kLength = Length::AtLeast;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
  }
};

// 917 server maintenance: the room becomes unusable
using ServerMaintenanceNotice = RoomHeaderOnlyNotice<917>;
// 5007 recognised by the room and ignored
using IgnoredRoomNotice5007 = RoomHeaderOnlyNotice<5007>;

// 1002 room login answer (exactly 1360 bytes)
struct RoomLoginAnswer {
  static constexpr std::int32_t kCmd = 1002;
  static constexpr std::size_t kSize = 1360;
  static constexpr Length kLength = Length::Exact;
  static constexpr std::size_t kPublicMics = 3;
  static constexpr std::size_t kPrivateMics = 50;
  static constexpr std::size_t kUserTypes = 41;

  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  TChatUserInfo user;  // the current user, as the room sees him
  TRoomInfo room;
  std::array<TMicAddr, kPublicMics> publicMics{};
  std::array<TMicAddr, kPrivateMics> privateMics{};      // entry 0 also serves the broadcast sender
  std::array<std::uint8_t, kUserTypes> userTypeOrder{};  // list order per user type, smaller first
  std::uint16_t broadcastPort = 0;                       // 0: no site-wide broadcast
  LoginResult result = LoginResult::Ok;

  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.block(59, user);
    f.block(124, room);
    f.blocks(892, TMicAddr::kSize, publicMics);
    f.blocks(916, TMicAddr::kSize, privateMics);
    f.bytes(1316, userTypeOrder);
    f.u16(1357, broadcastPort);
    f.enumU8(1359, result);
  }
};

// 1048 hide or show oneself in the room
struct SetHiddenRequest {
  static constexpr std::int32_t kCmd = 1048;
  static constexpr std::size_t kSize = 21;
  static constexpr Length kLength = Length::Exact;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  SenderBlock sender;
  std::uint8_t hidden = 0;  // 1 hide, 0 show
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.block(0, sender);
    f.u8(20, hidden);
  }
};

// 5006 gift log request: the gifts given or received
struct GiftLogRequest {
  static constexpr std::int32_t kCmd = 5006;
  static constexpr std::size_t kSize = 21;
  static constexpr Length kLength = Length::Exact;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  SenderBlock sender;
  std::uint8_t kind = 0;  // given or received, as the gift log asks
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.block(0, sender);
    f.u8(20, kind);
  }
};

}  // namespace orv::wire
