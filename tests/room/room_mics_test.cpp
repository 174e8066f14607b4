// The room's microphones without widgets: the mic menu's requests, the
// answers, the mic list with its queue, the own mic state that drives the
// session's sender; and what the video windows do to pictures and levels.
#include <gtest/gtest.h>

#include "av/null_av_engine.h"
#include "room/video_picture.h"
#include "room_test_env.h"
#include "wire/records/room_mics.h"

namespace orv::room {
namespace {

using testing::Entry;
using testing::UserList;

struct RecordingMics : MicWindowSink {
  struct Shown {
    int number;
    std::int32_t userId;
    QString caption;
    bool userChanged;
    bool operator==(const Shown&) const = default;
  };
  void ShowPublicMic(int number, std::int32_t userId, const QString& caption, std::uint8_t, bool changed) override {
    shown.push_back({number, userId, caption, changed});
  }
  void SetMicQueueCaption(const QString& caption) override { queueCaption = caption; }
  void HideLocalVideo() override { ++hidden; }
  void SetPublicDelays(std::int32_t ms) override { delays.push_back(ms); }
  std::vector<Shown> shown;
  QString queueCaption;
  int hidden = 0;
  std::vector<std::int32_t> delays;
};

struct RoomMicsFixture : ::testing::Test, testing::RoomFixture {
  RoomMicsFixture() {
    room->Mics().SetSink(&mics);
    room->Mics().SetClock([this] { return tick; });
    session().InRoom = 1;
  }
  // As the room server sends it: with the room's id in the header.
  void Deliver(const wire::Bytes& record) {
    const auto stamped = testing::InRoom(record);
    room->DispatchRoomPacket(wire::view(stamped));
  }
  av::NullRoomAvSender& Sender() { return dynamic_cast<av::NullRoomAvSender&>(*session().AvSender); }
  // The key field of the mic requests sent so far.
  std::vector<std::pair<std::uint8_t, std::int32_t>> MicRequests() const {
    std::vector<std::pair<std::uint8_t, std::int32_t>> out;
    for (const auto& r : Sent(wire::MicRequest::kCmd)) {
      auto m = wire::decodeExact<wire::MicRequest>(wire::view(wire::Bytes(r.begin(), r.end())));
      if (m) out.emplace_back(static_cast<std::uint8_t>(m->kind), m->key);
    }
    return out;
  }
  static wire::Bytes State(std::int32_t user, wire::MicState state, std::int16_t index) {
    wire::UserStateNotice n;
    n.userId = user;
    n.micState = state;
    n.micIndex = index;
    return wire::encode(n);
  }

  RecordingMics mics;
  std::uint32_t tick = 5000;
};

TEST_F(RoomMicsFixture, MicRequestAnswersSayWhatHappened) {
  // The private mics as the room login names them: mic n at port 20000 + n − 1.
  for (std::size_t i = 0; i < session().PrivateMics.size(); ++i)
    session().PrivateMics[i].port = static_cast<std::uint16_t>(20000 + i);
  struct Case {
    std::uint8_t result;
    std::uint8_t kind;
    std::uint16_t port;
    bool invited;      // a manager's invitation (1051 kind 4) came first
    const char* text;  // the system line's text
  } cases[] = {
      {0, 0, 0, false, "放麦操作成功，你现在是下麦状态"},
      {0, 1, 0, false, "您已被排入麦序中，请等待管理员邀请您上麦"},
      {0, 2, 0, false, "您已上公麦"},  // taken by himself, or his turn in the queue
      {0, 2, 0, true, "您已被邀请上公麦"},
      {0, 2, 0, false, "您已上公麦"},  // the invitation was told once
      {0, 3, 20000, false, "申请上私麦成功，系统分配您使用1号私麦"},
      {0, 4, 20007, false, "申请上私麦成功，系统分配您使用8号私麦"},
      {0, 5, 20049, false, "申请上私麦成功，系统分配您使用50号私麦"},
      {1, 2, 0, false, "申请上麦失败"},
      {0, 9, 0, false, ""},  // a kind of no meaning: an empty line
  };
  for (const Case& c : cases) {
    sink.privateView.clear();
    if (c.invited) room->Mics().InvitedToPublicMic();
    wire::MicRequestAnswer a;
    a.result = c.result;
    a.kind = static_cast<wire::MicState>(c.kind);
    a.privateMicPort = c.port;
    Deliver(wire::encode(a));
    EXPECT_EQ(sink.privateView, (std::vector<QString>{QStringLiteral("SYS[%1]").arg(QString::fromUtf8(c.text))}));
  }
  // An invitation followed by his own request: the answer is to his request.
  room->Mics().InvitedToPublicMic();
  room->Mics().RequestPublicMic();
  sink.privateView.clear();
  wire::MicRequestAnswer taken;
  taken.kind = wire::MicState::Public;
  Deliver(wire::encode(taken));
  EXPECT_EQ(sink.privateView, std::vector<QString>{QStringLiteral("SYS[您已上公麦]")});
  // A port the room login did not name is numbered from the ports' base.
  EXPECT_EQ(PrivateMicNumber(20077, session().PrivateMics), 77);
  // Another length is not an answer.
  sink.privateView.clear();
  wire::Bytes longer = wire::encode(wire::MicRequestAnswer{});
  longer.push_back(0);
  Deliver(longer);
  EXPECT_TRUE(sink.privateView.empty());

  wire::MicGrabAnswer grab;
  Deliver(wire::encode(grab));
  grab.result = 1;
  Deliver(wire::encode(grab));
  EXPECT_EQ(
      sink.privateView,
      (std::vector<QString>{QStringLiteral("<Font color=\"0000FF\" size=2>【房间消息】您的发言请求已被系统接受</font>"),
                            QStringLiteral("<Font color=\"FF0000\" size=2>【房间消息】抢麦失败</font>")}));
}

TEST_F(RoomMicsFixture, TheMicMenuOpensAtMostOnceASecond) {
  EXPECT_TRUE(room->Mics().OpenMicMenu());
  tick += 999;
  EXPECT_FALSE(room->Mics().OpenMicMenu());
  EXPECT_EQ(sink.privateView, (std::vector<QString>{"SYS[您抢麦的次数太多，请稍后再试]"}));
  tick += 1;
  EXPECT_TRUE(room->Mics().OpenMicMenu());
  // Across a wrap of the tick.
  tick = 0xFFFFFF00u;
  EXPECT_TRUE(room->Mics().OpenMicMenu());
  tick += 0x200;
  EXPECT_FALSE(room->Mics().OpenMicMenu());
}

TEST_F(RoomMicsFixture, PrivateMicRequestsNeedTheRoomAndTheRight) {
  session().CurrentUser.Info.userType = 5;
  session().RoomInfo.noPrivateMic = 1;
  room->Mics().RequestPrivateMic(wire::MicState::PrivateOpen);
  session().RoomInfo.noPrivateMic = 0;
  room->Mics().RequestPrivateMic(wire::MicState::PrivateVip);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("本房间不开放私麦"));
  EXPECT_EQ(boxes.boxes[1].text, QStringLiteral("您没有自由上私麦权限"));
  EXPECT_TRUE(MicRequests().empty());

