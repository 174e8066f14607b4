// The room settings dialog: what its first showing asks for, what its list
// pages accept and refuse, what OK sends before and after the room's lists
// came, and which controls the current user's rights leave him.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "../room/room_test_env.h"
#include "room/ui/room_settings_window.h"
#include "wire/records/room_admin.h"

namespace orv::room {
namespace {

// The fixture puts the session in the test room, owned by 10002, as user type 30. The right table
// gives types 30 and 1 different flags for the same three numbers, and these are what the rights
// test's two user types tell apart. `room`, `sink`, `boxes` and `Sent` come from RoomFixture.
struct SettingsDialogFixture : ::testing::Test, testing::RoomFixture {
  SettingsDialogFixture() {
    session().InRoom = 1;
    session().RoomInfo.roomId = testing::kTestRoomId;
    session().RoomInfo.ownerId = 10002;
    session().RoomInfo.roomName = "音乐台";
    session().CurrentUser.Info.userType = 30;
    roomRights.LoadRoomRights({{30, 4, 1}, {30, 5, 1}, {30, 14, 1}, {1, 4, 1}, {1, 5, 0}, {1, 14, 0}});
  }
  // The ask-text hook replaces the input prompt. Each call consumes the front of `answers`, and
  // once the queue is empty it returns false, which is how a cancelled prompt is played. The
  // dialog is shown before it is returned, and the first test checks the requests that showing it
  // sent.
  std::unique_ptr<TBChatRoomSetForm> Open() {
    auto d = std::make_unique<TBChatRoomSetForm>(*room);
    d->SetAskText([this](const QString&, const QString&, QString& value) {
      if (answers.empty()) return false;
      value = answers.front();
      answers.erase(answers.begin());
      return true;
    });
    d->show();
    return d;
  }
  // The record is stamped by testing::InRoom and then dispatched as if it had come over the room
  // connection.
  void Deliver(const wire::Bytes& record) {
    const auto stamped = testing::InRoom(record);
    room->DispatchRoomPacket(wire::view(stamped));
  }
  // Looks up a child widget by its object name.
  template <class W>
  static W* Child(QWidget& parent, const char* name) {
    return parent.findChild<W*>(QString::fromLatin1(name));
  }
  std::vector<QString> answers;
};

// The typed id is trimmed, so " 10000 " is refused like 10000. 10002 is refused because it is the
// fixture's ownerId. The second 10003, typed with a leading space, only selects the existing row,
// so the count stays 1.
TEST_F(SettingsDialogFixture, TheListsAcceptEachIdOnceAndRefuseTheSiteOwnerAndTheRoomOwner) {
  auto d = Open();
  EXPECT_EQ(Sent(wire::RoomListsRequest::kCmd).size(), 1u);
  EXPECT_EQ(Sent(wire::RoomAnnouncementsRequest::kCmd).size(), 1u);
  auto* black = Child<QListWidget>(*d, "List_BlackList");
  struct Case {
    const char* typed;
    const char* refusal;  // nullptr: in the list and selected
  };
  const Case cases[] = {
      {" 10000 ", "您不能把10000号加入黑名单"},
      {"10002", "您不能把房主加入黑名单"},
      {"10003", nullptr},
      {" 10003", nullptr},  // already there: selected, not added twice
  };
  for (const Case& c : cases) {
    // Clearing the boxes for each row makes the size check count only the boxes raised by this
    // click.
    boxes.boxes.clear();
    answers = {QString::fromUtf8(c.typed)};
    Child<QPushButton>(*d, "B_BlackList_Add")->click();
    if (c.refusal) {
      ASSERT_EQ(boxes.boxes.size(), 1u) << c.typed;
      EXPECT_EQ(boxes.boxes[0].text, QString::fromUtf8(c.refusal));
      continue;
    }
    EXPECT_TRUE(boxes.boxes.empty());
    ASSERT_TRUE(black->currentItem());
    EXPECT_EQ(black->currentItem()->text(), QStringLiteral("10003"));
  }
  EXPECT_EQ(black->count(), 1);
  EXPECT_TRUE(Child<QPushButton>(*d, "B_BlackList_Del")->isEnabled());
  Child<QPushButton>(*d, "B_BlackList_Del")->click();
  EXPECT_EQ(black->count(), 0);
  // An empty or cancelled answer adds nothing.
  answers = {QStringLiteral("  ")};
  Child<QPushButton>(*d, "B_Manager_Add")->click();
  Child<QPushButton>(*d, "B_Manager_Add")->click();
  EXPECT_EQ(Child<QListWidget>(*d, "List_Manager")->count(), 0);
}

// Before the lists answer arrives, OK sends the room info only. The session's room message is
// updated at once, without waiting for any answer.
TEST_F(SettingsDialogFixture, OkSendsTheListsAndAtMostFourAnnouncementsOnlyOnceTheListsCame) {
  auto d = Open();
  Child<QLineEdit>(*d, "E_RoomMsg")->setText(QStringLiteral("新的房间信息"));
  d->B_OkClick();
  EXPECT_EQ(Sent(wire::SaveRoomInfoRequest::kCmd).size(), 1u);
  EXPECT_TRUE(Sent(wire::SaveRoomListsRequest::kCmd).empty());
  EXPECT_TRUE(Sent(wire::SaveRoomAnnouncementsRequest::kCmd).empty());
  EXPECT_EQ(session().RoomInfo.roomMessage, "新的房间信息");  // before any answer

  // Delivering the lists answer fills the pages, so the two ticket-free ids become two rows.
  wire::RoomListsAnswer lists;
  lists.lists.managers = wire::TRoomLists::listOf({10005});
  lists.lists.ticketFree = wire::TRoomLists::listOf({10006, 10007});
  Deliver(wire::encode(lists));
  ASSERT_TRUE(d->ListsReceived());
  EXPECT_EQ(Child<QListWidget>(*d, "List_FreeTicket")->count(), 2);
  // Five additions are tried. The saved record's fourth entry (index 3) holds 四, the last of the
  // four the test's name allows.
  answers = {"一", "二", "三", "四", "五"};
  for (int i = 0; i < 5; ++i) Child<QPushButton>(*d, "B_RoomMessage_Add")->click();
  d->B_OkClick();
  const auto saved = Sent(wire::SaveRoomAnnouncementsRequest::kCmd);
  ASSERT_EQ(saved.size(), 1u);
  const auto notes =
      wire::decodeExact<wire::SaveRoomAnnouncementsRequest>(wire::view(wire::Bytes(saved[0].begin(), saved[0].end())));
  ASSERT_TRUE(notes);
  EXPECT_EQ(notes->announcements.entries[3].text, "四");
  const auto sentLists = Sent(wire::SaveRoomListsRequest::kCmd);
  ASSERT_EQ(sentLists.size(), 1u);
  const auto l =
      wire::decodeExact<wire::SaveRoomListsRequest>(wire::view(wire::Bytes(sentLists[0].begin(), sentLists[0].end())));
  ASSERT_TRUE(l);
  // OK sends the lists back as they were received.
  EXPECT_EQ(wire::TRoomLists::idsOf(l->lists.managers), std::vector<std::int32_t>{10005});
  EXPECT_EQ(wire::TRoomLists::idsOf(l->lists.ticketFree), (std::vector<std::int32_t>{10006, 10007}));

  // A 4052 while the dialog is shown refills its list instead of the private view.
  wire::RoomAnnouncementsAnswer a;
  a.announcements.entries[0] = {1, testing::kTestRoomId, 10002, "来自服务器"};
  // The private view is cleared first, so an empty view afterwards shows that this delivery wrote
  // nothing there.
  sink.privateView.clear();
  Deliver(wire::encode(a));
  EXPECT_TRUE(sink.privateView.empty());
  ASSERT_EQ(Child<QListWidget>(*d, "List_RoomMessage")->count(), 1);
  EXPECT_EQ(Child<QListWidget>(*d, "List_RoomMessage")->item(0)->text(), QStringLiteral("来自服务器"));
}

// Each case changes the session and then opens a new dialog. User type decides the lists page and
// the account-unban controls, while the IP unban stays enabled for both types. Only user 10000
// sees E_MasterTicket.
TEST_F(SettingsDialogFixture, TheRightsDecideThePagesAndControls) {
  struct Case {
    std::uint8_t userType;
    std::int32_t userId;
    bool listsPage, accountUnban, ownerShare;
  };
  const Case cases[] = {
      {30, 10001, true, true, false},
      {1, 10001, false, false, false},
      {30, 10000, true, true, true},  // only the site's own account sees the owner's share
  };
  for (const Case& c : cases) {
    session().CurrentUser.Info.userType = c.userType;
    session().SetUserId(c.userId);
    auto d = Open();
    EXPECT_EQ(d->Pages().isTabVisible(2), c.listsPage) << int(c.userType);
    EXPECT_EQ(Child<QPushButton>(*d, "B_FreeNo")->isEnabled(), c.accountUnban);
    EXPECT_EQ(Child<QLineEdit>(*d, "E_LockNO")->isEnabled(), c.accountUnban);
    EXPECT_TRUE(Child<QPushButton>(*d, "B_FreeIP")->isEnabled());
    EXPECT_EQ(Child<QWidget>(*d, "E_MasterTicket")->isVisible(), c.ownerShare) << c.userId;
    EXPECT_EQ(d->objectName(), QStringLiteral("TBChatRoomSetForm"));
  }
}

// A temporary manager is shown only what the room keeps from him: the room
// message, the switches of chat and mics and the announcements. The room's
// lists never come to him, yet OK sends the announcements he edited; the
// record he sends keeps the name, ticket and owner the room has.
TEST_F(SettingsDialogFixture, ATemporaryManagerSeesAndSendsOnlyWhatHeMayChange) {
  // The ticket is set to 20 so that the saved record can be checked against the 999 typed into the
  // hidden field.
  session().CurrentUser.RoomPart.mngFlag = wire::TUserRoomState::kTemporaryManager;
  session().RoomInfo.ticket = 20;
  auto d = Open();
  for (const char* hidden : {"E_RoomName", "E_RoomPassWord", "E_Ticket", "E_RoomOwner", "E_VideoQ", "E_VideoFrameRate",
                             "State_DisableLogin", "State_DisableGuest", "E_MasterTicket"})
    EXPECT_FALSE(Child<QWidget>(*d, hidden)->isVisibleTo(d.get())) << hidden;
  for (const char* shown :
       {"E_RoomMsg", "State_NoPublicChat", "State_NoPrivateChat", "State_NoReqMic", "State_DisablePrivateMic"})
    EXPECT_TRUE(Child<QWidget>(*d, shown)->isVisibleTo(d.get())) << shown;
  EXPECT_TRUE(d->Pages().isTabVisible(1));                                         // announcements
  // Tab 2 is the lists page, tab 3 the unbans and tab 4 the backgrounds.
  for (int page : {2, 3, 4}) EXPECT_FALSE(d->Pages().isTabVisible(page)) << page;  // lists, unbans, backgrounds

  // One announcement is delivered first, so the one added next lands at index 1.
  wire::RoomAnnouncementsAnswer a;
  a.announcements.entries[0] = {1, testing::kTestRoomId, 10002, "旧公告"};
  Deliver(wire::encode(a));
  answers = {QStringLiteral("新公告")};
  Child<QPushButton>(*d, "B_RoomMessage_Add")->click();
  Child<QLineEdit>(*d, "E_RoomMsg")->setText(QStringLiteral("临管的消息"));
  // The room name and ticket are typed into hidden fields; the saved record must still carry the
  // room's 音乐台, 20 and owner 10002.
  Child<QLineEdit>(*d, "E_RoomName")->setText(QStringLiteral("临管的名字"));  // not his to change
  Child<QLineEdit>(*d, "E_Ticket")->setText(QStringLiteral("999"));
  d->B_OkClick();

  // No lists are sent, because the room's lists never came to him.
  EXPECT_TRUE(Sent(wire::SaveRoomListsRequest::kCmd).empty());
  const auto notes = Sent(wire::SaveRoomAnnouncementsRequest::kCmd);
  ASSERT_EQ(notes.size(), 1u);
  const auto n =
      wire::decodeExact<wire::SaveRoomAnnouncementsRequest>(wire::view(wire::Bytes(notes[0].begin(), notes[0].end())));
  ASSERT_TRUE(n);
  EXPECT_EQ(n->announcements.entries[1].text, "新公告");
  const auto saved = Sent(wire::SaveRoomInfoRequest::kCmd);
  ASSERT_EQ(saved.size(), 1u);
  const auto r =
      wire::decodeExact<wire::SaveRoomInfoRequest>(wire::view(wire::Bytes(saved[0].begin(), saved[0].end())));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->room.roomMessage, "临管的消息");
  EXPECT_EQ(r->room.roomName, "音乐台");
  EXPECT_EQ(r->room.ticket, 20);
  EXPECT_EQ(r->room.ownerId, 10002);
}

// The room's own manager changes its setup but not its owner, and only the
// owner appoints managers.
TEST_F(SettingsDialogFixture, AManagerChangesTheRoomButNotItsOwnerNorItsManagers) {
  // A mngFlag of 1 makes the session's user the room's manager without making him its owner.
  session().CurrentUser.RoomPart.mngFlag = 1;
  auto d = Open();
  for (const char* shown : {"E_RoomName", "E_RoomPassWord", "E_Ticket", "State_DisableLogin"})
    EXPECT_TRUE(Child<QWidget>(*d, shown)->isVisibleTo(d.get())) << shown;
  EXPECT_FALSE(Child<QWidget>(*d, "E_RoomOwner")->isVisibleTo(d.get()));
  EXPECT_TRUE(d->Pages().isTabVisible(2));
  EXPECT_FALSE(Child<QPushButton>(*d, "B_Manager_Add")->isEnabled());
  EXPECT_TRUE(Child<QPushButton>(*d, "B_BlackList_Add")->isEnabled());
  wire::RoomListsAnswer lists;
  lists.lists.managers = wire::TRoomLists::listOf({10005});
  Deliver(wire::encode(lists));
  // Even with a delivered manager row selected, the manager cannot delete it.
  Child<QListWidget>(*d, "List_Manager")->setCurrentRow(0);
  EXPECT_FALSE(Child<QPushButton>(*d, "B_Manager_Del")->isEnabled());

  // Once the user id matches the fixture's ownerId, a new dialog enables adding managers, yet the
  // owner field stays hidden for the owner too.
  session().SetUserId(10002);  // the owner
  auto owners = Open();
  EXPECT_TRUE(Child<QPushButton>(*owners, "B_Manager_Add")->isEnabled());
  EXPECT_FALSE(Child<QWidget>(*owners, "E_RoomOwner")->isVisibleTo(owners.get()));
}

}  // namespace
}  // namespace orv::room
