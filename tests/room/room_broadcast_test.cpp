// The site-wide broadcast without widgets: asking needs the right, the answer
// starts or refuses the user's sending, the stop ends it, and the state names
// whom the broadcast window shows.
#include <gtest/gtest.h>

#include "av/null_av_engine.h"
#include "room_test_env.h"
#include "wire/records/room_mics.h"

namespace orv::room {
namespace {

struct RecordingBroadcast : BroadcastSink {
  void ShowBroadcast(std::int32_t userId, const QString& caption, std::uint32_t, std::uint16_t port) override {
    shown.emplace_back(userId, caption, port);
  }
  std::vector<std::tuple<std::int32_t, QString, std::uint16_t>> shown;
};

struct BroadcastFixture : ::testing::Test, testing::RoomFixture {
  BroadcastFixture() {
    room->Broadcast().SetSink(&window);
    room->Broadcast().SetHallRequests([this] { ++requests; }, [this] { ++releases; });
    session().InRoom = 1;
    session().BroadcastPort = 20200;
    session().PrivateMics[0] = {0x0100007F, 20000};
  }
  void Deliver(const wire::Bytes& record, std::int32_t roomId = testing::kTestRoomId) {
    const auto stamped = testing::InRoom(record, roomId);
    room->DispatchRoomPacket(wire::view(stamped));
  }
  av::NullRoomAvSender& Sender() { return dynamic_cast<av::NullRoomAvSender&>(*session().AvSender); }
  static wire::Bytes State(std::int32_t user, const std::string& nick) {
    wire::BroadcastStateNotice n;
    n.userId = user;
    n.nickName = nick;
    return wire::encode(n);
  }

  RecordingBroadcast window;
  int requests = 0, releases = 0;
};

TEST_F(BroadcastFixture, AskingNeedsTheRightAndTheAnswerStartsTheSending) {
  room->Broadcast().RequestBroadcast();
  EXPECT_EQ(requests, 0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "您没有全站直播权限");
  roomRights.LoadRoomRights({{1, kGlobalBroadcast, 1}});
  session().CurrentUser.Info.userType = 1;
  room->Broadcast().RequestBroadcast();
  EXPECT_EQ(requests, 1);

  wire::BroadcastMicAnswer answer;
  answer.userId = 10001;
  answer.result = 1;
  Deliver(wire::encode(answer));
  EXPECT_FALSE(Sender().connected());
  answer.userId = 10002;  // another user's answer
  answer.result = 0;
  Deliver(wire::encode(answer));
  EXPECT_FALSE(Sender().connected());
  answer.userId = 10001;
  Deliver(wire::encode(answer));
  EXPECT_EQ(sink.privateView,
            (std::vector<QString>{"SYS[申请全站直播失败]", "SYS[申请全站直播成功,现在本站所有用户均可看到您的图象]"}));
  EXPECT_TRUE(Sender().connected());
  EXPECT_EQ(Sender().connectedPort(), 20200);
  EXPECT_TRUE(Sender().started());

  // Only while he is the one broadcasting does "下麦" give it up.
  room->Broadcast().ReleaseOwnBroadcast();
  EXPECT_EQ(releases, 0);
  Deliver(State(10001, "小明"), 999);  // the state may name any room
  room->Broadcast().ReleaseOwnBroadcast();
  EXPECT_EQ(releases, 1);
  EXPECT_FALSE(Sender().connected());

  // The stop for him ends his sending; a cut one or another user's does not.
  Deliver(wire::encode(answer));
  wire::BroadcastStoppedNotice stopped;
  stopped.userId = 10002;
  Deliver(wire::encode(stopped));
  EXPECT_TRUE(Sender().connected());
  stopped.userId = 10001;
  auto cut = wire::encode(stopped);
  cut.pop_back();
  Deliver(cut);
  EXPECT_TRUE(Sender().connected());
  Deliver(wire::encode(stopped));
  EXPECT_FALSE(Sender().connected());
}

TEST_F(BroadcastFixture, TheStateNamesWhomTheWindowShows) {
  Deliver(State(10007, "代理阿芳"));
  Deliver(State(0, ""));
  auto cut = State(10007, "代理阿芳");
  cut.pop_back();
  Deliver(cut);
  session().BroadcastPort = 0;  // a site without the broadcast
  Deliver(State(10007, "代理阿芳"));
  EXPECT_EQ(window.shown, (std::vector<std::tuple<std::int32_t, QString, std::uint16_t>>{{10007, "代理阿芳", 20200},
                                                                                         {0, "空闲", 0}}));
}

}  // namespace
}  // namespace orv::room
