#pragma once
// The room's users and the lists that show them: the user table, `List_user`
// (everybody who is not hidden), `List_Mng` (managers), `List_Mic` (the mic
// queue), and the two target lists `E_Targert` (chat) and `C_Give_T` (gifts).
// Applies the user list records (1013 enter, 1014 leave, 1015 state) and
// says what the window should show; the window owns the widgets.
#include <QString>
#include <cstdint>
#include <optional>

#include "foundation/session_state.h"
#include "room/room_users.h"
#include "room/target_list_model.h"
#include "room/user_list_model.h"
#include "wire/records/room_users.h"

namespace orv::room {

class RoomUserLists {
 public:
  // `session` must outlive the lists (CurrentUser, Everyone, UserTypeOrder).
  explicit RoomUserLists(foundation::TBChatCFG& session);

  struct Entered {
    // Set when exactly one user entered: announce him with the template of his type.
    std::optional<std::uint8_t> announceUserType;
    QString announceNick;
  };
  Entered HandleUserList(const wire::RoomUserList& list);

  struct Left {
    bool handled = false;         // the user was known
    QString leaveText;            // nick + " 退出房间", cut to 25 characters
    bool wasCurrentUser = false;  // the same account logged in elsewhere
    std::int32_t userId = 0;
  };
  Left HandleUserLeft(const wire::UserLeftNotice& notice);

  struct StateChanged {
    bool handled = false;
    bool isCurrentUser = false;
    std::int32_t userId = 0;
  };
  StateChanged HandleUserState(const wire::UserStateNotice& notice);

  // Tab captions "用户(%d)" and "管理(%d)".
  QString UserTabCaption() const;
  QString ManagerTabCaption() const;

  bool IsCurrentUser(std::int32_t id) const;

  RoomUsers Users;
  UserListModel ListUser;
  UserListModel ListMng;
  UserListModel ListMic;
  TargetListModel ChatTargets;  // E_Targert
  TargetListModel GiftTargets;  // C_Give_T

 private:
  foundation::TBChatCFG& session_;
};

}  // namespace orv::room