  roomRights.LoadRoomRights({{5, kPrivateMic, 1}});
  room->Mics().RequestPublicMic();
  room->Mics().RequestPrivateMic(wire::MicState::PrivateVip);
  for (int i = 0; i < 50; ++i) room->Mics().RequestPrivateMic(wire::MicState::PrivateConfirm);
  const auto sent = MicRequests();
  ASSERT_EQ(sent.size(), 52u);
  EXPECT_EQ(sent[0], (std::pair<std::uint8_t, std::int32_t>{2, 0}));
  EXPECT_EQ(sent[1], (std::pair<std::uint8_t, std::int32_t>{4, 0}));
  for (std::size_t i = 2; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].first, 5);
    EXPECT_GE(sent[i].second, 1399);
    EXPECT_LE(sent[i].second, 11398);
  }
  EXPECT_EQ(session().PrivateMicKey, sent.back().second);
}

TEST_F(RoomMicsFixture, TheMicListShowsThePublicMicsAndTheQueueInItsOrder) {
  Deliver(wire::encode(UserList({Entry(10002, "阿红", 20), Entry(10003, "阿强", 1)})));
  wire::MicList list;
  list.publicMicUsers = {10002, 0, 20000};  // 20000 is not known yet
  list.queue = {10003, 30000, 10002};
  Deliver(wire::encode(list));
  EXPECT_EQ(mics.shown, (std::vector<RecordingMics::Shown>{{1, 10002, QStringLiteral("阿红"), true},
                                                           {2, 0, QStringLiteral("空闲"), false},
                                                           {3, 20000, QStringLiteral("20000"), true}}));
  EXPECT_EQ(lists().ListMic.Ids(), (std::vector<std::int32_t>{10003, 30000, 10002}));
  EXPECT_EQ(mics.queueCaption, QStringLiteral("麦序(3)"));

  // The same list again changes no window; his arrival names mic 3.
  mics.shown.clear();
  list.queue.clear();
  Deliver(wire::encode(list));
  EXPECT_EQ(mics.shown, (std::vector<RecordingMics::Shown>{{2, 0, QStringLiteral("空闲"), false}}));
  EXPECT_TRUE(lists().ListMic.Ids().empty());
  EXPECT_EQ(mics.queueCaption, QStringLiteral("麦序(0)"));
  mics.shown.clear();
  Deliver(wire::encode(UserList({Entry(20000, "新人", 1)})));
  EXPECT_EQ(mics.shown, (std::vector<RecordingMics::Shown>{{3, 20000, QStringLiteral("新人"), false}}));
  // Mic 1 freed.
  mics.shown.clear();
  list.publicMicUsers = {0, 0, 20000};
  Deliver(wire::encode(list));
  EXPECT_EQ(mics.shown.front(), (RecordingMics::Shown{1, 0, QStringLiteral("空闲"), true}));
}

