/*
 * Keeps the room's user table and its lists in step with the server's user records. Each handler
 * updates Users, then the user, manager and mic lists and the two target lists. Changes to the
 * current user are mirrored into the session's CurrentUser. Handlers return a small result that
 * the window uses to announce, print or retitle. The session is held by reference and read on
 * every call.
 */
#include "room/room_user_lists.h"

namespace orv::room {

// Users is declared first, so it is built before the three list models that are handed it; the mic
// list gets no type order.
RoomUserLists::RoomUserLists(foundation::TBChatCFG& session)
    : Users(session.Everyone),
      ListUser(Users, &session.UserTypeOrder),
      ListMng(Users, &session.UserTypeOrder),
      ListMic(Users, nullptr),
      session_(session) {}

bool RoomUserLists::IsCurrentUser(std::int32_t id) const {
  return static_cast<std::uint32_t>(id) == session_.CurrentUser.Info.userId;
}

RoomUserLists::Entered RoomUserLists::HandleUserList(const wire::RoomUserList& list) {
  Entered result;
  // Each entry is a copy, so its nick can be filled in without touching the record.
  for (auto entry : list.entries) {
    // Id 0 is the pseudo-user "大家"; a list never replaces it.
    if (entry.user.userId == 0) continue;
    if (entry.user.nickName.empty()) entry.user.nickName = std::to_string(entry.user.userId);
    auto& user = Users.FindOrAdd(static_cast<std::int32_t>(entry.user.userId));
    user.Info = entry.user;
    user.RoomPart = entry.state;
    // Hidden users are still stored in Users but are added to neither list.
    if (entry.state.hidden == 0) {
      ListUser.AddUserToList(user);
      if (entry.state.mngFlag != 0) ListMng.AddUserToList(user);
    }
    // A user listed again without his flag is no manager any more.
    if (entry.state.mngFlag == 0) ListMng.RemoveUserFromList(static_cast<std::int32_t>(entry.user.userId));
    if (IsCurrentUser(static_cast<std::int32_t>(entry.user.userId))) session_.CurrentUser.RoomPart = entry.state;
    // A user already shown changes his row (new nick or face).
    ListUser.RefreshListItem(static_cast<std::int32_t>(entry.user.userId));
  }
  if (list.entries.size() == 1) {
    const auto* user = Users.FindUser(static_cast<std::int32_t>(list.entries.front().user.userId));
    if (user) {
      result.announceUserType = user->Info.userType;
      result.announceNick = QString::fromStdString(user->Info.nickName);
    }
  }
  return result;
}

RoomUserLists::Left RoomUserLists::HandleUserLeft(const wire::UserLeftNotice& notice) {
  Left result;
  const auto* user = Users.FindUser(notice.userId);
  if (!user || notice.userId == 0) return result;
  result.handled = true;
  result.userId = notice.userId;
  ChatTargets.RemoveTarget(notice.userId);
  GiftTargets.RemoveTarget(notice.userId);
  ListUser.RemoveUserFromList(notice.userId);
  ListMng.RemoveUserFromList(notice.userId);
  ListMic.RemoveUserFromList(notice.userId);
  // The nick is copied before Remove, which frees the user that `user` points at.
  const QString nick = QString::fromStdString(user->Info.nickName);
  Users.Remove(notice.userId);
  // left(25) counts UTF-16 units of the whole text, nick included.
  result.leaveText = (nick + QStringLiteral(" 退出房间")).left(25);
  result.wasCurrentUser = IsCurrentUser(notice.userId);
  return result;
}

RoomUserLists::StateChanged RoomUserLists::HandleUserState(const wire::UserStateNotice& notice) {
  StateChanged result;
  auto* user = Users.FindUser(notice.userId);
  if (!user || notice.userId == 0) return result;
  result.handled = true;
  result.userId = notice.userId;
  result.isCurrentUser = IsCurrentUser(notice.userId);
  auto apply = [&](wire::TUserRoomState& s) {
    s.micState = notice.micState;
    s.mngFlag = notice.mngFlag;
    s.micIndex = notice.micIndex;
    s.hidden = notice.hidden;
  };
  apply(user->RoomPart);
  // The current user stays in the user list even when hidden; anyone else who is hidden leaves it
  // and both target lists.
  const bool listed = notice.hidden == 0 || result.isCurrentUser;
  if (!listed) {
    ListUser.RemoveUserFromList(notice.userId);
    GiftTargets.RemoveTarget(notice.userId);
    ChatTargets.RemoveTarget(notice.userId);
  } else {
    ListUser.AddUserToList(*user);
  }
  ListUser.RefreshListItem(notice.userId);
  // "管理" lists every manager of the room, temporary ones included, from
  // the moment he is appointed until he is dismissed.
  if (listed && notice.mngFlag != 0)
    ListMng.AddUserToList(*user);
  else
    ListMng.RemoveUserFromList(notice.userId);
  ListMng.RefreshListItem(notice.userId);
  // The session's copy of the current user's state is separate from the table entry, so it takes
  // the same four values.
  if (result.isCurrentUser) apply(session_.CurrentUser.RoomPart);
  return result;
}

QString RoomUserLists::UserTabCaption() const { return QStringLiteral("用户(%1)").arg(ListUser.rowCount()); }
QString RoomUserLists::ManagerTabCaption() const { return QStringLiteral("管理(%1)").arg(ListMng.rowCount()); }

}  // namespace orv::room
