#pragma once
// Which actions of the user pop-up menu `pop_User` are enabled for the
// selected user, from the room and management right tables.
#include "foundation/chat_user.h"
#include "room/right_tables.h"

namespace orv::room {

struct UserMenuState {
  bool addMic = false;        // A_Mng_AddMic
  bool cancelMic = false;     // A_Mng_CancelMic
  bool drop = false;          // A_Mng_Drop
  bool dropWithIp = false;    // A_Mng_DropWithIP
  bool dropWithNo = false;    // A_Mng_DropWithNo
  bool setTempMng = false;    // A_Mng_SetTempMng
  bool unsetTempMng = false;  // A_Mng_unSetTempMng
  bool connect = false;       // A_Conn
  bool viewIp = false;        // A_View_IP
  bool viewMoney = false;     // A_View_Money
  bool addFriend = false;     // A_AddFriend
  bool selByChat = false;     // A_SelByChat
  bool selByGive = false;     // A_SelByGive
  bool operator==(const UserMenuState&) const = default;
};

// `target` is the selected user, `current` the logged-in user (his room
// part carries the manager flag).
UserMenuState ComputeUserMenu(const foundation::TBChatUser& target, const foundation::TBChatUser& current,
                              const TRoomCmd& roomRights, const TMngCmd& mngRights);

}  // namespace orv::room
