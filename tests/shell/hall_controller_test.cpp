// The hall's room entry without its window: the lookup and the entry, the
// password and ticket questions, the refusals with their texts, answers of
// the wrong length and the entry's timeout.
#include "shell/hall_controller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "foundation/configuration.h"
#include "foundation/session_state.h"
#include "shell_test_env.h"
#include "wire/records/hall.h"

namespace orv::shell {
namespace {

using testing::Address;
using testing::FakePacketClient;
using testing::RecordingBoxes;
using testing::RunUntil;
using testing::SentRecord;

std::int32_t Cmd(const SentRecord& s) { return wire::peekCmd(wire::view(s.record)); }

// What a hall window would have shown, with the user's answers to its questions.
struct RecordingHallSink final : HallWindowSink {
  void EnteringStarted() override { events.push_back("started"); }
  void EnteringEnded() override { events.push_back("ended"); }
  void FreeRoomWindow() override { events.push_back("free"); }
  void RoomAdmitted() override { events.push_back("admitted"); }
  bool AskRoomPassword(QString& typed) override {
    // With `boxes`, the question names the last box shown before it.
    events.push_back(boxes && !boxes->boxes.empty() ? "password? after " + boxes->boxes.back().text.toStdString()
                                                    : "password?");
    if (!typed_.empty()) {
      typed = typed_.front();
      typed_.erase(typed_.begin());
      return true;
    }
    if (!password) return false;
    typed = *password;
    return true;
  }
  bool ConfirmTicket(std::int32_t fee) override {
    events.push_back("ticket " + std::to_string(fee) + "?");
    return payTicket;
  }
  void RightTablesLoaded() override { events.push_back("rights"); }

  std::vector<std::string> events;
  std::optional<QString> password;
  std::vector<QString> typed_;  // typed at the first questions, before `password`
  const RecordingBoxes* boxes = nullptr;
  bool payTicket = false;
};

// A logged-in hall controller in front of a scripted hall service whose room
// lookups find every room at 127.0.0.2:7001 and whose entries `entry` answers.
class HallControllerTest : public ::testing::Test {
 protected:
  using Entry = std::function<void(FakePacketClient&, const SentRecord&, const wire::RoomEntryRequest&)>;

  void SetUp() override {
    shellEnv().hallClient = [this] { return hall_; };
    shellEnv().imClient = [] { return std::make_shared<FakePacketClient>(); };
    hall_->responder = [this](FakePacketClient& p, const SentRecord& sent) {
      if (Cmd(sent) == wire::RoomLookupRequest::kCmd && lookup_) lookup_(p, sent);
      if (Cmd(sent) == wire::RoomEntryRequest::kCmd && entry_) {
        const auto request = wire::decodeExact<wire::RoomEntryRequest>(wire::view(sent.record));
        ASSERT_TRUE(request);
        entry_(p, sent, *request);
      }
    };
    lookup_ = [](FakePacketClient& p, const SentRecord& sent) {
      const auto request = wire::decodeExact<wire::RoomLookupRequest>(wire::view(sent.record));
      wire::RoomLookupAnswer a;
      a.room.roomId = request->requestedRoomId;
      a.room.roomName = "测试房间";
      a.room.serverAddress = Address("127.0.0.2");
      a.room.roomPort = 7001;
      p.Answer(sent, a);
    };
    hall_controller_ = std::make_unique<HallController>(sink_);
    auto& session = hall_controller_->Session();
    session.ServerId = 1;
    session.HallPort = 6211;
    session.SessionKey = 77;
    session.SetUserId(10001);
    hall_controller_->Config().CurrentServer = 1;
    hall_controller_->CompleteLogin();
  }
  HallController& Hall() { return *hall_controller_; }
  // Answers every entry with `result` for room 305.
  void EntryResult(std::uint8_t result) {
    entry_ = [result](FakePacketClient& p, const SentRecord& sent, const wire::RoomEntryRequest&) {
      wire::RoomEntryAnswer a;
      a.result = result;
      a.room.roomId = 305;
      a.room.roomName = "测试房间";
      p.Answer(sent, a);
    };
  }
  bool Ended() const { return !sink_.events.empty() && sink_.events.back() != "started"; }
  std::vector<wire::RoomEntryRequest> Entries() const {
    std::vector<wire::RoomEntryRequest> out;
    for (const auto& s : hall_->SentWith(wire::RoomEntryRequest::kCmd))
      out.push_back(*wire::decodeExact<wire::RoomEntryRequest>(wire::view(s.record)));
    return out;
  }

