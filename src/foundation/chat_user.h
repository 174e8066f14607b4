#pragma once
// TBChatUser: one chat user as the client keeps it (the current user, the
// pseudo-user "大家" and every user of a room's user list).
#include <cstdint>
#include <string>

#include "wire/records/common.h"
#include "wire/records/room_blocks.h"

namespace orv::foundation {

struct TBChatUser {
  TBChatUser() = default;
  TBChatUser(std::uint32_t userId, std::string nickName);

  // A user the room knows only by id (named in a mic or the mic queue before
  // the user list brought him): the nick is the decimal id.
  static TBChatUser Placeholder(std::uint32_t userId);

  wire::TChatUserInfo Info;  // the 44-byte user block, copied in as one piece
  // The room part: the state block the room's user list carries (its last
  // three bytes, which never travel, are not kept).
  wire::TUserRoomState RoomPart;
  std::int32_t VideoKey = 0;  // key a private mic owner granted; client-side only
};

}  // namespace orv::foundation
