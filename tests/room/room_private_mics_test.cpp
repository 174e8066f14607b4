// The private microphones without widgets: asking to watch one, the owner's
// request panel and answers, the requester's answers, the permission that
// stores the owner's key, and the open/close notices.
#include <gtest/gtest.h>

#include "room_test_env.h"
#include "wire/records/room_mics.h"
#include "wire/records/room_relay.h"

namespace orv::room {
namespace {

using testing::Entry;
using testing::UserList;

struct RecordingPrivateMics : PrivateMicSink {
  struct Window {
    std::int32_t owner;
    QString caption;
    std::uint16_t port;
    bool operator==(const Window&) const = default;
  };
  bool RequestPanelVisible() const override { return panelUser != 0; }
  void ShowVideoRequest(std::int32_t userId, const QString& info, int) override {
    panelUser = userId;
    panelInfo = info;
  }
  void HideVideoRequest() override { panelUser = 0; }
  void OpenPrivateWindow(std::int32_t owner, const QString& caption, std::uint32_t, std::uint16_t port) override {
    windows.push_back({owner, caption, port});
  }
  void ClosePrivateWindow(std::int32_t owner) override {
    std::erase_if(windows, [&](auto& w) { return w.owner == owner; });
  }

  std::int32_t panelUser = 0;
  QString panelInfo;
  std::vector<Window> windows;
};

struct PrivateMicsFixture : ::testing::Test, testing::RoomFixture {
  PrivateMicsFixture() {
    room->PrivateMics().SetSink(&sink_);
    session().InRoom = 1;
    for (int i = 0; i < foundation::TBChatCFG::kPrivateMicCount; ++i)
      session().PrivateMics[static_cast<std::size_t>(i)] = {0x0100007F, static_cast<std::uint16_t>(20000 + i)};
    auto owner = Entry(10002, "阿红", 1);
    owner.state.micState = wire::MicState::PrivateConfirm;
    owner.state.micIndex = 4;
    auto open = Entry(10003, "阿强", 1);
    open.state.micState = wire::MicState::PrivateOpen;
    open.state.micIndex = 5;
    Deliver(wire::encode(UserList({Entry(10001, "小明", 1), owner, open, Entry(10004, "小李", 1)})));
  }
  void Deliver(const wire::Bytes& record) {
    const auto stamped = testing::InRoom(record);
    room->DispatchRoomPacket(wire::view(stamped));
  }
  static wire::Bytes Request(std::int32_t from) {
    wire::PrivateVideoRequest r;
    r.sender.userId = from;
    r.targetUserId = 10001;
    return wire::encode(r);
  }
  static wire::Bytes Answer(std::int32_t requester, std::int32_t owner, wire::PrivateVideoResult result,
                            std::int32_t index) {
    wire::PrivateVideoAnswer a;
    a.requesterId = requester;
    a.ownerId = owner;
    a.result = result;
    a.privateMicIndex = index;
    return wire::encode(a);
  }
  // (target, key) of the 2133 sent.
  std::vector<std::pair<std::int32_t, std::int32_t>> VideoRequests() const {
    std::vector<std::pair<std::int32_t, std::int32_t>> out;
    for (const auto& r : Sent(wire::PrivateVideoRequest::kCmd)) {
      auto m = wire::decodeExact<wire::PrivateVideoRequest>(wire::view(wire::Bytes(r.begin(), r.end())));
      if (m) out.emplace_back(m->targetUserId, m->key);
    }
    return out;
  }
  // (target, closed) of the 13001 notices relayed.
  std::vector<std::pair<std::int32_t, int>> Notices() const {
    std::vector<std::pair<std::int32_t, int>> out;
    for (const auto& r : Sent(wire::RelayToUser::kCmd)) {
      auto relay = wire::decode<wire::RelayToUser>(wire::view(wire::Bytes(r.begin(), r.end())));
      if (!relay) continue;
      auto m = relay->rec.payloadAs<wire::VideoConnMessage>();
      if (m) out.emplace_back(relay->rec.targetUserId, m->closed);
    }
    return out;
  }