  testing::ClientFolder folder_;
  RecordingBoxes boxes_;
  RecordingHallSink sink_;
  std::shared_ptr<FakePacketClient> hall_ = std::make_shared<FakePacketClient>();
  FakePacketClient::Responder lookup_;
  Entry entry_;
  std::unique_ptr<HallController> hall_controller_;
};

TEST_F(HallControllerTest, EachRefusalShowsItsTextAndEndsTheEntry) {
  const struct {
    std::uint8_t result;
    const char* text;
  } cases[] = {
      {1, "该房间尚未开放"},
      {2, "登陆失败,该房间已关闭"},
      {3, "登陆失败,房间已满"},
      {5, "登陆失败，该房间禁止游客进入"},
      {6, "您在该房间的黑名单中，不能进入"},
      {7, "您的帐号已被锁定！"},
      {8, "您的余额不足以支付门票金额，请先充值！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.result));
    boxes_.boxes.clear();
    sink_.events.clear();
    EntryResult(c.result);
    Hall().StartRoomEntry(305, QString(), 0);
    EXPECT_TRUE(Hall().Entering());
    ASSERT_TRUE(RunUntil([&] { return !boxes_.boxes.empty(); }));
    EXPECT_EQ(boxes_.boxes[0].caption, QStringLiteral("错误"));
    EXPECT_EQ(boxes_.boxes[0].text, QString::fromUtf8(c.text));
    EXPECT_FALSE(Hall().Entering());
    EXPECT_EQ(sink_.events, (std::vector<std::string>{"started", "ended"}));
    EXPECT_TRUE(Hall().CloseLeavesRoom()) << "any entry answer makes the next close leave";
  }
  // The lookup went to the hall service, the entry to the room's server.
  ASSERT_FALSE(hall_->SentWith(wire::RoomLookupRequest::kCmd).empty());
  EXPECT_EQ(hall_->SentWith(wire::RoomLookupRequest::kCmd).back().port, 6211);
  EXPECT_EQ(hall_->SentWith(wire::RoomEntryRequest::kCmd).back().address, Address("127.0.0.2"));
}

TEST_F(HallControllerTest, AnAdmittedEntryKeepsTheRoomAndTheNextEntryFreesItsWindowFirst) {
  EntryResult(0);
  Hall().StartRoomEntry(305, QString(), 0);
  ASSERT_TRUE(RunUntil([&] { return Ended(); }));
  EXPECT_EQ(sink_.events, (std::vector<std::string>{"started", "ended", "admitted"}));
  EXPECT_EQ(Hall().Session().GetRoomId(), 305);
  EXPECT_EQ(Hall().Session().NoRoomWindow, 0);
  EXPECT_TRUE(boxes_.boxes.empty());

  sink_.events.clear();
  Hall().StartRoomEntry(306, QString(), 0);
  EXPECT_EQ(sink_.events, (std::vector<std::string>{"started", "free"}));
}

TEST_F(HallControllerTest, APasswordRoomAsksAndEntersAgainWithTheTypedPassword) {
  entry_ = [](FakePacketClient& p, const SentRecord& sent, const wire::RoomEntryRequest& request) {
    wire::RoomEntryAnswer a;
    a.result = request.roomPassword == "8888" ? 0 : 4;
    a.room.roomId = request.roomId;
    p.Answer(sent, a);
  };
  // Cancelled: the hall stays idle, and result 4 shows no failure text.
  Hall().StartRoomEntry(302, QString(), 0);
  ASSERT_TRUE(RunUntil([&] { return Ended(); }));
  EXPECT_EQ(sink_.events, (std::vector<std::string>{"started", "ended", "password?"}));
  EXPECT_TRUE(boxes_.boxes.empty());
  EXPECT_FALSE(Hall().Entering());

  sink_.events.clear();
  sink_.password = QStringLiteral("8888");
  Hall().StartRoomEntry(302, QString(), 0);
  ASSERT_TRUE(RunUntil([&] { return !sink_.events.empty() && sink_.events.back() == "admitted"; }));
  EXPECT_EQ(sink_.events, (std::vector<std::string>{"started", "ended", "password?", "started", "ended", "admitted"}));
  const auto entries = Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[2].roomPassword, "8888");
  EXPECT_EQ(hall_->SentWith(wire::RoomLookupRequest::kCmd).size(), 3u) << "each try starts with the lookup";
}

// A wrong password: the room answers with the question again, and the user
// is told the password was wrong before he is asked for another.
TEST_F(HallControllerTest, AWrongRoomPasswordIsToldBeforeTheQuestionComesAgain) {
  entry_ = [](FakePacketClient& p, const SentRecord& sent, const wire::RoomEntryRequest& request) {
    wire::RoomEntryAnswer a;
    a.result = request.roomPassword == "8888" ? 0 : 4;
    a.room.roomId = request.roomId;
    p.Answer(sent, a);
  };
  sink_.boxes = &boxes_;
  sink_.typed_ = {QStringLiteral("1111"), QStringLiteral("8888")};
  Hall().StartRoomEntry(302, QString(), 0);
  ASSERT_TRUE(RunUntil([&] { return !sink_.events.empty() && sink_.events.back() == "admitted"; }));
  EXPECT_EQ(sink_.events,
            (std::vector<std::string>{"started", "ended", "password?", "started", "ended",
                                      "password? after 登陆失败,房间密码错误", "started", "ended", "admitted"}));
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].caption, QStringLiteral("错误"));
  EXPECT_EQ(boxes_.boxes[0].text, WrongRoomPasswordText());
}