TEST_F(RoomMicsFixture, TheOwnMicStateStartsAndStopsTheSender) {
  Deliver(wire::encode(UserList({Entry(10001, "小明", 1)})));
  session().PublicMics[1] = {0x0100007F, 20102};
  session().PrivateMics[7] = {0x0100007F, 20007};
  auto& sender = Sender();
  // A public mic: sending with the session's proof, no local pictures.
  Deliver(State(10001, wire::MicState::Public, 1));
  EXPECT_TRUE(sender.connected());
  EXPECT_EQ(sender.connectedUserId(), 10001);
  EXPECT_EQ(sender.connectedPort(), 20102);
  EXPECT_EQ(sender.proof(), (av::MediaProof{av::MediaProof::Kind::kRoomSession, session().SessionKey}));
  EXPECT_FALSE(sender.started());
  EXPECT_EQ(mics.delays, (std::vector<std::int32_t>{300}));
  // Off the mics: stopped, the local video window hidden.
  Deliver(State(10001, wire::MicState::None, -1));
  EXPECT_FALSE(sender.connected());
  EXPECT_EQ(mics.hidden, 1);
  // A private mic also starts the local pictures.
  Deliver(State(10001, wire::MicState::PrivateVip, 7));
  EXPECT_EQ(sender.connectedPort(), 20007);
  EXPECT_TRUE(sender.started());
  // Indexes the room does not have change nothing; nor does another user's state.
  sender.clearCalls();
  Deliver(State(10001, wire::MicState::Public, 3));
  Deliver(State(10001, wire::MicState::PrivateOpen, 50));
  Deliver(State(10001, wire::MicState::Public, -1));
  EXPECT_TRUE(sender.calls().empty());
  Deliver(wire::encode(UserList({Entry(10002, "阿红", 20)})));
  Deliver(State(10002, wire::MicState::None, -1));
  EXPECT_TRUE(sender.calls().empty());
  // "下麦" asks and stops at once.
  room->Mics().ReleaseMic();
  EXPECT_EQ(MicRequests().back(), (std::pair<std::uint8_t, std::int32_t>{0, 0}));
  EXPECT_FALSE(sender.connected());
}

TEST_F(RoomMicsFixture, AVideoWindowsMenuChoosesTargetsAndCancelsAMic) {
  Deliver(wire::encode(UserList({Entry(10001, "小明", 20), Entry(10002, "阿红", 1)})));
  Deliver(State(10002, wire::MicState::Public, 0));
  auto& logic = room->Mics();
  logic.ChooseChatTarget(10002);
  logic.ChooseGiftTarget(10002);
  logic.ChooseChatTarget(10001);  // oneself: no target
  logic.ChooseChatTarget(55555);  // nobody known
  EXPECT_EQ(session().SelectedUserId, 10002);
  EXPECT_GE(lists().ChatTargets.FindTarget(10002), 0);
  EXPECT_LT(lists().ChatTargets.FindTarget(10001), 0);
  EXPECT_GE(lists().GiftTargets.FindTarget(10002), 0);
  // Another's mic needs the management right over him; one's own may always be left.
  EXPECT_FALSE(logic.MayCancelMicOf(10002));
  logic.CancelMicOf(10002);
  EXPECT_TRUE(Sent(1051).empty());
  mngRights.LoadMngRights({{20, kMicProgram, 1, 1}});
  session().CurrentUser.Info.userType = 20;
  EXPECT_TRUE(logic.MayCancelMicOf(10002));
  logic.CancelMicOf(10002);
  ASSERT_EQ(Sent(1051).size(), 1u);
  EXPECT_TRUE(logic.MayCancelMicOf(10001));
  logic.CancelMicOf(10001);
  EXPECT_EQ(MicRequests().back(), (std::pair<std::uint8_t, std::int32_t>{0, 0}));
}

TEST(VideoPicture, VolumeBarPercentages) {
  const std::pair<std::int32_t, int> cases[] = {{-5, 0},  {0, 0},     {40, 0},     {41, 1},     {120, 2},
                                                {200, 2}, {4000, 50}, {7960, 100}, {8000, 100}, {32767, 100}};
  for (auto [level, percent] : cases) EXPECT_EQ(VolumePercent(level), percent) << level;
}

TEST(VideoPicture, ContrastMovesValuesAwayFromTheMiddle) {
  const std::pair<int, int> cases[] = {{0, 0}, {20, 4}, {100, 96}, {127, 127}, {128, 128}, {200, 211}, {255, 255}};
  for (auto [in, out] : cases) EXPECT_EQ(RaiseContrast(static_cast<std::uint8_t>(in), kFrameContrast), out) << in;
  std::uint8_t pixels[] = {0, 100, 200};
  RaiseContrast(pixels, kFrameContrast);
  EXPECT_EQ(pixels[1], 96);
  EXPECT_EQ(pixels[2], 211);
}

}  // namespace
}  // namespace orv::room
