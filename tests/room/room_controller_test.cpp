// The room's dispatcher and the handlers of the room login answer, the user
// list records, server maintenance and the profile answer; leave requests.
#include <gtest/gtest.h>

#include "room/room_dispatcher.h"
#include "room_test_env.h"
#include "wire/records/hall.h"
#include "wire/records/room_session.h"

namespace orv::room {
namespace {

using testing::Entry;
using testing::UserList;

wire::Bytes Header(std::int32_t cmd, std::size_t size = 12) {
  wire::Bytes b(size, 0);
  std::memcpy(b.data(), &cmd, 4);
  return b;
}

TEST(RoomDispatcher, RecognisesEveryRoomCommandAndDropsOthers) {
  RoomDispatcher d;
  for (std::int32_t cmd : RoomCommands())
    EXPECT_EQ(d.Dispatch(wire::view(Header(cmd))), DispatchResult::Recognised) << cmd;
  for (std::int32_t cmd : {0, 1, 904, 1001, 1003, 1016, 4051, 5006, 99999, -1})
    EXPECT_EQ(d.Dispatch(wire::view(Header(cmd))), DispatchResult::Dropped) << cmd;
  EXPECT_EQ(d.Dispatch(wire::view(Header(1042, 11))), DispatchResult::Dropped);
  EXPECT_FALSE(d.SetHandler(1001, [](wire::ByteView) {}));
  int calls = 0;
  ASSERT_TRUE(d.SetHandler(1042, [&](wire::ByteView) {
    ++calls;
    throw std::runtime_error("handler fault");
  }));
  EXPECT_EQ(d.Dispatch(wire::view(Header(1042))), DispatchResult::Failed);
  EXPECT_EQ(calls, 1);
}

struct ControllerFixture : ::testing::Test, testing::RoomFixture {
  void Deliver(const wire::Bytes& bytes, std::int32_t roomId = testing::kTestRoomId) {
    const auto record = testing::InRoom(bytes, roomId);
    room->Queue().Push(1, 0, record.data(), static_cast<std::int32_t>(record.size()), 7001);
    ASSERT_TRUE(orv::testing::RunUntil([&] { return room->Queue().Size() == 0; }));
  }
  wire::RoomLoginAnswer Answer() {
    wire::RoomLoginAnswer a;
    a.user.userId = 10001;
    a.user.nickName = "小明";
    a.user.gold = 500;
    a.room.roomId = 305;
    a.room.roomName = "测试房间";
    a.room.roomPort = 7001;
    a.publicMics[1].ip = 0x01020304;
    a.publicMics[1].port = 9002;
    a.privateMics[49].ip = 0x05060708;
    a.userTypeOrder[5] = 1;
    return a;
  }
};

TEST_F(ControllerFixture, SuccessfulRoomLogin) {
  room->StartRoom();
  EXPECT_EQ(Sent(1001).size(), 1u);
  Deliver(wire::encode(Answer()));
  EXPECT_EQ(session().InRoom, 1);
  EXPECT_EQ(session().PresenceOn, 1);
  EXPECT_EQ(session().CurrentUser.Info.gold, 500);
  EXPECT_EQ(session().RoomInfo.fixedValue, 3000);
  EXPECT_EQ(session().RoomInfo.roomName, "测试房间");
  EXPECT_EQ(session().UserTypeOrder[5], 1);
  // Every mic is served by the configured server at its own port.
  EXPECT_EQ(session().PublicMics[1].ip, s.cfg->ServerIp);
  EXPECT_EQ(session().PublicMics[1].port, 9002);
  EXPECT_EQ(session().PrivateMics[49].ip, s.cfg->ServerIp);
  EXPECT_EQ(Sent(4051).size(), 1u);  // the announcements are asked for
  EXPECT_EQ(sink.publicView, (std::vector<QString>{"SYS[成功登陆房间]"}));
  EXPECT_EQ(sink.entered, 1);
  EXPECT_EQ(lists().ChatTargets.rowCount(), 1);
  EXPECT_EQ(lists().ChatTargets.SelectedIndex(), 0);
}

TEST_F(ControllerFixture, RoomLoginOfAWrongLengthOrWithAnError) {
  for (std::size_t size : {1359u, 1361u}) {
    room->StartRoom();
    auto bytes = wire::encode(Answer());
    bytes.resize(size);
    Deliver(bytes);
    EXPECT_EQ(boxes.boxes.back().text, QStringLiteral("版本不同，请重新下载")) << size;
  }
  EXPECT_EQ(session().InRoom, 0);
  EXPECT_EQ(sink.closed, 0);
  // Closing now sends no leave request from the leave steps.
  room->ExitRoom();
  EXPECT_TRUE(Sent(1003).empty());
  auto a = Answer();
  a.result = wire::LoginResult::KickedRecently;
  room->StartRoom();
  Deliver(wire::encode(a));
  EXPECT_EQ(boxes.boxes.back().caption, QStringLiteral("失败"));
  EXPECT_EQ(boxes.boxes.back().text, QStringLiteral("你曾经被本房间的管理员踢出，将被限制登陆10分钟"));
  EXPECT_EQ(sink.closed, 1);
  EXPECT_EQ(session().InRoom, 0);
  EXPECT_EQ(RoomLoginErrorText(14), QStringLiteral("未知错误"));
}

TEST_F(ControllerFixture, LeaveRequestsWhenClosingAndWhenFreed) {
  Deliver(wire::encode(Answer()));
  room->ExitRoom();  // five copies while in the room
  EXPECT_EQ(Sent(1003).size(), 5u);
  room->ExitRoom();  // not in the room any more
  EXPECT_EQ(Sent(1003).size(), 5u);
  room.reset();  // destruction sends five more, always
  EXPECT_EQ(Sent(1003).size(), 10u);
}

TEST_F(ControllerFixture, UserListRecordsAndMessages) {
  Deliver(wire::encode(Answer()));
  Deliver(wire::encode(UserList({Entry(10001, "小明", 3), Entry(2, "小红", 2)})));
  EXPECT_EQ(sink.publicView.size(), 1u);  // the initial list announces nobody
  Deliver(wire::encode(UserList({Entry(5, "新人", 5)})));
  EXPECT_EQ(sink.publicView.back(), QStringLiteral("ENTER5[新人]"));
  // 1014 and 1015 of other lengths are ignored.
  wire::UserLeftNotice left;
  left.userId = 5;
  auto leftBytes = wire::encode(left);
  leftBytes.push_back(0);
  Deliver(leftBytes);
  EXPECT_NE(lists().Users.FindUser(5), nullptr);
  Deliver(wire::encode(left));
  EXPECT_EQ(lists().Users.FindUser(5), nullptr);
  EXPECT_EQ(sink.publicView.back(), QStringLiteral("SYS[新人 退出房间]"));
  // With "屏蔽进出消息" nothing is announced.
  room->Switches().hideInOut = true;
  const auto shown = sink.publicView.size();
  Deliver(wire::encode(UserList({Entry(6, "again", 5)})));
  left.userId = 6;
  Deliver(wire::encode(left));
  EXPECT_EQ(sink.publicView.size(), shown);
  // The own account leaving (logged in elsewhere, or removed by the room):
  // the leave steps, the reason and the offer to log in again.
  left.userId = 10001;
  Deliver(wire::encode(left));
  ASSERT_EQ(boxes.offers.size(), 1u);
  EXPECT_EQ(boxes.offers.back(), QStringLiteral("该帐号已在别外登陆，你被迫下线"));
  EXPECT_EQ(session().InRoom, 0);
  EXPECT_EQ(Sent(1003).size(), 5u);
}

// The presence timer runs from the room login answer, set for when the next
// presence is due (never sooner than a second), and not after the window closed.
TEST_F(ControllerFixture, ThePresenceTimerRunsFromTheLoginAnswerUntilTheWindowCloses) {
  room->StartRoom();
  EXPECT_FALSE(room->PresenceTimer().isActive());  // nothing to send before the answer
  Deliver(wire::encode(Answer()));
  ASSERT_TRUE(room->PresenceTimer().isActive());
  EXPECT_TRUE(room->PresenceTimer().isSingleShot());
  // No presence sent yet: it is due at once, and goes out within a second as before.
  EXPECT_EQ(room->PresenceTimer().interval(), 1000);
  room->Net().Tick();
  ASSERT_EQ(Sent(1004).size(), 1u);
  EXPECT_GT(room->Net().MillisecondsToPresence(), 9'000u);
  room->StopReceiving();
  EXPECT_FALSE(room->PresenceTimer().isActive());
}

// The room stops acknowledging (server gone, way cut, or it let the user go
// unheard): after 45 s without an acknowledgement the window says so once,
// stops the presence and the room, and offers to log in again.
TEST_F(ControllerFixture, ARoomThatNoLongerAnswersIsNoticedOnce) {
  using namespace std::chrono_literals;
  const auto t0 = std::chrono::steady_clock::now();
  room->StartRoom();
  Deliver(wire::encode(Answer()));
  ASSERT_EQ(session().InRoom, 1);

  room->CheckRoomAnswers(t0 + 60s);  // a client that keeps no acknowledgement times
  EXPECT_TRUE(boxes.offers.empty());

  client->lastAcknowledged = t0;
  room->CheckRoomAnswers(t0 + 44s);
  EXPECT_TRUE(boxes.offers.empty());
  EXPECT_FALSE(room->Suspended());
  client->lastAcknowledged = t0 + 40s;  // a presence answered
  room->CheckRoomAnswers(t0 + 60s);
  EXPECT_TRUE(boxes.offers.empty());

  room->CheckRoomAnswers(t0 + 85s);
  ASSERT_EQ(boxes.offers.size(), 1u);
  EXPECT_EQ(boxes.offers[0], RoomGoneText());
  EXPECT_TRUE(room->Suspended());
  EXPECT_EQ(session().InRoom, 0);
  EXPECT_EQ(session().PresenceOn, 0);
  EXPECT_TRUE(sink.privateView.back().contains(RoomGoneText()));
  room->CheckRoomAnswers(t0 + 200s);
  EXPECT_EQ(boxes.offers.size(), 1u);
}

TEST_F(ControllerFixture, MaintenanceProfileAndIgnoredCommands) {
  Deliver(Header(5007));
  Deliver(Header(4444));
  EXPECT_TRUE(sink.privateView.empty());
  Deliver(Header(917));
  EXPECT_EQ(sink.privateView.back(), QStringLiteral("SYS[服务器维护,所有功能暂时无法使用,请稍后重新登陆！]"));
  EXPECT_EQ(sink.suspended, 1);
  wire::UserInfoAnswer profile;
  Deliver(wire::encode(profile));
  EXPECT_EQ(boxes.boxes.back().text, QStringLiteral("修改资料成功，重新进入生效！"));
  profile.result = 1;
  Deliver(wire::encode(profile));
  EXPECT_EQ(boxes.boxes.back().text, QStringLiteral("修改资料失败！"));
}

// A room login answer counts once per login: later ones, of any length, are
// ignored, so a resent or hostile 1002 neither stacks up boxes nor re-enters.
TEST_F(ControllerFixture, LaterRoomLoginAnswersAreIgnored) {
  room->StartRoom();
  Deliver(wire::encode(Answer()));
  ASSERT_EQ(session().InRoom, 1);
  const auto entered = sink.entered;
  for (std::size_t size : {1360u, 1359u, 1361u, 12u}) {
    auto bytes = wire::encode(Answer());
    bytes.resize(size);
    Deliver(bytes);
  }
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(sink.entered, entered);
  EXPECT_EQ(sink.clears, 1);
  // A wrong length before the room is entered shows its box once.
  room->ExitRoom();
  room->StartRoom();
  for (int i = 0; i < 3; ++i) {
    auto bytes = wire::encode(Answer());
    bytes.resize(1000);
    Deliver(bytes);
  }
  EXPECT_EQ(boxes.boxes.size(), 1u);
}

// Records that name another room in their header are not this room's; the
// site's own notices may name any room.
TEST_F(ControllerFixture, RecordsOfAnotherRoomAreIgnored) {
  Deliver(wire::encode(Answer()), 306);
  EXPECT_EQ(session().InRoom, 0);
  Deliver(wire::encode(Answer()));
  ASSERT_EQ(session().InRoom, 1);
  Deliver(wire::encode(UserList({Entry(2, "小红", 2)})), 306);
  Deliver(wire::encode(UserList({Entry(3, "阿强", 2)})), 0);
  EXPECT_EQ(lists().Users.FindUser(2), nullptr);
  EXPECT_EQ(lists().Users.FindUser(3), nullptr);
  EXPECT_EQ(RoomDispatcher::RoomOf(wire::view(Header(1042, 11))), 0);
  Deliver(Header(917), 306);
  EXPECT_EQ(sink.suspended, 1);
}

// Records arriving on the packet client's thread reach the handlers in order.
TEST_F(ControllerFixture, RecordsFromThePacketClientReachTheHandlers) {
  Deliver(wire::encode(Answer()));
  s.cfg->ServerIp = protocol::testing::Address("127.0.0.1");
  const auto list = testing::InRoom(wire::encode(UserList({Entry(2, "小红", 2), Entry(3, "阿强", 2)})));
  ASSERT_TRUE(client->Deliver(s.cfg->ServerIp, 7001, std::string(list.begin(), list.end())));
  ASSERT_TRUE(orv::testing::RunUntil([&] { return lists().ListUser.rowCount() == 2; }));
}

}  // namespace
}  // namespace orv::room