// A room with a password and a ticket: the password given goes with the paid
// entry, so neither question comes twice.
TEST_F(HallControllerTest, ThePasswordGivenGoesWithThePaidEntry) {
  entry_ = [](FakePacketClient& p, const SentRecord& sent, const wire::RoomEntryRequest& request) {
    if (request.roomPassword != "8888") {
      wire::RoomEntryAnswer a;
      a.result = 4;
      a.room.roomId = request.roomId;
      p.Answer(sent, a);
      return;
    }
    if (request.ticketAccepted == 0) {
      wire::RoomTicketAnswer t;
      t.roomId = request.roomId;
      t.ticketFee = 50;
      p.Answer(sent, t);
      return;
    }
    wire::RoomEntryAnswer a;
    a.room.roomId = request.roomId;
    p.Answer(sent, a);
  };
  sink_.password = QStringLiteral("8888");
  sink_.payTicket = true;
  Hall().StartRoomEntry(306, QString(), 0);
  ASSERT_TRUE(RunUntil([&] { return !sink_.events.empty() && sink_.events.back() == "admitted"; }));
  EXPECT_EQ(sink_.events, (std::vector<std::string>{"started", "ended", "password?", "started", "ended", "ticket 50?",
                                                    "started", "ended", "admitted"}));
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(HallControllerTest, ATicketIsAskedForWithItsFeeAndPaidOnlyWhenAccepted) {
  entry_ = [](FakePacketClient& p, const SentRecord& sent, const wire::RoomEntryRequest& request) {
    if (request.ticketAccepted == 0) {
      wire::RoomTicketAnswer t;
      t.roomId = request.roomId;
      t.ticketFee = 50;
      p.Answer(sent, t);
      return;
    }
    wire::RoomEntryAnswer a;
    a.room.roomId = request.roomId;
    p.Answer(sent, a);
  };
  Hall().StartRoomEntry(304, QString(), 0);
  ASSERT_TRUE(RunUntil([&] { return Ended(); }));
  EXPECT_EQ(sink_.events, (std::vector<std::string>{"started", "ended", "ticket 50?"}));
  EXPECT_FALSE(Hall().CloseLeavesRoom()) << "a ticket question is no entry answer";

  sink_.events.clear();
  sink_.payTicket = true;
  Hall().StartRoomEntry(304, QString(), 0);
  ASSERT_TRUE(RunUntil([&] { return !sink_.events.empty() && sink_.events.back() == "admitted"; }));
  const auto entries = Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].ticketAccepted, 0);
  EXPECT_EQ(entries[2].ticketAccepted, 1);
  EXPECT_EQ(entries[2].roomId, 304);
}

