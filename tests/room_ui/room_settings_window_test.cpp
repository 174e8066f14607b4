// The room settings dialog: what its first showing asks for, what its list
// pages accept and refuse, what OK sends before and after the room's lists
// came, and which controls the current user's rights leave him.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "../room/room_test_env.h"
#include "room/ui/room_settings_window.h"
#include "wire/records/room_admin.h"

namespace orv::room {
namespace {

struct SettingsDialogFixture : ::testing::Test, testing::RoomFixture {
  SettingsDialogFixture() {
    session().InRoom = 1;
    session().RoomInfo.roomId = testing::kTestRoomId;
    session().RoomInfo.ownerId = 10002;
    session().RoomInfo.roomName = "音乐台";
    session().CurrentUser.Info.userType = 30;
    roomRights.LoadRoomRights({{30, 4, 1}, {30, 5, 1}, {30, 14, 1}, {1, 4, 1}, {1, 5, 0}, {1, 14, 0}});
  }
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
  void Deliver(const wire::Bytes& record) {
    const auto stamped = testing::InRoom(record);
    room->DispatchRoomPacket(wire::view(stamped));
  }
  template <class W>
  static W* Child(QWidget& parent, const char* name) {
    return parent.findChild<W*>(QString::fromLatin1(name));
  }
  std::vector<QString> answers;
};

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

TEST_F(SettingsDialogFixture, OkSendsTheListsAndAtMostFourAnnouncementsOnlyOnceTheListsCame) {
  auto d = Open();
  Child<QLineEdit>(*d, "E_RoomMsg")->setText(QStringLiteral("新的房间信息"));
  d->B_OkClick();
  EXPECT_EQ(Sent(wire::SaveRoomInfoRequest::kCmd).size(), 1u);
  EXPECT_TRUE(Sent(wire::SaveRoomListsRequest::kCmd).empty());
  EXPECT_TRUE(Sent(wire::SaveRoomAnnouncementsRequest::kCmd).empty());
  EXPECT_EQ(session().RoomInfo.roomMessage, "新的房间信息");  // before any answer

  wire::RoomListsAnswer lists;
  lists.lists.managers = wire::TRoomLists::listOf({10005});
  lists.lists.ticketFree = wire::TRoomLists::listOf({10006, 10007});
  Deliver(wire::encode(lists));
  ASSERT_TRUE(d->ListsReceived());
  EXPECT_EQ(Child<QListWidget>(*d, "List_FreeTicket")->count(), 2);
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
  EXPECT_EQ(wire::TRoomLists::idsOf(l->lists.managers), std::vector<std::int32_t>{10005});
  EXPECT_EQ(wire::TRoomLists::idsOf(l->lists.ticketFree), (std::vector<std::int32_t>{10006, 10007}));

  // A 4052 while the dialog is shown refills its list instead of the private view.
  wire::RoomAnnouncementsAnswer a;
  a.announcements.entries[0] = {1, testing::kTestRoomId, 10002, "来自服务器"};
  sink.privateView.clear();
  Deliver(wire::encode(a));
  EXPECT_TRUE(sink.privateView.empty());
  ASSERT_EQ(Child<QListWidget>(*d, "List_RoomMessage")->count(), 1);
  EXPECT_EQ(Child<QListWidget>(*d, "List_RoomMessage")->item(0)->text(), QStringLiteral("来自服务器"));
}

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

}  // namespace
}  // namespace orv::room
