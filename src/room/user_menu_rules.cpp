/*
 * Decides each menu item from the current user's type and manager flag, using the room right table
 * and, for another user, the management right table applied to the pair of user types.
 */
#include "room/user_menu_rules.h"

namespace orv::room {

UserMenuState ComputeUserMenu(const foundation::TBChatUser& target, const foundation::TBChatUser& current,
                              const TRoomCmd& roomRights, const TMngCmd& mngRights) {
  // Any nonzero manager flag counts as admin in both tables.
  const bool admin = current.RoomPart.mngFlag != 0;
  const auto R = [&](std::uint8_t op) { return roomRights.RoomRight(op, current.Info.userType, admin); };
  const auto M = [&](std::uint8_t op) {
    return mngRights.MngRight(current.Info.userType, target.Info.userType, admin, op);
  };
  const auto mic = static_cast<int>(target.RoomPart.micState);
  UserMenuState s;
  s.viewIp = R(kViewIp);
  s.viewMoney = R(kViewGold);
  // On his own entry only the mic items can be enabled, through the own public mic right; every
  // other item but the two view items stays off.
  if (target.Info.userId == current.Info.userId) {
    s.addMic = mic < 2 && R(kOwnPublicMic);
    s.cancelMic = mic == 2 && R(kOwnPublicMic);
    return s;
  }
  s.addMic = mic < 2 && M(kMicProgram);
  s.cancelMic = mic > 0 && mic < 6 && M(kMicProgram);
  s.drop = M(kKick);
  s.dropWithIp = M(kBanIp);
  s.dropWithNo = M(kBanAccount);
  s.setTempMng = target.RoomPart.mngFlag == 0 && M(kTemporaryManager);
  // Setting needs a target with no manager flag at all; unsetting needs the temporary manager
  // flag.
  s.unsetTempMng = M(kTemporaryManager) && target.RoomPart.mngFlag == wire::TUserRoomState::kTemporaryManager;
  // Connect depends only on the target's mic state and checks no right.
  s.connect = mic >= 3 && mic <= 5;
  s.addFriend = s.selByChat = s.selByGive = true;
  return s;
}

}  // namespace orv::room