TEST_F(HallControllerTest, AnswersOfTheWrongLengthOrAnUnknownRoom) {
  // A lookup answer one byte short is ignored: no entry goes out, and the
  // entry times out with its text (the timer is the 10 s of the hall).
  lookup_ = [](FakePacketClient& p, const SentRecord& sent) {
    wire::Bytes shorter = wire::encode(wire::RoomLookupAnswer{});
    shorter.pop_back();
    p.Deliver(sent.address, sent.port, shorter);
  };
  Hall().StartRoomEntry(305, QString(), 0);
  ASSERT_TRUE(RunUntil([&] { return !hall_->SentWith(wire::RoomLookupRequest::kCmd).empty(); }));
  RunUntil([] { return false; }, 100);
  EXPECT_TRUE(Entries().empty());
  EXPECT_TRUE(Hall().Entering());
  EXPECT_EQ(HallController::kEntryTimeoutMs, 10000);
  Hall().OnEntryTimeout();
  EXPECT_FALSE(Hall().Entering());
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, QStringLiteral("登陆房间失败，可能服务器正在维护，请稍后重试"));

  // The hall does not know the room.
  boxes_.boxes.clear();
  lookup_ = [](FakePacketClient& p, const SentRecord& sent) {
    wire::RoomLookupAnswer a;
    a.result = 1;
    p.Answer(sent, a);
  };
  Hall().StartRoomEntry(999, QString(), 0);
  ASSERT_TRUE(RunUntil([&] { return !boxes_.boxes.empty(); }));
  EXPECT_EQ(boxes_.boxes[0].caption, QStringLiteral("提示"));
  EXPECT_EQ(boxes_.boxes[0].text, QStringLiteral("该房间不存在!"));
  EXPECT_FALSE(Hall().Entering());

  // An entry answer of another length means another version of the server.
  boxes_.boxes.clear();
  lookup_ = [](FakePacketClient& p, const SentRecord& sent) {
    wire::RoomLookupAnswer a;
    a.room.serverAddress = Address("127.0.0.2");
    a.room.roomPort = 7001;
    p.Answer(sent, a);
  };
  entry_ = [](FakePacketClient& p, const SentRecord& sent, const wire::RoomEntryRequest&) {
    wire::Bytes longer = wire::encode(wire::RoomEntryAnswer{});
    longer.push_back(0);
    p.Deliver(sent.address, sent.port, longer);
  };
  Hall().StartRoomEntry(305, QString(), 0);
  ASSERT_TRUE(RunUntil([&] { return !boxes_.boxes.empty(); }));
  EXPECT_EQ(boxes_.boxes[0].text, QStringLiteral("版本不匹配，请升级您的客户端程序"));
  EXPECT_FALSE(Hall().Entering());
  EXPECT_EQ(sink_.events.back(), "ended");
}

TEST_F(HallControllerTest, ATimeoutAfterAnAnswerShowsNothing) {
  EntryResult(1);
  Hall().StartRoomEntry(305, QString(), 0);
  ASSERT_TRUE(RunUntil([&] { return !boxes_.boxes.empty(); }));
  boxes_.boxes.clear();
  Hall().OnEntryTimeout();
  EXPECT_TRUE(boxes_.boxes.empty());
}