  RecordingPrivateMics sink_;
};

TEST_F(PrivateMicsFixture, AskingToWatchCarriesTheOwnersKeyOnlyForAConfirmKindMic) {
  auto& mics = room->PrivateMics();
  mics.ConnectPrivateMic(10003);  // open to everybody
  mics.ConnectPrivateMic(10002);  // needs confirmation, no key yet
  mics.ConnectPrivateMic(10004);  // on no mic
  mics.ConnectPrivateMic(10001);  // himself
  mics.ConnectPrivateMic(55555);  // unknown
  mics.ConnectPrivateMic(0);
  // The owner's permission stores his key; the next request carries it.
  wire::VideoPermissionNotice grant;
  grant.ownerId = 10002;
  grant.videoKey = 4321;
  Deliver(wire::encode(grant));
  mics.ConnectPrivateMic(10002);
  EXPECT_EQ(VideoRequests(),
            (std::vector<std::pair<std::int32_t, std::int32_t>>{{10003, 0}, {10002, 0}, {10002, 4321}}));
  EXPECT_EQ(lists().Users.FindUser(10002)->VideoKey, 4321);
  EXPECT_EQ(sink.privateView, (std::vector<QString>{"SYS[阿红 已允许你观看视频]"}));
  // A permission naming an unknown user changes nothing.
  grant.ownerId = 55555;
  Deliver(wire::encode(grant));
  EXPECT_EQ(sink.privateView.size(), 1u);
}

TEST_F(PrivateMicsFixture, TheOwnerAnswersRequestsOneAtATime) {
  auto& mics = room->PrivateMics();
  Deliver(Request(10003));
  EXPECT_EQ(sink_.panelUser, 10003);
  EXPECT_EQ(sink_.panelInfo, "阿强(10003)");
  // Another request while the panel shows: it waits, and the panel toggles away.
  Deliver(Request(10004));
  Deliver(Request(55555));  // nobody known: ignored
  EXPECT_EQ(sink_.panelUser, 0);
  EXPECT_EQ(mics.Requests().Count(), 1u);
  // The answer goes to the request shown last; the next toggle shows the waiting one.
  mics.AnswerShownRequest(true);
  EXPECT_EQ(sink_.panelUser, 10004);
  mics.AnswerShownRequest(false);
  EXPECT_EQ(sink_.panelUser, 0);
  std::vector<std::tuple<std::int32_t, std::int32_t, int>> answers;
  for (const auto& r : Sent(wire::PrivateVideoAnswer::kCmd)) {
    auto a = wire::decodeExact<wire::PrivateVideoAnswer>(wire::view(wire::Bytes(r.begin(), r.end())));
    ASSERT_TRUE(a);
    answers.emplace_back(a->requesterId, a->ownerId, static_cast<int>(a->result));
  }
  EXPECT_EQ(answers, (std::vector<std::tuple<std::int32_t, std::int32_t, int>>{{10003, 10001, 0}, {10004, 10001, 3}}));
  // A request record of another length is nobody's.
  auto longer = Request(10003);
  longer.push_back(0);
  Deliver(longer);
  EXPECT_EQ(sink_.panelUser, 0);
}

TEST_F(PrivateMicsFixture, TheRequesterIsToldTheAnswerAndAnAcceptedOneOpensTheWindow) {
  using R = wire::PrivateVideoResult;
  struct Case {
    R result;
    const char* text;  // empty: no system line
    bool opens;
  } cases[] = {
      {R::NoRight, "连接阿红(10002)的视频失败，权限不够", false},
      {R::Pending, "连接阿红(10002)的视频的请求已发出，请等待...", false},
      {R::Refused, "连接阿红(10002)的视频请求被对方拒绝", false},
      {static_cast<R>(9), "", true},
      {R::Accepted, "连接阿红(10002)的视频成功", true},
  };
  for (const auto& c : cases) {
    sink.privateView.clear();
    Deliver(Answer(10001, 10002, c.result, 4));
    const std::vector<QString> expected =
        *c.text ? std::vector<QString>{QStringLiteral("SYS[%1]").arg(QString::fromUtf8(c.text))}
                : std::vector<QString>{};
    EXPECT_EQ(sink.privateView, expected) << static_cast<int>(c.result);
    EXPECT_EQ(sink_.windows.size(), c.opens ? 1u : 0u) << static_cast<int>(c.result);
  }
  ASSERT_EQ(sink_.windows.size(), 1u);
  EXPECT_EQ(sink_.windows[0], (RecordingPrivateMics::Window{10002, "阿红", 20004}));
  EXPECT_EQ(Notices(), (std::vector<std::pair<std::int32_t, int>>{{10002, 0}})) << "only the accepted answer";

  // The owner's next state change closes his window; so does his leaving.
  wire::UserStateNotice state;
  state.userId = 10002;
  state.micIndex = -1;
  Deliver(wire::encode(state));
  EXPECT_TRUE(sink_.windows.empty());
  // The window's close button tells the owner.
  room->PrivateMics().WindowClosed(10002);
  EXPECT_EQ(Notices().back(), (std::pair<std::int32_t, int>{10002, 1}));

  // No window for a mic the room does not have, for an unknown owner, or from a cut record.
  Deliver(Answer(10001, 10003, R::Accepted, 50));
  Deliver(Answer(10001, 10003, R::Accepted, -1));
  Deliver(Answer(10001, 55555, R::Accepted, 1));
  auto cut = Answer(10001, 10003, R::Accepted, 5);
  cut.pop_back();
  Deliver(cut);
  EXPECT_TRUE(sink_.windows.empty());
}

TEST_F(PrivateMicsFixture, TheQuietAccountsOpenWithoutTellingTheOwner) {
  Deliver(Answer(10000, 10003, wire::PrivateVideoResult::Accepted, 5));
  EXPECT_EQ(sink_.windows.size(), 1u);
  EXPECT_TRUE(Notices().empty());
}

TEST_F(PrivateMicsFixture, ConnectionNoticesUseTheirTemplates) {
  wire::VideoConnMessage m;
  m.userId = 10003;
  m.targetUserId = 10001;
  Deliver(wire::encode(m));
  m.closed = 1;
  Deliver(wire::encode(m));
  m.userId = 55555;
  Deliver(wire::encode(m));
  EXPECT_EQ(sink.privateView, (std::vector<QString>{"OPEN[10003|阿强|10003]", "CLOSE[10003|阿强|10003]"}));
}

}  // namespace
}  // namespace orv::room
