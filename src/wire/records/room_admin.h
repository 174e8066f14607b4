#pragma once
// Room administration: management actions and their notices, the room
// settings, the room's lists and its announcements.
#include <cstdint>

#include "wire/record.h"
#include "wire/records/common.h"
#include "wire/records/header.h"
#include "wire/records/room_blocks.h"
#include "wire/records/room_session.h"

namespace orv::wire {

// Kind of a management action and of its notice. The client sends Kick,
// the temporary manager pair, the mic pair and the two bans.
enum class ManageKind : std::uint8_t {
  Kick = 0,
  AppointTempManager = 1,
  DismissTempManager = 2,
  InviteToMic = 4,
  CancelProgram = 5,  // take the user off the mic
  RestrictionLifted = 6,
  AccountBanned = 7,
  AccountBanLifted = 8,
  IpBanned = 9,
  IpBanLifted = 10,
};

// 1051 management action, sent and noticed with the same layout (exactly 33
// bytes). The acting user stands at 13 and his session key at 17, not in
// the usual sender block; the server clears the key before passing it on.
struct ManageUser {
  static constexpr std::int32_t kCmd = 1051;
  static constexpr std::size_t kSize = 33;
  static constexpr Length kLength = Length::Exact;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  ManageKind kind = ManageKind::Kick;
  std::int32_t userId = 0;      // the acting user
  std::int32_t sessionKey = 0;  // not read on receipt
  std::int32_t targetUserId = 0;
  std::uint32_t value = 0;  // the target's address for IpBanned, the freed one for IpBanLifted, else 0
  std::int32_t value2 = 0;  // 0
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.enumU8(12, kind);
    f.i32(13, userId);
    f.i32(17, sessionKey);
    f.i32(21, targetUserId);
    f.u32(25, value);
    f.i32(29, value2);
  }
};

// 4031 store the room settings
struct SaveRoomInfoRequest {
  static constexpr std::int32_t kCmd = 4031;
  static constexpr std::size_t kSize = 788;
  static constexpr Length kLength = Length::Exact;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  SenderBlock sender;
  TRoomInfo room;
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.block(0, sender);
    f.block(20, room);
  }
};

// 4032 room settings answer
struct RoomSettingsAnswer {
  static constexpr std::int32_t kCmd = 4032;
  static constexpr std::size_t kSize = 13;
  static constexpr Length kLength = Length::AtLeast;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  std::uint8_t result = 0;  // 0 success
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.u8(12, result);
  }
};

// 4033 room record update, sent to everybody in the room
struct RoomInfoUpdate {
  static constexpr std::int32_t kCmd = 4033;
  static constexpr std::size_t kSize = 16 + TRoomInfo::kSize;
  static constexpr Length kLength = Length::AtLeast;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  TRoomInfo room;
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.block(16, room);
  }
};

// 4051 ask for the room's announcements
using RoomAnnouncementsRequest = RoomSenderOnlyRequest<4051>;

// 4052 the room's announcements (exactly 880 bytes)
struct RoomAnnouncementsAnswer {
  static constexpr std::int32_t kCmd = 4052;
  static constexpr std::size_t kSize = 12 + TRoomAnnouncements::kSize;
  static constexpr Length kLength = Length::Exact;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  TRoomAnnouncements announcements;
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.block(12, announcements);
  }
};

// 4053 store the room's announcements
struct SaveRoomAnnouncementsRequest {
  static constexpr std::int32_t kCmd = 4053;
  static constexpr std::size_t kSize = 20 + TRoomAnnouncements::kSize;
  static constexpr Length kLength = Length::Exact;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  SenderBlock sender;
  TRoomAnnouncements announcements;
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.block(0, sender);
    f.block(20, announcements);
  }
};

// 4063 ask for the room's lists (managers, blacklist, ticket-free users)
using RoomListsRequest = RoomSenderOnlyRequest<4063>;

// 4064 the room's lists (exactly 616 bytes)
struct RoomListsAnswer {
  static constexpr std::int32_t kCmd = 4064;
  static constexpr std::size_t kSize = 12 + TRoomLists::kSize;
  static constexpr Length kLength = Length::Exact;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  TRoomLists lists;
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.block(12, lists);
  }
};

// 4065 store the room's lists
struct SaveRoomListsRequest {
  static constexpr std::int32_t kCmd = 4065;
  static constexpr std::size_t kSize = 20 + TRoomLists::kSize;
  static constexpr Length kLength = Length::Exact;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  SenderBlock sender;
  TRoomLists lists;
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.block(0, sender);
    f.block(20, lists);
  }
};

}  // namespace orv::wire