// An entry left without any answer: when the hall acknowledged none of its
// requests either, the hall is gone and the failure text comes with the offer
// to log in again; a hall that acknowledges the requests and answers none no
// longer knows the session (a server restarted under a client in the hall):
// that is said, with the offer; a packet client that keeps no acknowledgement
// times gives the failure text alone.
TEST_F(HallControllerTest, AnUnansweredEntryOffersToLogInAgainWhenTheHallIsSilentOrForgotTheSession) {
  using namespace std::chrono_literals;
  const QString failure = QStringLiteral("登陆房间失败，可能服务器正在维护，请稍后重试");
  struct Case {
    const char* name;
    bool lookupAnswered;
    std::optional<std::chrono::seconds> acknowledgedAfterStart;  // none: no times kept
    bool offered;
    QString text;
  };
  const Case cases[] = {
      {"silent before the lookup", false, -60s, true, failure},
      {"silent after the lookup answer", true, -60s, true, failure},
      {"acknowledges but does not answer", false, 1s, true, HallSessionLostText()},
      {"the entry acknowledged, not answered", true, 1s, true, HallSessionLostText()},
      {"no acknowledgement times", false, std::nullopt, false, failure},
  };
  const FakePacketClient::Responder answeringLookup = lookup_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.boxes.clear();
    boxes_.offers.clear();
    hall_->ClearSent();
    lookup_ = c.lookupAnswered ? answeringLookup : nullptr;
    entry_ = nullptr;  // the entry itself is never answered
    const auto start = std::chrono::steady_clock::now();
    hall_->lastAcknowledged.reset();
    if (c.acknowledgedAfterStart) hall_->lastAcknowledged = start + *c.acknowledgedAfterStart;
    Hall().StartRoomEntry(305, QString(), 0);
    const std::int32_t sent = c.lookupAnswered ? wire::RoomEntryRequest::kCmd : wire::RoomLookupRequest::kCmd;
    ASSERT_TRUE(RunUntil([&] { return !hall_->SentWith(sent).empty(); }));
    Hall().OnEntryTimeout();
    EXPECT_FALSE(Hall().Entering());
    if (c.offered) {
      EXPECT_TRUE(boxes_.boxes.empty());
      ASSERT_EQ(boxes_.offers.size(), 1u);
      EXPECT_EQ(boxes_.offers[0], c.text);
    } else {
      EXPECT_TRUE(boxes_.offers.empty());
      ASSERT_EQ(boxes_.boxes.size(), 1u);
      EXPECT_EQ(boxes_.boxes[0].text, c.text);
    }
  }
}

// Personal settings or a password change without an answer: the hall says
// it no longer answers and offers to log in again; an answer in time stops it.
TEST_F(HallControllerTest, AHallThatDoesNotAnswerIsNoticed) {
  wire::TChatUserInfo info;
  info.userId = 10001;
  Hall().SaveUserInfo(info);
  EXPECT_TRUE(Hall().AwaitingAnswer());
  Hall().OnAnswerTimeout();
  ASSERT_EQ(boxes_.offers.size(), 1u);
  EXPECT_EQ(boxes_.offers[0], HallGoneText());
  EXPECT_FALSE(Hall().AwaitingAnswer());

  hall_->responder = [](FakePacketClient& p, const SentRecord& sent) {
    if (Cmd(sent) != wire::ChangePasswordRequest::kCmd) return;
    wire::ChangePasswordAnswer a;
    p.Answer(sent, a);
  };
  Hall().ChangePassword(QStringLiteral("old"), QStringLiteral("new"));
  EXPECT_TRUE(Hall().AwaitingAnswer());
  ASSERT_TRUE(RunUntil([&] { return !Hall().AwaitingAnswer(); }));
  EXPECT_TRUE(boxes_.Shown(QStringLiteral("修改密码成功")));
  EXPECT_EQ(boxes_.offers.size(), 1u);
}

}  // namespace
}  // namespace orv::shell
