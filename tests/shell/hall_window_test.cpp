// The hall window: room entry in two steps with its failures, ticket and
// password prompts (the timeout and the wrong lengths: the controller's
// tests), the answers it keeps (gifts, right tables,
// personal data), the link commands and the closing rules.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "foundation/configuration.h"
#include "foundation/session_state.h"
#include "reference_hall.h"
#include "room/give_detail.h"
#include "room/right_tables.h"
#include "room/ui/gift_detail_window.h"
#include "shell/hall_window.h"
#include "shell/login_window.h"
#include "shell/web_view.h"
#include "shell_test_env.h"
#include "wire/records/hall.h"

namespace orv::shell {
namespace {

using testing::Address;
using testing::RunUntil;
using Sent = testing::SentRecord;

std::int32_t Cmd(const Sent& s) { return wire::peekCmd(wire::view(s.record)); }

// A hall logged in to a scripted hall service: room lookups find every room
// (at 127.0.0.1) and room entries are answered with `entryAnswer`.
class ScriptedHall : public ::testing::Test {
 protected:
  // The client factories and the responder are set before the hall is created. Everything the hall
  // sends from CompleteLogin on therefore already reaches peer_ and its responder.
  void SetUp() override {
    shellEnv().hallClient = [this] { return peer_; };
    shellEnv().imClient = [] { return std::make_shared<testing::FakePacketClient>(); };
    peer_->responder = [this](testing::FakePacketClient& p, const Sent& sent) {
      if (Cmd(sent) == wire::RoomLookupRequest::kCmd && answerLookups_) {
        const auto request = wire::decode<wire::RoomLookupRequest>(wire::view(sent.record));
        wire::RoomLookupAnswer a;
        a.room.roomId = request->rec.requestedRoomId;
        a.room.roomName = "测试房间";
        a.room.serverAddress = Address("127.0.0.1");
        a.room.roomPort = 7001;
        p.Answer(sent, a);
      }
      if (Cmd(sent) == wire::RoomEntryRequest::kCmd && entryAnswer_) entryAnswer_(p, sent);
    };
    // Session fields are filled before CompleteLogin, so the login path sees server 1, hall port
    // 6211, key 77 and user 10001. The password "pw" reappears in the game token of the
    // link-command test.
    hall_ = std::make_unique<TfrmHallForm>();
    hall_->Session().ServerId = 1;
    hall_->Session().HallPort = 6211;
    hall_->Session().SessionKey = 77;
    hall_->Session().SetUserId(10001);
    hall_->Session().Password = QStringLiteral("pw");
    hall_->Config().CurrentServer = 1;
    hall_->CompleteLogin();
  }
  // Installs an entry answer that always reports `result` for room 305, whatever room was
  // requested. Tests pass 0 where they expect a room window and 3 where they expect the full-room
  // refusal.
  void EntryResult(std::uint8_t result) {
    entryAnswer_ = [result](testing::FakePacketClient& p, const Sent& sent) {
      wire::RoomEntryAnswer a;
      a.result = result;
      a.room.roomId = 305;
      a.room.roomName = "测试房间";
      p.Answer(sent, a);
    };
  }
  void Deliver(const wire::Bytes& record) { peer_->Deliver(Address("127.0.0.1"), 6211, record); }

