// The user table and the lists: ordering by UserTypeOrder, hidden users, the
// enter/leave/state records, and the target lists of at most nine entries.
#include <gtest/gtest.h>

#include "room/room_user_lists.h"
#include "room_test_env.h"

namespace orv::room {
namespace {

using testing::Entry;
using testing::UserList;

struct ListsFixture : ::testing::Test {
  ListsFixture() {
    orv::testing::EnsureApp();
    session->SetUserId(10001);
    session->CurrentUser.Info.nickName = "我";
  }
  std::unique_ptr<foundation::TBChatCFG> session =
      foundation::TBChatCFG::Create({}, QDir::tempPath(), QDir::tempPath());
  RoomUserLists lists{*session};
};

TEST_F(ListsFixture, NewUserGoesBeforeTheFirstGreaterOrderValue) {
  // Type 5 has order value 1, type 2 has 3; types 0 and 7 have 0 and 1.
  session->UserTypeOrder.fill(9);
  session->UserTypeOrder[0] = 0;
  session->UserTypeOrder[7] = 1;
  session->UserTypeOrder[5] = 1;
  session->UserTypeOrder[2] = 3;
  lists.HandleUserList(UserList({Entry(1, "a0", 0), Entry(2, "b2", 2), Entry(3, "c7", 7), Entry(4, "d2", 2)}));
  EXPECT_EQ(lists.ListUser.Ids(), (std::vector<std::int32_t>{1, 3, 2, 4}));
  lists.HandleUserList(UserList({Entry(5, "e5", 5)}));
  EXPECT_EQ(lists.ListUser.Ids(), (std::vector<std::int32_t>{1, 3, 5, 2, 4}));
  // Equal values keep arrival order; the mic queue is never sorted.
  lists.HandleUserList(UserList({Entry(6, "f0", 0)}));
  EXPECT_EQ(lists.ListUser.Ids(), (std::vector<std::int32_t>{1, 6, 3, 5, 2, 4}));
  lists.ListMic.AddUserToList(*lists.Users.FindUser(2));
  lists.ListMic.AddUserToList(*lists.Users.FindUser(1));
  EXPECT_EQ(lists.ListMic.Ids(), (std::vector<std::int32_t>{2, 1}));
}

TEST_F(ListsFixture, AnUnknownListedUserEndsTheSortedPart) {
  session->UserTypeOrder.fill(5);
  session->UserTypeOrder[1] = 0;
  lists.HandleUserList(UserList({Entry(1, "a", 3), Entry(2, "b", 3)}));
  lists.Users.Remove(1);  // still listed, no longer known
  lists.HandleUserList(UserList({Entry(3, "c", 1)}));
  EXPECT_EQ(lists.ListUser.Ids(), (std::vector<std::int32_t>{1, 2, 3}));
}

TEST_F(ListsFixture, EnteringUsers) {
  // The initial list announces nobody; a single entering user is announced.
  auto several = lists.HandleUserList(UserList({Entry(1, "a", 3), Entry(2, "b", 4)}));
  EXPECT_FALSE(several.announceUserType);
  auto one = lists.HandleUserList(UserList({Entry(20, "", 5)}));
  ASSERT_TRUE(one.announceUserType);
  EXPECT_EQ(*one.announceUserType, 5);
  // An empty nick is replaced by the id.
  EXPECT_EQ(one.announceNick, QStringLiteral("20"));
  EXPECT_EQ(lists.ListUser.data(lists.ListUser.index(2), Qt::DisplayRole).toString(), QStringLiteral("20(20)"));
  // Hidden users are in the table but not in the lists; managers are in both lists.
  lists.HandleUserList(UserList({Entry(30, "h", 3, /*hidden*/ 1, /*mng*/ 1), Entry(31, "m", 3, 0, 1)}));
  EXPECT_NE(lists.Users.FindUser(30), nullptr);
  EXPECT_EQ(lists.ListUser.FindListItem(30), -1);
  EXPECT_EQ(lists.ListMng.FindListItem(30), -1);
  EXPECT_GE(lists.ListMng.FindListItem(31), 0);
  EXPECT_EQ(lists.UserTabCaption(), QStringLiteral("用户(4)"));
  EXPECT_EQ(lists.ManagerTabCaption(), QStringLiteral("管理(1)"));
  // A list can never replace the pseudo-user "大家".
  lists.HandleUserList(UserList({Entry(0, "evil", 3)}));
  EXPECT_EQ(lists.Users.FindUser(0)->Info.nickName, session->Everyone.Info.nickName);
  EXPECT_EQ(lists.ListUser.FindListItem(0), -1);
}

TEST_F(ListsFixture, StateChangesAndHiding) {
  lists.HandleUserList(UserList({Entry(10001, "我", 3), Entry(2, "b", 3), Entry(3, "c", 3, 1)}));
  lists.ChatTargets.AddTarget(0, "大家");
  lists.ChatTargets.AddTarget(2, "b");
  wire::UserStateNotice hide;
  hide.userId = 2;
  hide.hidden = 1;
  hide.micIndex = -1;
  EXPECT_TRUE(lists.HandleUserState(hide).handled);
  EXPECT_EQ(lists.ListUser.FindListItem(2), -1);
  EXPECT_EQ(lists.ChatTargets.FindTarget(2), -1);
  // The current user stays listed when hidden.
  hide.userId = 10001;
  EXPECT_TRUE(lists.HandleUserState(hide).isCurrentUser);
  EXPECT_GE(lists.ListUser.FindListItem(10001), 0);
  EXPECT_EQ(session->CurrentUser.RoomPart.hidden, 1);
  // Showing oneself again brings a hidden user back at his place.
  wire::UserStateNotice show;
  show.userId = 3;
  show.micState = wire::MicState::Public;
  EXPECT_TRUE(lists.HandleUserState(show).handled);
  EXPECT_GE(lists.ListUser.FindListItem(3), 0);
  EXPECT_EQ(lists.Users.FindUser(3)->RoomPart.micState, wire::MicState::Public);
  show.userId = 99;
  EXPECT_FALSE(lists.HandleUserState(show).handled);
}

// "管理" lists the room's managers: a member appointed temporary manager
// (his 1015 carries the flag) is listed at once, and goes when he is
// dismissed, hides himself, or is listed again without the flag.
TEST_F(ListsFixture, ManagementListsATemporaryManagerFromHisAppointmentToHisDismissal) {
  lists.HandleUserList(UserList({Entry(10001, "我", 3), Entry(2, "b", 3), Entry(3, "m", 3, 0, 1)}));
  ASSERT_EQ(lists.ListMng.Ids(), std::vector<std::int32_t>{3});
  struct Step {
    const char* what;
    std::int32_t userId;
    std::uint8_t mngFlag;
    std::uint8_t hidden;
    std::vector<std::int32_t> managers;
  };
  const Step steps[] = {
      {"b appointed", 2, wire::TUserRoomState::kTemporaryManager, 0, {3, 2}},
      {"b appointed, the state again", 2, wire::TUserRoomState::kTemporaryManager, 0, {3, 2}},
      {"b hides himself", 2, wire::TUserRoomState::kTemporaryManager, 1, {3}},
      {"b shows himself", 2, wire::TUserRoomState::kTemporaryManager, 0, {3, 2}},
      {"b dismissed", 2, 0, 0, {3}},
      {"the current user appointed while hidden", 10001, wire::TUserRoomState::kTemporaryManager, 1, {3, 10001}},
  };
  for (const Step& s : steps) {
    wire::UserStateNotice state;
    state.userId = s.userId;
    state.mngFlag = s.mngFlag;
    state.hidden = s.hidden;
    state.micIndex = -1;
    ASSERT_TRUE(lists.HandleUserState(state).handled) << s.what;
    EXPECT_EQ(lists.ListMng.Ids(), s.managers) << s.what;
    EXPECT_EQ(lists.ManagerTabCaption(), QStringLiteral("管理(%1)").arg(s.managers.size())) << s.what;
  }
  // Listed again by the room without the flag: no longer a manager.
  lists.HandleUserList(UserList({Entry(3, "m", 3)}));
  EXPECT_EQ(lists.ListMng.Ids(), std::vector<std::int32_t>{10001});
}

TEST_F(ListsFixture, LeavingUsers) {
  lists.HandleUserList(UserList({Entry(2, "sixteen_chars_ab", 3), Entry(3, "c", 3)}));
  lists.ListMic.AddUserToList(*lists.Users.FindUser(2));
  lists.GiftTargets.AddTarget(2, "sixteen_chars_ab");
  wire::UserLeftNotice left;
  left.userId = 2;
  const auto r = lists.HandleUserLeft(left);
  ASSERT_TRUE(r.handled);
  EXPECT_EQ(r.leaveText, QStringLiteral("sixteen_chars_ab 退出房间"));
  EXPECT_EQ(r.leaveText.size(), 21);
  EXPECT_EQ(lists.Users.FindUser(2), nullptr);
  EXPECT_EQ(lists.ListUser.FindListItem(2), -1);
  EXPECT_EQ(lists.ListMic.FindListItem(2), -1);
  EXPECT_EQ(lists.GiftTargets.FindTarget(2), -1);
  EXPECT_FALSE(lists.HandleUserLeft(left).handled);  // not known any more
  left.userId = 0;
  EXPECT_FALSE(lists.HandleUserLeft(left).handled);  // "大家" never leaves
}

TEST(TargetList, AtMostNineEntriesAndTheOldestGoes) {
  TargetListModel t;
  t.AddTarget(0, "大家");
  for (int id = 1; id <= 8; ++id) t.AddTarget(id, QStringLiteral("u%1").arg(id));
  EXPECT_EQ(t.rowCount(), 9);
  t.AddTarget(9, "u9");
  EXPECT_EQ(t.rowCount(), 9);
  EXPECT_EQ(t.IdAt(0), 0);
  EXPECT_EQ(t.FindTarget(1), -1);  // item 1 went first
  EXPECT_EQ(t.IdAt(8), 9);
  EXPECT_EQ(t.SelectedIndex(), 8);
  // A user already present is only selected.
  t.AddTarget(4, "other nick");
  EXPECT_EQ(t.rowCount(), 9);
  EXPECT_EQ(t.SelectedIndex(), t.FindTarget(4));
  EXPECT_EQ(t.NickAt(t.FindTarget(4)), QStringLiteral("u4"));
}

TEST(TargetList, RemovingKeepsTheSelectionOnTheSameUser) {
  TargetListModel t;
  int notified = 0;
  t.onSelectionChanged = [&](int) { ++notified; };
  t.AddTarget(0, "大家");
  t.AddTarget(5, "e");
  t.AddTarget(6, "f");
  t.SetSelectedIndex(2);  // f
  t.RemoveTarget(5);
  std::int32_t id = -1;
  ASSERT_TRUE(t.SelectedId(&id));
  EXPECT_EQ(id, 6);
  EXPECT_EQ(t.SelectedIndex(), 1);
  t.RemoveTarget(6);  // the selected one: no selection afterwards
  EXPECT_FALSE(t.SelectedId(&id));
  EXPECT_EQ(t.SelectedIndex(), -1);
  // Without a selection nothing is removed.
  t.AddTarget(7, "g");
  t.SetSelectedIndex(-1);
  t.RemoveTarget(7);
  EXPECT_EQ(t.FindTarget(7), 1);
  EXPECT_GT(notified, 0);
}

}  // namespace
}  // namespace orv::room