  // hall_ is declared last, so it is destroyed first, while the folder, the box and dialog
  // recorders and the peer it uses still exist.
  testing::ClientFolder folder_;
  testing::RecordingBoxes boxes_;
  testing::ScriptedDialogs dialogs_;
  // The factory lambda hands this same instance to the hall, so SentWith sees every record the
  // hall sent.
  std::shared_ptr<testing::FakePacketClient> peer_ = std::make_shared<testing::FakePacketClient>();
  bool answerLookups_ = true;
  // Empty by default: room entry requests get no answer until a test sets one.
  testing::FakePacketClient::Responder entryAnswer_;
  std::unique_ptr<TfrmHallForm> hall_;
};

// Each refusal's text is the controller's (hall_controller_test); the window
// locks the room list while entering and gives it back with no room tab.
TEST_F(ScriptedHall, ARefusedEntryLocksTheRoomListWhileEnteringAndGivesItBack) {
  EntryResult(3);
  // Entering and the locked list are checked right after the call, before the event loop has run
  // the lookup and entry answers.
  hall_->StartRoomEntry(305, QString(), 0);
  EXPECT_TRUE(hall_->Entering());
  EXPECT_FALSE(hall_->RoomListEnabled());
  ASSERT_TRUE(RunUntil([&] { return !boxes_.boxes.empty(); }));
  EXPECT_EQ(boxes_.boxes[0].text, QStringLiteral("登陆失败,房间已满"));
  EXPECT_FALSE(hall_->Entering());
  EXPECT_TRUE(hall_->RoomListEnabled());
  EXPECT_FALSE(hall_->RoomWindow());
  // tab5 is the room's tab; isVisibleTo checks whether it would show with the hall even when the
  // hall itself is not on screen.
  EXPECT_FALSE(hall_->findChild<QWidget*>(QStringLiteral("tab5"))->isVisibleTo(hall_.get()));
}

TEST_F(ScriptedHall, PasswordRoomAsksAndEntersWithTheTypedPassword) {
  // Only "8888" is accepted; any other password gets result 4, which the test expects to show no
  // box.
  entryAnswer_ = [](testing::FakePacketClient& p, const Sent& sent) {
    const auto request = wire::decode<wire::RoomEntryRequest>(wire::view(sent.record));
    wire::RoomEntryAnswer a;
    a.result = request->rec.roomPassword == "8888" ? 0 : 4;
    a.room.roomId = request->rec.roomId;
    a.room.roomName = "密码房间";
    p.Answer(sent, a);
  };
  // With inputAnswer reset the password prompt comes back cancelled, and the hall must go back to
  // idle without a failure box.
  dialogs_.inputAnswer.reset();  // cancelled: the hall stays idle
  hall_->StartRoomEntry(302, QString(), 0);
  ASSERT_TRUE(RunUntil([&] { return dialogs_.inputs.size() == 1; }));
  EXPECT_EQ(dialogs_.inputs[0], QStringLiteral("房间密码|请输入房间密码:"));
  // Runs the event loop for 200 ms on a condition that never holds, giving a late box time to
  // appear before asserting that none did.
  RunUntil([] { return false; }, 200);
  EXPECT_TRUE(boxes_.boxes.empty()) << "result 4 shows no failure text";
  EXPECT_FALSE(hall_->Entering());
  // Exactly one lookup: the cancelled prompt did not start another one.
  EXPECT_EQ(peer_->SentWith(wire::RoomLookupRequest::kCmd).size(), 1u);

  dialogs_.inputAnswer = QStringLiteral("8888");
  hall_->StartRoomEntry(302, QString(), 0);
  ASSERT_TRUE(RunUntil([&] { return hall_->RoomWindow() != nullptr; }));
  // NoRoomWindow 0 and room id 302 are the session's marks of being in a room; the close test
  // expects NoRoomWindow 1 again after leaving.
  EXPECT_EQ(hall_->Session().NoRoomWindow, 0);
  EXPECT_EQ(hall_->Session().GetRoomId(), 302);
  // The title joins name and id as "name(id)": 密码房间 and 302 give "密码房间(302)".
  EXPECT_EQ(hall_->windowTitle(), QStringLiteral("密码房间(302)"));
  EXPECT_EQ(hall_->findChild<QLabel*>(QStringLiteral("TabCaption5"))->text(), QStringLiteral("密码房间"));
}

TEST_F(ScriptedHall, TicketQuestionNamesTheFeeAndYesEntersWithTheTicket) {
  // An entry without ticketAccepted gets a ticket answer naming a fee of 50. Only an entry with
  // ticketAccepted set is let in.
  entryAnswer_ = [](testing::FakePacketClient& p, const Sent& sent) {
    const auto request = wire::decode<wire::RoomEntryRequest>(wire::view(sent.record));
    if (request->rec.ticketAccepted == 0) {
      wire::RoomTicketAnswer t;
      t.roomId = request->rec.roomId;
      t.ticketFee = 50;
      p.Answer(sent, t);
      return;
    }
    wire::RoomEntryAnswer a;
    a.room.roomId = request->rec.roomId;
    a.room.roomName = "门票房间";
    p.Answer(sent, a);
  };
  dialogs_.confirmAnswer = false;
  hall_->StartRoomEntry(304, QString(), 0);
  ASSERT_TRUE(RunUntil([&] { return dialogs_.questions.size() == 1; }));
  EXPECT_EQ(dialogs_.questions[0], QStringLiteral("进入该房间需要支付门票费用[50]金币，确定进入？"));
  EXPECT_FALSE(hall_->Entering());
  // Answering No leaves no room, so closing the hall would not leave one.
  EXPECT_FALSE(hall_->CloseLeavesRoom());

  dialogs_.confirmAnswer = true;
  hall_->StartRoomEntry(304, QString(), 0);
  ASSERT_TRUE(RunUntil([&] { return hall_->RoomWindow() != nullptr; }));
  const auto entries = peer_->SentWith(wire::RoomEntryRequest::kCmd);
  // Three entry requests are sent: the refused attempt's one, then the second attempt's first
  // request and its repeat with the ticket accepted. The third is the one checked for
  // ticketAccepted 1.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(wire::decode<wire::RoomEntryRequest>(wire::view(entries[2].record))->rec.ticketAccepted, 1);
}

TEST_F(ScriptedHall, AGiftListOf60EntriesKeeps50) {
  // The record is written by hand as a 16-byte header, with the count 60 at offset 12. Sixty
  // entries of TGiftInfo::kSize bytes follow, each with an id from 1000 to 1059 at offset 0 and a
  // 10 at offset 4.
  wire::Writer w(16 + 60 * wire::TGiftInfo::kSize);
  w.i32(0, wire::GiftListAnswer::kCmd);
  w.i32(12, 60);
  for (int i = 0; i < 60; ++i) {
    w.i32(16 + static_cast<std::size_t>(i) * wire::TGiftInfo::kSize, 1000 + i);
    w.i32(20 + static_cast<std::size_t>(i) * wire::TGiftInfo::kSize, 10);
  }
  Deliver(w.take());
  // Table slots start at 1, so the 50 kept gifts fill slots 1 to 50 with ids 1000 to 1049, and the
  // last ten are dropped. Slot 50 filled marks the list as applied.
  ASSERT_TRUE(RunUntil([&] { return hall_->Session().GiftTable[50].giftId != 0; }));
  EXPECT_EQ(hall_->Session().GiftTable[0].giftId, 0) << "entry 0 stays empty";
  EXPECT_EQ(hall_->Session().GiftTable[1].giftId, 1000);
  EXPECT_EQ(hall_->Session().GiftTable[50].giftId, 1049);

  // A shorter list later clears what it does not fill.
  wire::GiftListAnswer two;
  // The two gifts go to slots 1 and 2. Slot 3, holding 1002 from the first list, must return to 0.
  two.gifts.resize(2);
  two.gifts[0].giftId = 7;
  two.gifts[1].giftId = 8;
  Deliver(wire::encode(two));
  ASSERT_TRUE(RunUntil([&] { return hall_->Session().GiftTable[1].giftId == 7; }));
  EXPECT_EQ(hall_->Session().GiftTable[3].giftId, 0);
}

// The login makes the user's transaction log; "交易记录" of the hall opens its window.
TEST_F(ScriptedHall, TheLoginMakesTheGiftLogAndTheHallOpensItsWindow) {
  // The gift log exists right after the login in SetUp, named after user 10001 as dat/10001.dat.
  ASSERT_NE(room::giveDetail(), nullptr);
  EXPECT_EQ(room::giveDetail()->UserId(), 10001);
  EXPECT_TRUE(room::giveDetail()->LogFile().endsWith(QStringLiteral("dat/10001.dat")));
  auto* button = hall_->findChild<QPushButton*>(QStringLiteral("B_GiftDetail"));
  ASSERT_TRUE(button);
  button->click();
  // findChild finds the window only because it is created under the hall.
  auto* window = hall_->findChild<room::TfrmGiftDetail*>();
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->Report().contains(QStringLiteral("的交易记录")));
  window->close();
}

TEST_F(ScriptedHall, TheRoomListStaysDisabledUntilBothRightTablesArrived) {
  // Right after login the room list stays locked until both tables arrive.
  EXPECT_FALSE(hall_->RoomListEnabled());
  // Each of these three commands goes out exactly once during the login in SetUp.
  EXPECT_EQ(peer_->SentWith(1031).size(), 1u);
  EXPECT_EQ(peer_->SentWith(1033).size(), 1u);
  EXPECT_EQ(peer_->SentWith(5001).size(), 1u);
  // The management table alone reports Loaded while the list stays locked.
  wire::MngRightTableAnswer mng;
  mng.entries = {{40, 1, 1, 1}};
  Deliver(wire::encode(mng));
  ASSERT_TRUE(RunUntil([&] { return hall_->MngCmd().Loaded(); }));
  EXPECT_FALSE(hall_->RoomListEnabled());
  // Once this table arrives the list unlocks, and the right check with the delivered values 1 and
  // 40 answers true.
  wire::RoomRightTableAnswer room;
  room.entries = {{40, 1, 1}};
  Deliver(wire::encode(room));
  ASSERT_TRUE(RunUntil([&] { return hall_->RoomCmd().Loaded(); }));
  EXPECT_TRUE(hall_->RoomListEnabled());
  EXPECT_TRUE(hall_->RoomCmd().RoomRight(1, 40, false));
}

TEST_F(ScriptedHall, PersonalDataAndPasswordAnswers) {
  // Answers default to result 0, success; setting result 1 gives the failure texts expected below.
  wire::UserInfoAnswer info;
  info.user.userId = 10001;
  info.user.nickName = "新昵称";
  info.user.gold = 1234;
  Deliver(wire::encode(info));
  // A successful save relabels the user as "nickname(id)".
  ASSERT_TRUE(RunUntil([&] { return boxes_.boxes.size() == 1; }));
  EXPECT_EQ(boxes_.boxes[0].text, QStringLiteral("修改个人资料成功"));
  EXPECT_EQ(hall_->findChild<QLabel*>(QStringLiteral("L_UserName"))->text(), QStringLiteral("新昵称(10001)"));
  // The same record is sent again with result 1, and the four answers' boxes are then checked
  // together in arrival order.
  info.result = 1;
  Deliver(wire::encode(info));
  wire::ChangePasswordAnswer pass;
  Deliver(wire::encode(pass));
  pass.result = 1;
  Deliver(wire::encode(pass));
  // The four boxes arrive in order: profile success, profile failure, password success, and
  // password failure, the last with caption 错误.
  ASSERT_TRUE(RunUntil([&] { return boxes_.boxes.size() == 4; }));
  EXPECT_EQ(boxes_.boxes[1].text, QStringLiteral("修改个人资料失败"));
  EXPECT_EQ(boxes_.boxes[2].text, QStringLiteral("修改密码成功"));
  EXPECT_EQ(boxes_.boxes[3].text, QStringLiteral("修改密码失败,可能原始密码错误"));
  EXPECT_EQ(boxes_.boxes[3].caption, QStringLiteral("错误"));
  EXPECT_EQ(hall_->Session().CurrentUser.Info.nickName, "新昵称") << "a failed save keeps the user";
}

TEST_F(ScriptedHall, LinkCommandsSwitchGroupsStartGamesAndEnterRooms) {
  // OnGroupLink returns true for an ordinary address, letting the view follow it, and false for a
  // "[[[...]]]" command it handled itself. "[[[12]]]" points the room list at
  // /room?GroupID=12&page=1.
  EXPECT_TRUE(hall_->OnGroupLink(QUrl(QStringLiteral("http://127.0.0.1:1/group"))));
  EXPECT_FALSE(hall_->OnGroupLink(QUrl(QStringLiteral("http://127.0.0.1:1/[[[12]]]"))));
  EXPECT_EQ(hall_->RoomListView()->Address().toString(), QStringLiteral("http://127.0.0.1:1/room?GroupID=12&page=1"));

  // An empty file marked executable in the client folder serves as the game program "Rotora".
  QFile game(folder_.Path() + QStringLiteral("Rotora"));
  ASSERT_TRUE(game.open(QIODevice::WriteOnly));
  game.close();
  game.setPermissions(game.permissions() | QFile::ExeOwner);
  EXPECT_FALSE(hall_->OnGroupLink(QUrl(QStringLiteral("http://127.0.0.1:1/[[[game|Rotora]]]"))));
  // The encoded "../../bin/sh" link must start nothing, so only the Rotora link starts a program.
  EXPECT_FALSE(hall_->OnGroupLink(QUrl(QStringLiteral("http://127.0.0.1:1/[[[game|..%2F..%2Fbin%2Fsh]]]"))));
  ASSERT_EQ(folder_.started.size(), 1u) << "only the program of the program folder";
  EXPECT_EQ(folder_.started[0].program, folder_.Path() + QStringLiteral("Rotora"));
  // Both arguments are "userId|password|GameServerIp", here "10001|pw|" followed by the configured
  // game server address.
  const QString token = QStringLiteral("10001|pw|%1").arg(hall_->Config().GameServerIp);
  EXPECT_EQ(folder_.started[0].arguments, (QStringList{token, token}));
  EXPECT_EQ(folder_.started[0].workDir, folder_.Path());

  EntryResult(1);
  // On the room list an ordinary address returns true. The percent-encoded "[[[GO_x_305_y]]]", as
  // the web engine reports it, is handled and yields a lookup for room 305; the checks look only
  // at that lookup.
  EXPECT_TRUE(hall_->OnRoomListLink(QUrl(QStringLiteral("http://127.0.0.1:1/room?GroupID=1"))));
  EXPECT_FALSE(hall_->OnRoomListLink(QUrl(QStringLiteral("http://127.0.0.1:1/%5B%5B%5BGO_x_305_y%5D%5D%5D"))));
  const auto lookups = peer_->SentWith(wire::RoomLookupRequest::kCmd);
  ASSERT_EQ(lookups.size(), 1u);
  EXPECT_EQ(wire::decode<wire::RoomLookupRequest>(wire::view(lookups[0].record))->rec.requestedRoomId, 305);
}

TEST_F(ScriptedHall, CloseHidesTheHallAndAfterAnEntryLeavesTheRoom) {
  // Closing a shown hall outside a room only hides it: no quit and no question.
  hall_->show();
  hall_->close();
  // This passes whether the hall ended hidden or minimised.
  EXPECT_FALSE(hall_->isVisible() && !hall_->isMinimized()) << "closing only hides the hall";
  EXPECT_EQ(folder_.quits, 0);
  EXPECT_TRUE(dialogs_.questions.isEmpty());

  hall_->showNormal();
  EntryResult(0);
  hall_->StartRoomEntry(305, QString(), 0);
  ASSERT_TRUE(RunUntil([&] { return hall_->RoomWindow() != nullptr; }));
  // After an entry the same close leaves the room instead: the window goes, NoRoomWindow returns
  // to 1, and the program still does not quit.
  hall_->close();
  EXPECT_FALSE(hall_->RoomWindow()) << "the close left the room";
  EXPECT_EQ(hall_->Session().NoRoomWindow, 1);
  EXPECT_FALSE(hall_->CloseLeavesRoom());
  EXPECT_EQ(folder_.quits, 0);

  // "退出" then asks before ending the program.
  dialogs_.confirmAnswer = true;
  // invokeMethod calls the click slot by name on whatever object is called btnExit.
  QMetaObject::invokeMethod(hall_->findChild<QObject*>(QStringLiteral("btnExit")), "click");
  EXPECT_EQ(dialogs_.questions.value(0), QStringLiteral("确定退出聊天大厅？"));
  EXPECT_EQ(folder_.quits, 1);
}

// Against the reference server, room 304 asks a ticket fee of 50, room 302 wants the password
// "8888", and room 306 is refused as closed.
TEST(ReferenceHall, TicketAndPasswordRoomsOfTheReferenceServer) {
  testing::ClientFolder folder;
  testing::RecordingBoxes boxes;
  testing::ScriptedDialogs dialogs;
  orv::testing::ReferenceServer server;
  ASSERT_TRUE(server.Started());
  testing::UseReferenceServer(server);
  TfrmHallForm hall;
  ASSERT_TRUE(testing::LogIn(hall));

  dialogs.confirmAnswer = true;
  hall.StartRoomEntry(304, QString(), 0);
  ASSERT_TRUE(RunUntil([&] { return hall.RoomWindow() != nullptr; }));
  EXPECT_EQ(dialogs.questions.value(0), QStringLiteral("进入该房间需要支付门票费用[50]金币，确定进入？"));
  EXPECT_EQ(hall.Session().GetRoomId(), 304);

  dialogs.inputAnswer = QStringLiteral("8888");
  hall.StartRoomEntry(302, QString(), 0);
  // The wait includes the room id because RoomWindow is still set from room 304.
  ASSERT_TRUE(RunUntil([&] { return hall.RoomWindow() != nullptr && hall.Session().GetRoomId() == 302; }));
  EXPECT_EQ(dialogs.inputs.value(0), QStringLiteral("房间密码|请输入房间密码:"));

  // Entering 306 while in room 302 shows the closed-room refusal.
  hall.StartRoomEntry(306, QString(), 0);
  ASSERT_TRUE(RunUntil([&] { return !boxes.boxes.empty(); }));
  EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("登陆失败,该房间已关闭"));
}

// The reference server's password room: a wrong password is told, then
// asked for again, and the right one enters.
TEST(ReferenceHall, AWrongRoomPasswordIsToldAndAskedForAgain) {
  testing::ClientFolder folder;
  testing::RecordingBoxes boxes;
  testing::ScriptedDialogs dialogs;
  orv::testing::ReferenceServer server;
  ASSERT_TRUE(server.Started());
  testing::UseReferenceServer(server);
  TfrmHallForm hall;
  ASSERT_TRUE(testing::LogIn(hall));

  // The first prompt takes "1111" from nextInputs and the second takes inputAnswer "8888". That
  // gives two prompts and one wrong-password box.
  dialogs.nextInputs = {QStringLiteral("1111")};
  dialogs.inputAnswer = QStringLiteral("8888");
  hall.StartRoomEntry(302, QString(), 0);
  ASSERT_TRUE(RunUntil([&] { return hall.RoomWindow() != nullptr && hall.Session().GetRoomId() == 302; }));
  EXPECT_EQ(dialogs.inputs.size(), 2);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("登陆失败,房间密码错误"));
}

// The room list's page (and the group tree) is reloaded for its online
// counts only while the user can see it: the hall shown, not minimised, on
// a tab other than the room's.
TEST_F(ScriptedHall, TheRoomPagesAreRefreshedOnlyWhileOnScreen) {
  // Waits until the first, maximised showing is done, so the timer state is settled before the
  // steps.
  ASSERT_TRUE(RunUntil([&] { return hall_->isMaximized(); }));  // the hall's first showing is done
  // The interval only has to lie between 30 and 60 seconds; the steps check only whether the timer
  // runs.
  const QTimer& refresh = hall_->RoomListRefresh();
  EXPECT_GE(refresh.interval(), 30000);
  EXPECT_LE(refresh.interval(), 60000);
  struct Step {
    const char* what;
    std::function<void()> act;
    bool refreshing;
  };
  const Step steps[] = {
      {"the hall shown", [] {}, true},
      {"the friends tab", [this] { hall_->ShowTab(2); }, true},
      {"minimised", [this] { hall_->showMinimized(); }, false},
      {"restored", [this] { hall_->showNormal(); }, true},
      {"hidden to the tray", [this] { hall_->hide(); }, false},
      {"shown again", [this] { hall_->show(); }, true},
      {"in a room",
       [this] {
         // ASSERT inside the lambda returns only from the lambda, so a failed entry does not stop
         // the loop and the later steps are still checked.
         EntryResult(0);
         hall_->StartRoomEntry(305, QString(), 0);
         ASSERT_TRUE(RunUntil([&] { return hall_->RoomWindow() != nullptr; }));
       },
       false},
      {"the hall tab beside the room", [this] { hall_->ShowTab(1); }, true},
      {"back to the room", [this] { hall_->ShowTab(5); }, false},
      {"the room left", [this] { hall_->LeaveRoomFromHall(); }, true},
  };
  // Steps run in order, each from the state the previous one left; "the room left" needs the room
  // entered by "in a room".
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(refresh.isActive(), s.refreshing) << s.what;
  }
}

}  // namespace
}  // namespace orv::shell
