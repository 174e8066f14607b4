// The contact list's and chat windows' logic with a fake packet client: the
// login answer, the friend list and states, friend requests and deletion,
// the routing of chat, gift and video records to the friend's window, the
// length rule of sent text, the reduction of received HTML, gifts and the
// video signalling.
#include "im/im_controller.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "im/im_chat.h"
#include "im/le_bytes.h"
#include "support/fake_packet_client.h"
#include "support/test_app.h"
#include "wire/record.h"

namespace orv::im {
namespace {

using orv::testing::FakePacketClient;
using orv::testing::LeBytes;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kServerIp = 0x0100007F;
constexpr std::uint16_t kServerPort = 12001;
constexpr std::int32_t kOwnId = 42;
constexpr std::int32_t kSessionKey = 777;

// Stands in for the contact list window. It stores every notice, sound and status and counts
// repaints. AskFriendRequest records "nick(id)" and answers with acceptRequests, which a test sets
// to false to refuse.
class RecordingWindow final : public ImWindowSink {
 public:
  bool AskFriendRequest(const QString& nick, std::int32_t id) override {
    asked.push_back(QStringLiteral("%1(%2)").arg(nick).arg(id));
    return acceptRequests;
  }
  void ShowNotice(const QString& text) override { notices.push_back(text); }
  void ShowStatus(const QString& text) override { status = text; }
  void FriendsChanged() override { ++friendsChanged; }
  void StatesChanged() override { ++statesChanged; }
  void PlaySound(const QString& path) override { sounds.push_back(path); }
  bool acceptRequests = true;
  std::vector<QString> asked, notices, sounds;
  QString status;
  int friendsChanged = 0, statesChanged = 0;
};

// Stands in for a chat window. StartVideo succeeds only when hasVideoPart is set, so a test can
// check what happens when the video part is missing; running then follows start and stop.
class RecordingChat final : public ImChatSink {
 public:
  void AppendHtml(const QString& html) override { lines.push_back(html); }
  void SetVideoPanel(VideoPanel p) override { panel = p; }
  void PlaySound(const QString& path) override { sounds.push_back(path); }
  void Flash() override { ++flashes; }
  void BalancesChanged() override { ++balances; }
  bool StartVideo(const wire::TIMVideoStart&) override {
    if (hasVideoPart) running = true;
    return hasVideoPart;
  }
  void StopVideo() override { running = false; }
  bool VideoRunning() const override { return running; }
  // Joins all lines with newlines so a test can search for a text, or count it, across the whole
  // window.
  QString All() const {
    QString s;
    for (const auto& l : lines) s += l + QLatin1Char('\n');
    return s;
  }
  std::vector<QString> lines, sounds;
  VideoPanel panel = VideoPanel::Hidden;
  int flashes = 0, balances = 0;
  bool hasVideoPart = false, running = false;
};

// Chat windows as the dispatcher sees them: opened on demand, each with a recording sink.
class FakeChatWindows final : public ImChatWindows {
 public:
  explicit FakeChatWindows(ImController& im) : im_(im) {}
  ImChat* Find(std::int32_t id) override {
    auto it = chats.find(id);
    return it == chats.end() ? nullptr : it->second.get();
  }
  // Returns the chat that is already open if there is one, so opened counts only new windows. Each
  // new ImChat gets a fixed clock, so the headers of own texts show 08:09:10.
  ImChat* Open(std::int32_t id) override {
    if (ImChat* c = Find(id)) return c;
    ++opened;
    sinks[id] = std::make_unique<RecordingChat>();
    chats[id] = std::make_unique<ImChat>(im_, id, *sinks[id], nullptr,
                                         [] { return QDateTime(QDate(2026, 12, 13), QTime(8, 9, 10)); });
    return chats[id].get();
  }
  // The chat is erased before its sink because ImChat was built holding a reference to that sink.
  void Close(std::int32_t id) {
    chats.erase(id);
    sinks.erase(id);
  }
  void OwnBalancesChanged() override { ++ownBalancesShown; }
  std::map<std::int32_t, std::unique_ptr<RecordingChat>> sinks;
  std::map<std::int32_t, std::unique_ptr<ImChat>> chats;
  int opened = 0, ownBalancesShown = 0;

 private:
  ImController& im_;
};

wire::TIMUserBrief Brief(std::int32_t id, const std::string& nick, std::uint8_t face = 0) {
  wire::TIMUserBrief b;
  b.userId = id;
  b.nickName = nick;
  b.face = face;
  return b;
}

class ImControllerTest : public ::testing::Test {
 protected:
  // SetUp already sends the login, so every test starts with one login record out and no answer
  // yet. The clock stays at now and pause does nothing, so no test waits in real time.
  void SetUp() override {
    orv::testing::EnsureApp();
    client = std::make_shared<FakePacketClient>();
    ImController::Parts parts;
    parts.client = client;
    parts.clock = [this] { return now; };
    parts.pause = [](int) {};
    im = std::make_unique<ImController>(std::move(parts));
    im->SetSink(&window);
    windows = std::make_unique<FakeChatWindows>(*im);
    im->SetChatWindows(windows.get());
    im->LoginIM(kServerIp, kServerPort, QStringLiteral("pw"), kOwnId, QStringLiteral("我"));
  }

  template <class R>
  void Receive(const R& record) {
    Receive(wire::encode(record));
  }
  // Hands the bytes to the fake client as if they came from the server, then drains every queued
  // record with HandleOne so that all effects are visible when this returns.
  void Receive(const Bytes& bytes) {
    ASSERT_TRUE(client->Deliver(kServerIp, kServerPort, bytes));
    while (im->HandleOne()) {
    }
  }
  // Result 0 is a successful login. The profile's 1000 gold is what later tests read back as the
  // own balance.
  void LogIn(std::uint8_t result = 0) {
    wire::TIMLoginAnswer a;
    a.sessionKey = kSessionKey;
    a.user = Brief(kOwnId, "我");
    a.profile.money = 1000;
    a.result = result;
    Receive(a);
  }
  void Friends(std::vector<wire::TIMUserBrief> briefs) {
    wire::TIMFriendList list;
    list.friends = std::move(briefs);
    Receive(list);
  }
  void States(std::vector<std::pair<std::int32_t, std::uint8_t>> states) {
    wire::TIMFriendStates s;
    for (auto [id, state] : states) {
      wire::TIMFriendState f;
      f.userId = id;
      f.state = state;
      s.states.push_back(f);
    }
    Receive(s);
  }
  wire::TIMChatText Text(std::int32_t from, const std::string& text, std::int32_t to = kOwnId) {
    wire::TIMChatText t;
    t.userId = from;
    t.receiverId = to;
    t.sentAt = 46369.5;  // 12:00:00
    t.text = text;
    return t;
  }
  std::vector<orv::testing::SentRecord> Sent(std::int32_t cmd) const { return client->SentWith(cmd); }

  std::uint32_t now = 0;
  std::shared_ptr<FakePacketClient> client;
  RecordingWindow window;
  std::unique_ptr<ImController> im;
  std::unique_ptr<FakeChatWindows> windows;
};

// The login record (1011) went out in SetUp. A failed answer (result 1) neither logs in nor asks
// for the friend list (2001). Only after a good answer does Tick send the state query (1021) and
// 4201.
TEST_F(ImControllerTest, LoginAnswerStartsTheFriendListAndAFailedOneShowsWhy) {
  EXPECT_EQ(Sent(1011).size(), 1u);
  EXPECT_FALSE(window.status.isEmpty());  // "logging in"
  im->Tick();
  EXPECT_TRUE(Sent(1021).empty()) << "no state query before the login answer";
  LogIn(1);
  EXPECT_FALSE(im->Config().LoggedIn);
  EXPECT_TRUE(Sent(2001).empty());
  EXPECT_TRUE(window.status.contains(QStringLiteral("失败")));
  LogIn(0);
  EXPECT_TRUE(im->Config().LoggedIn);
  EXPECT_EQ(im->Config().SessionKey, kSessionKey);
  EXPECT_EQ(im->Config().OwnUser.Profile.money, 1000);
  EXPECT_EQ(Sent(2001).size(), 1u);
  im->Tick();
  EXPECT_EQ(Sent(1021).size(), 1u);
  EXPECT_EQ(Sent(4201).size(), 1u);
}

TEST_F(ImControllerTest, UnansweredLoginIsShownAndAnswerStillAccepted) {
  im->OnLoginTimeout();
  EXPECT_TRUE(window.status.contains(QStringLiteral("没有回应")));
  LogIn();
  EXPECT_TRUE(im->Config().LoggedIn);
  EXPECT_TRUE(window.status.isEmpty());
}

// An empty list is enough to mark the list as arrived. A friend without a nickname is captioned by
// his id twice. A later list adds only the new friend 8, while friend 7 keeps his first nickname
// and his on-line state.
TEST_F(ImControllerTest, FriendListAddsNewFriendsOnlyAndNamesNamelessOnesByTheirId) {
  LogIn();
  Friends({});
  EXPECT_TRUE(im->FriendListArrived()) << "an empty list is 9 bytes long";
  Friends({Brief(7, "七"), Brief(42000, "")});
  ASSERT_EQ(im->Users().Count(), 2);
  EXPECT_EQ(im->Users().Items(1)->Caption(), QStringLiteral("42000(42000)"));
  EXPECT_FALSE(im->Users().IsOnline(7)) << "off line until the states come";
  const auto queries = Sent(1021);
  ASSERT_FALSE(queries.empty());
  const auto q = wire::decode<wire::TIMStateQuery>(wire::view(queries.back().record));
  ASSERT_TRUE(q);
  // The query carries the ids in list order.
  EXPECT_EQ(q->rec.friendIds, (std::vector<std::int32_t>{7, 42000}));

  States({{7, 1}});
  EXPECT_TRUE(im->Users().IsOnline(7));
  Friends({Brief(7, "changed"), Brief(8, "八")});
  ASSERT_EQ(im->Users().Count(), 3);
  EXPECT_EQ(im->Users().FindUser(7)->NickName(), QStringLiteral("七"));
  EXPECT_TRUE(im->Users().IsOnline(7)) << "a known friend keeps his state";
}

// Friend 9 is missing from the answer and goes off line, and the unknown id 555 is ignored. The
// answer that brings two friends on line plays one sound. The empty answer sets everyone off line
// and plays none.
TEST_F(ImControllerTest, StatesAnswerSetsMissingFriendsOffLineAndPlaysLoginOncePerAnswer) {
  LogIn();
  Friends({Brief(7, "a"), Brief(8, "b"), Brief(9, "c")});
  States({{7, 1}, {8, 2}, {555, 1}});
  EXPECT_TRUE(im->Users().IsOnline(7));
  EXPECT_TRUE(im->Users().IsOnline(8));
  EXPECT_FALSE(im->Users().IsOnline(9));
  EXPECT_EQ(window.sounds.size(), 1u);
  States({});
  for (int id : {7, 8, 9}) EXPECT_FALSE(im->Users().IsOnline(id));
  EXPECT_EQ(window.sounds.size(), 1u);
}

// 300 friends go out in two queries; the answer to the second must not set
// the friends of the first off line.
TEST_F(ImControllerTest, AnAnswerForPartOfALongFriendListLeavesTheOtherFriendsAsTheyAre) {
  LogIn();
  // The friend list comes in answers of at most 255 friends.
  for (int first : {1000, 1200}) {
    std::vector<wire::TIMUserBrief> part;
    // Worked: the first list holds ids 1000 to 1199 and the second stops below 1300, giving 100
    // more, 300 in all.
    for (int id = first; id < first + 200 && id < 1300; ++id) part.push_back(Brief(id, "f"));
    Friends(part);
  }
  ASSERT_EQ(im->Users().Count(), 300);
  im->Tick();
  ASSERT_GE(Sent(1021).size(), 2u) << "the ids go out in more than one query";
  // Each answer names a single friend. Friend 1000 stays on line after the answer for 1299, and
  // only a later answer that names him sets him off line.
  States({{1000, 1}});
  States({{1299, 1}});
  EXPECT_TRUE(im->Users().IsOnline(1000));
  EXPECT_TRUE(im->Users().IsOnline(1299));
  States({{1000, 0}});
  EXPECT_FALSE(im->Users().IsOnline(1000));
  EXPECT_TRUE(im->Users().IsOnline(1299));
}

TEST_F(ImControllerTest, IncomingFriendRequestIsAskedAndAnswered) {
  LogIn();
  struct Case {
    const char* condition;
    bool accept;
    bool asked;
    int answer;  // -1: no answer
  };
  // Rows: with an empty condition the user is asked, accepts, and the reply carries answer 0. With
  // "false" the user is asked, refuses, and the answer is 1. With "TRUE" nobody is asked and no
  // reply is sent.
  const Case cases[] = {{"", true, true, 0}, {"false", false, true, 1}, {"TRUE", true, false, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    client->ClearSent();
    window.asked.clear();
    window.acceptRequests = c.accept;
    const QString condition = QString::fromLatin1(c.condition);
    im->SetFriendCondition([condition] { return condition; });
    wire::TIMFriendRequest r;
    r.userId = 99;
    r.nickName = "甲";
    Receive(r);
    EXPECT_EQ(!window.asked.empty(), c.asked);
    if (c.asked) {
      EXPECT_EQ(window.asked[0], QStringLiteral("甲(99)"));
    }
    const auto replies = Sent(2032);
    if (c.answer < 0) {
      EXPECT_TRUE(replies.empty());
      continue;
    }
    ASSERT_EQ(replies.size(), 1u);
    const auto reply = wire::decodeExact<wire::TIMFriendReply>(wire::view(replies[0].record));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->requesterId, 99);
    EXPECT_EQ(reply->answer, c.answer);
  }
}

TEST_F(ImControllerTest, AnswersToOwnRequestReloadTheListOrShowTheRefusal) {
  LogIn();
  client->ClearSent();
  wire::TIMFriendReply refused;
  refused.userId = 99;
  refused.answererId = 99;
  refused.nickName = "乙";
  refused.answer = 1;
  // A refusal (answer 1) shows a notice with the nickname and id and sends nothing. An acceptance
  // asks for the friend list again.
  Receive(refused);
  ASSERT_EQ(window.notices.size(), 1u);
  EXPECT_EQ(window.notices[0], QStringLiteral("乙(99)拒绝了您的好友请求"));
  EXPECT_TRUE(Sent(2001).empty());
  wire::TIMFriendReply accepted = refused;
  accepted.answer = 0;
  Receive(accepted);
  EXPECT_EQ(Sent(2001).size(), 1u);
}

// Four refusals each leave one notice: not logged in, the own id, an existing friend and id 0.
// None of them sends an add request (2031). A valid id sends one and adds no notice.
TEST_F(ImControllerTest, AddFriendSaysWhyItSendsNothing) {
  EXPECT_FALSE(im->AddFriend(99));  // not logged in yet
  LogIn();
  Friends({Brief(7, "七")});
  EXPECT_FALSE(im->AddFriend(kOwnId));
  EXPECT_FALSE(im->AddFriend(7));
  EXPECT_FALSE(im->AddFriend(0));
  EXPECT_EQ(window.notices.size(), 4u);
  EXPECT_TRUE(Sent(2031).empty());
  EXPECT_TRUE(im->AddFriend(99));
  ASSERT_EQ(Sent(2031).size(), 1u);
  EXPECT_EQ(window.notices.size(), 4u);
}

TEST_F(ImControllerTest, DeleteAnswerRemovesTheFriend) {
  LogIn();
  Friends({Brief(7, "七"), Brief(8, "八")});
  // DeleteFriend only sends the request. The friend is removed when a delete answer with result 0
  // comes; a failing one (result 1) keeps him and shows a notice.
  EXPECT_TRUE(im->DeleteFriend(7));
  EXPECT_EQ(im->Users().Count(), 2) << "stays until the answer";
  wire::TIMDeleteFriendAnswer failed;
  failed.friendId = 7;
  failed.result = 1;
  Receive(failed);
  EXPECT_EQ(im->Users().Count(), 2);
  EXPECT_EQ(window.notices.size(), 1u);
  wire::TIMDeleteFriendAnswer done;
  done.friendId = 7;
  Receive(done);
  EXPECT_EQ(im->Users().Count(), 1);
  EXPECT_FALSE(im->Users().FindUser(7));
}

TEST_F(ImControllerTest, RecordsReachOnlyTheWindowsTheyBelongTo) {
  LogIn();
  Friends({Brief(7, "七")});
  // A sender who is not a friend, and a text addressed to receiver 43, are both dropped without
  // opening a window.
  Receive(Text(8, "from a stranger"));
  Receive(Text(7, "for someone else", 43));
  EXPECT_EQ(windows->opened, 0);
  wire::TIMVideoStop stop;
  stop.userId = 7;
  stop.otherId = kOwnId;
  Receive(stop);
  wire::TIMGiftRefused refused;
  refused.userId = 7;
  refused.refused = 1;
  Receive(refused);
  Receive(LeBytes().i32(9999).i32(0).i32(7).i32(0).take());  // an unknown command
  EXPECT_EQ(windows->opened, 0) << "stop and gift answers open no window";

  Receive(Text(7, "hello"));
  ASSERT_EQ(windows->opened, 1);
  RecordingChat& chat = *windows->sinks[7];
  // A text makes two lines: a header with the friend's nickname, the time from sentAt and a blue
  // colour, then the body indented by two non-breaking spaces. The window also flashes and plays
  // Msg.wav.
  ASSERT_EQ(chat.lines.size(), 2u);
  EXPECT_TRUE(chat.lines[0].contains(QStringLiteral("七 12:00:00")));
  EXPECT_TRUE(chat.lines[0].contains(QStringLiteral("COLOR: #0000FF")));
  EXPECT_EQ(chat.lines[1], QStringLiteral("&nbsp;&nbsp;hello"));
  EXPECT_EQ(chat.flashes, 1);
  ASSERT_EQ(chat.sounds.size(), 1u);
  EXPECT_TRUE(chat.sounds[0].endsWith(QStringLiteral("Msg.wav")));

  // A text whose length field points past the datagram is dropped.
  Bytes truncated = wire::encode(Text(7, "0123456789"));
  // Cutting 8 bytes leaves a text length that is larger than the bytes that follow it.
  truncated.resize(truncated.size() - 8);
  Receive(truncated);
  EXPECT_EQ(chat.lines.size(), 2u);
}

TEST_F(ImControllerTest, TextsBeforeTheFriendListAreShownOnceInOrderWhenItComes) {
  LogIn();
  Receive(Text(7, "first"));
  Receive(Text(7, "second"));
  EXPECT_EQ(windows->opened, 0);
  Friends({Brief(7, "七")});
  ASSERT_EQ(windows->opened, 1);
  const RecordingChat& chat = *windows->sinks[7];
  ASSERT_EQ(chat.lines.size(), 4u);
  EXPECT_TRUE(chat.lines[1].contains(QStringLiteral("first")));
  EXPECT_TRUE(chat.lines[3].contains(QStringLiteral("second")));
  // A second copy of the list must not replay the held texts.
  Friends({Brief(7, "七")});
  EXPECT_EQ(chat.lines.size(), 4u) << "shown once";
}

TEST_F(ImControllerTest, ReceivedHtmlIsReducedBeforeTheWindowSeesIt) {
  LogIn();
  Friends({Brief(7, "<b>七</b>")});
  // Each entry carries script, event handlers or remote addresses that the reduction has to strip
  // before the window sees the text.
  const std::string hostile[] = {
      "<script>alert(1)</script>ok",
      "<img src=x onerror=\"alert(1)\">ok",
      "<img src=\"http://evil.example/p.png\">ok",
      "<a href=\"javascript:alert(1)\" onclick=\"x()\">ok</a>",
      "<div style=\"background:url(http://evil.example/)\" onmouseover=alert(1)>ok</div>",
      "<iframe src=\"http://evil.example/\"></iframe>ok",
  };
  for (const auto& h : hostile) Receive(Text(7, h));
  const QString all = windows->sinks[7]->All().toLower();
  for (const char* bad : {"<script", "onerror", "onclick", "onmouseover", "evil.example", "javascript:", "<iframe"})
    EXPECT_FALSE(all.contains(QString::fromLatin1(bad))) << bad;
  // The friend's nickname is escaped, so its tags show as text.
  EXPECT_TRUE(all.contains(QStringLiteral("&lt;b&gt;七")));  // the nickname is text, not markup
}

TEST_F(ImControllerTest, SendingTextKeepsTheLengthRuleAndShowsWhyNothingWent) {
  // With tellsDelivery set, the fake client reports each record's fate, which SettleDeliveries
  // decides later.
  client->tellsDelivery = true;
  LogIn();
  Friends({Brief(7, "七")});
  ImChat& chat = *windows->Open(7);
  RecordingChat& sink = *windows->sinks[7];
  // Whitespace alone counts as empty. 801 characters are over the limit and 800 are allowed. The
  // refusal appears as a plain black line holding kTextTooLong.
  EXPECT_EQ(chat.SendText(QStringLiteral("  ")), ImChat::SendOutcome::Empty);
  EXPECT_EQ(chat.SendText(QString(801, QLatin1Char('x'))), ImChat::SendOutcome::TooLong);
  EXPECT_EQ(sink.lines.back(), QStringLiteral("<tt style=\"FONT-WEIGHT: normal; FONT-SIZE: 12px; COLOR: #000000; "
                                              "FONT-STYLE: normal; FONT-FAMILY: 宋体\">") +
                                   texts::kTextTooLong + QStringLiteral("</tt>"));
  EXPECT_TRUE(Sent(4010).empty());
  EXPECT_EQ(chat.SendText(QString(800, QLatin1Char('x'))), ImChat::SendOutcome::Sent);
  ASSERT_EQ(Sent(4010).size(), 1u);
  // 800 single-byte characters plus 39 bytes for the rest of the record.
  EXPECT_EQ(Sent(4010)[0].record.size(), 839u);
  // The header comes just before the body line. Own texts are green and carry the fixed clock
  // time.
  const QString header = sink.lines[sink.lines.size() - 2];
  EXPECT_TRUE(header.contains(QStringLiteral("我 08:09:10")));
  EXPECT_TRUE(header.contains(QStringLiteral("COLOR: #008000")));
  // The server takes it and the friend is off line: the window says where it went.
  client->SettleDeliveries(true);
  im->CheckDeliveries(std::chrono::steady_clock::now());
  // Once the server has taken the text, a state answer that has the friend off line makes the
  // window add the off-line notice.
  States({{7, 0}});
  EXPECT_TRUE(sink.lines.back().contains(QStringLiteral("不在线"))) << "the friend is off line";

  // A friend deleted meanwhile gets nothing.
  wire::TIMDeleteFriendAnswer done;
  done.friendId = 7;
  Receive(done);
  // After the delete answer the friend is gone, so the chat refuses to send and says he is no
  // longer a friend.
  EXPECT_EQ(chat.SendText(QStringLiteral("hi")), ImChat::SendOutcome::NotSent);
  EXPECT_EQ(sink.lines.back().contains(texts::kNoLongerFriend), true);
}

TEST_F(ImControllerTest, TextTheServerNeverAcknowledgesIsReportedInTheWindow) {
  LogIn();
  Friends({Brief(7, "七")});
  States({{7, 1}});
  ImChat& chat = *windows->Open(7);
  RecordingChat& sink = *windows->sinks[7];
  const auto start = std::chrono::steady_clock::now();
  // In this mode the client keeps only the time of the last acknowledgement; a time after the send
  // means the server answered.
  client->lastAcknowledged = start + std::chrono::seconds(1);  // acknowledged after the send
  ASSERT_EQ(chat.SendText(QStringLiteral("a")), ImChat::SendOutcome::Sent);
  const std::size_t lines = sink.lines.size();
  im->CheckDeliveries(start + std::chrono::seconds(11));
  EXPECT_EQ(sink.lines.size(), lines) << "the server answered";
  client->lastAcknowledged = start - std::chrono::seconds(5);  // nothing since before the send
  ASSERT_EQ(chat.SendText(QStringLiteral("b")), ImChat::SendOutcome::Sent);
  // Worked: at +1 s only the header and body of "b" are there, and at +11 s one kServerSilent line
  // follows. The wait for an acknowledgement therefore ends somewhere between 1 s and 11 s after
  // the send.
  im->CheckDeliveries(std::chrono::steady_clock::now() + std::chrono::seconds(1));
  EXPECT_EQ(sink.lines.size(), lines + 2) << "not yet";
  im->CheckDeliveries(std::chrono::steady_clock::now() + std::chrono::seconds(11));
  ASSERT_EQ(sink.lines.size(), lines + 3);
  EXPECT_TRUE(sink.lines.back().contains(texts::kServerSilent));
}

// The acknowledgement of a text can come back from a server on loopback
// before the packet client's Send has returned; the text was still taken.
TEST_F(ImControllerTest, AnAcknowledgementBackBeforeTheSendReturnedIsNoSilentServer) {
  LogIn();
  Friends({Brief(7, "七")});
  States({{7, 1}});
  ImChat& chat = *windows->Open(7);
  RecordingChat& sink = *windows->sinks[7];
  client->acknowledgeAtOnce = true;
  for (const bool tells : {false, true}) {  // a client keeping only times, and one telling each record's fate
    SCOPED_TRACE(tells);
    client->tellsDelivery = tells;
    const std::size_t before = sink.lines.size();
    ASSERT_EQ(chat.SendText(QStringLiteral("hi")), ImChat::SendOutcome::Sent);
    im->CheckDeliveries(std::chrono::steady_clock::now() + std::chrono::seconds(11));
    EXPECT_EQ(sink.lines.size(), before + 2) << sink.All().toStdString();
    // In both modes no notice appears and nothing stays pending, checked 11 s later, when a silent
    // server would already have been reported.
    EXPECT_EQ(im->PendingDeliveries(), 0u);
  }
}

// One text, one notice at most, and the one that says what became of it.
TEST_F(ImControllerTest, EachTextGetsAtMostOneNoticeSayingWhatBecameOfIt) {
  // Taken means the server accepted the text. GivenUp means the client stopped trying. Silent
  // means no fate is reported, so only the time window decides.
  enum class Fate { Taken, GivenUp, Silent };
  struct Case {
    const char* what;
    std::uint8_t listed;                 // the friend's state in the list when the text goes
    Fate fate;                           // what the packet client tells
    std::optional<std::uint8_t> answer;  // the state answer after it was taken
    QString notice;                      // empty: none
  };
  const Case cases[] = {
      {"kept for a friend off line", 0, Fate::Taken, 0, texts::kSentWhileOffline},
      {"shown off line but back on line", 0, Fate::Taken, 1, QString()},
      {"relayed to a friend on line", 1, Fate::Taken, std::nullopt, QString()},
      {"no state answer: the list decides", 0, Fate::Taken, std::nullopt, texts::kSentWhileOffline},
      {"given up by the packet client", 0, Fate::GivenUp, std::nullopt, texts::kServerSilent},
      {"unacknowledged past the window", 1, Fate::Silent, std::nullopt, texts::kServerSilent},
  };
  client->tellsDelivery = true;
  LogIn();
  Friends({Brief(7, "七")});
  ImChat& chat = *windows->Open(7);
  RecordingChat& sink = *windows->sinks[7];
  // Every case uses the same window. It sets the listed state, sends, settles the fate, checks,
  // answers the fresh state query if one was asked, then checks at +11 s and again at +22 s after
  // a late acknowledgement. Exactly the row's notice, or none, must follow the two text lines.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    States({{7, c.listed}});
    const std::size_t queries = Sent(1021).size();
    const std::size_t before = sink.lines.size();
    ASSERT_EQ(chat.SendText(QStringLiteral("hello")), ImChat::SendOutcome::Sent);
    if (c.fate != Fate::Silent) client->SettleDeliveries(c.fate == Fate::Taken);
    im->CheckDeliveries(std::chrono::steady_clock::now());
    if (c.answer) {
      // A text taken while the friend is listed off line asks for a fresh state; one sent while he
      // is listed on line does not.
      EXPECT_EQ(Sent(1021).size(), queries + 1) << "a fresh state answer is asked for";
      States({{7, *c.answer}});
    } else if (c.listed == 1) {
      EXPECT_EQ(Sent(1021).size(), queries);
    }
    im->CheckDeliveries(std::chrono::steady_clock::now() + std::chrono::seconds(11));
    client->SettleDeliveries(true);  // a late acknowledgement adds nothing
    im->CheckDeliveries(std::chrono::steady_clock::now() + std::chrono::seconds(22));
    ASSERT_GE(sink.lines.size(), before + 2);
    const std::vector<QString> notices(sink.lines.begin() + static_cast<std::ptrdiff_t>(before + 2), sink.lines.end());
    if (c.notice.isEmpty()) {
      EXPECT_TRUE(notices.empty()) << notices.front().toStdString();
    } else {
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_TRUE(notices[0].contains(c.notice)) << notices[0].toStdString();
    }
    EXPECT_EQ(im->PendingDeliveries(), 0u);
  }
}

// A friend's state in the list is up to 10 s old; a text he sends now shows
// him on line at once. Texts kept while this user was away come before the
// first state answer and say nothing about their sender's state.
TEST_F(ImControllerTest, ALiveTextShowsItsSenderOnLineAndAKeptOneLeavesTheStateToTheServer) {
  LogIn();
  Receive(Text(7, "kept while away"));  // before the list: held
  Friends({Brief(7, "七")});
  ASSERT_EQ(windows->opened, 1);
  // Neither the held text nor the one after the list sets him on line, and KnownOffline stays
  // false until a state answer says so.
  EXPECT_FALSE(im->Users().IsOnline(7));
  EXPECT_FALSE(im->KnownOffline(7)) << "nobody knows yet";
  Receive(Text(7, "kept too"));  // after the list, before any state answer
  EXPECT_FALSE(im->Users().IsOnline(7));
  // Showing the window with no state answer yet must not claim that the friend is off line.
  windows->chats[7]->Shown();
  EXPECT_FALSE(windows->sinks[7]->All().contains(texts::kFriendOffline)) << "the window says nothing unknown";

  States({{7, 0}});
  EXPECT_TRUE(im->KnownOffline(7));
  const int repaints = window.statesChanged;
  windows->Close(7);
  // His last answer had him off line. A live text now sets him on line, clears KnownOffline and
  // repaints the tree once, and the closed window is opened again for it.
  Receive(Text(7, "I am back"));
  EXPECT_TRUE(im->Users().IsOnline(7));
  EXPECT_FALSE(im->KnownOffline(7));
  EXPECT_EQ(window.statesChanged, repaints + 1) << "the tree shows him on line";
  windows->chats[7]->Shown();
  EXPECT_FALSE(windows->sinks[7]->All().contains(texts::kFriendOffline));

  // An invitation is never kept either.
  States({{7, 0}});
  // An invitation after an off-line answer also sets its sender on line.
  wire::TIMVideoInvite invite;
  invite.userId = 7;
  invite.inviteeId = kOwnId;
  Receive(invite);
  EXPECT_TRUE(im->Users().IsOnline(7));
}

// A window opened for a friend the list shows off line waits for a fresh
// state answer: he may have logged in since the last one (up to 10 s old).
// Only an answer that still has him off line makes the window say so, once.
TEST_F(ImControllerTest, AWindowOpenedForAFriendShownOffLineAsksBeforeItSaysSo) {
  LogIn();
  Friends({Brief(7, "七")});
  States({{7, 0}});
  ASSERT_TRUE(im->KnownOffline(7));
  const auto offlineNotices = [&] { return windows->sinks[7]->All().count(texts::kFriendOffline); };

  // He logged in meanwhile: the fresh answer has him on line, nothing is said.
  windows->Open(7)->Shown();
  // Showing the window for a friend known to be off line waits for the next state answer instead
  // of saying so.
  EXPECT_EQ(offlineNotices(), 0) << "not before the answer";
  States({{7, 1}});
  EXPECT_EQ(offlineNotices(), 0);

  // Still off line: said once, however often the window is shown.
  States({{7, 0}});
  // That answer came before these Shown calls, so only the next answer counts. It adds the notice
  // once, and later answers add nothing more.
  windows->chats[7]->Shown();
  windows->chats[7]->Shown();
  EXPECT_EQ(offlineNotices(), 0);
  States({{7, 0}});
  EXPECT_EQ(offlineNotices(), 1);
  States({{7, 0}});
  EXPECT_EQ(offlineNotices(), 1) << "a later periodic answer says nothing more";
}

TEST_F(ImControllerTest, GiftsAreCheckedBeforeTheyGoAndAnswersShowTheirTexts) {
  LogIn();
  Friends({Brief(7, "七")});
  ImChat& chat = *windows->Open(7);
  RecordingChat& sink = *windows->sinks[7];
  // The count text "x" is refused, and with 49 gold the gift with count 1 is refused too. Neither
  // sends a gift record (4501).
  EXPECT_FALSE(chat.GiveGift(3, QStringLiteral("x")));
  EXPECT_TRUE(sink.lines.back().contains(texts::kBadGiftCount));
  im->Config().OwnUser.Profile.money = 49;
  EXPECT_FALSE(chat.GiveGift(3, QStringLiteral("1")));
  EXPECT_TRUE(sink.lines.back().contains(texts::kNotEnoughGold));
  EXPECT_TRUE(Sent(4501).empty());
  // 50 gold is enough for the same gift with count 2.
  im->Config().OwnUser.Profile.money = 50;
  EXPECT_TRUE(chat.GiveGift(3, QStringLiteral("2")));
  EXPECT_EQ(Sent(4501).size(), 1u);

  wire::TIMGiftRefused refused;
  refused.userId = 7;
  refused.refused = 1;
  Receive(refused);
  EXPECT_TRUE(sink.lines.back().contains(texts::kGiftRefused));

  wire::TIMGiftGiven given;
  given.userId = 7;
  given.giverId = kOwnId;
  given.receiverId = 7;
  given.giftNumber = 3;
  given.count = 2;
  given.giverGold = 10;
  given.giverScore = 5;
  // A record one byte longer than the 44-byte gift answer is ignored. The exact one sets gold 10
  // and score 5 from the giver's part, because the own id is the giver, and tells the window once.
  Bytes longer = wire::encode(given);
  longer.push_back(0);
  Receive(longer);
  EXPECT_EQ(im->Config().OwnUser.Profile.money, 50) << "only exactly 44 bytes count";
  Receive(given);
  EXPECT_EQ(im->Config().OwnUser.Profile.money, 10);
  EXPECT_EQ(im->Config().OwnUser.Profile.score, 5);
  EXPECT_EQ(sink.balances, 1);
}

TEST_F(ImControllerTest, OwnBalancesComeFromEveryAnswerThatReportsThemAndGoBackOut) {
  std::vector<std::pair<std::int32_t, std::int32_t>> reported;
  im->SetBalanceReporter([&](std::int32_t gold, std::int32_t score) { reported.emplace_back(gold, score); });
  // What the hall or a room reported: stored and shown by the open windows, not reported back.
  im->SetOwnBalances(900, 190);
  // Balances set from elsewhere are stored and shown by the windows, but the reporter is not
  // called.
  EXPECT_EQ(im->Config().OwnUser.Profile.money, 900);
  EXPECT_EQ(im->Config().OwnUser.Profile.score, 190);
  EXPECT_EQ(windows->ownBalancesShown, 1);
  EXPECT_TRUE(reported.empty());

  // The login answer reports its profile's gold, 1000, with score 0.
  LogIn();  // its profile says 1000 gold
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported.back(), std::make_pair(1000, 0));
  Friends({Brief(7, "七")});

  // A gift from a friend whose window is closed still brings the own balances.
  wire::TIMGiftGiven received;
  received.userId = 7;
  received.giverId = 7;
  received.receiverId = kOwnId;
  received.giftNumber = 1;
  received.count = 1;
  received.receiverGold = 1005;
  received.receiverScore = 10;
  // The own id is the receiver, so receiverGold and receiverScore are the own balances.
  Receive(received);
  EXPECT_EQ(windows->opened, 0);
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported.back(), std::make_pair(1005, 10));
  EXPECT_EQ(im->Config().OwnUser.Profile.money, 1005);

  // Given to the friend: the giver's part; a record of another length, or
  // naming no friend, reports nothing.
  wire::TIMGiftGiven given = received;
  given.giverId = kOwnId;
  given.receiverId = 7;
  given.giverGold = 995;
  given.giverScore = 10;
  Bytes longer = wire::encode(given);
  longer.push_back(0);
  // Neither the 45-byte record nor the gift between two others adds a report.
  Receive(longer);
  wire::TIMGiftGiven stranger = given;
  stranger.userId = 8;
  stranger.receiverId = 8;
  Receive(stranger);
  EXPECT_EQ(reported.size(), 2u);
  Receive(given);
  ASSERT_EQ(reported.size(), 3u);
  EXPECT_EQ(reported.back(), std::make_pair(995, 10));
}

TEST_F(ImControllerTest, VideoSignallingFollowsTheCallAndStartsOnlyAnAgreedOne) {
  LogIn();
  Friends({Brief(7, "七")});
  States({{7, 1}});
  ImChat& chat = *windows->Open(7);
  RecordingChat& sink = *windows->sinks[7];
  wire::TIMVideoStart start;
  start.userId = 7;
  // A start that follows no agreed invitation is ignored.
  Receive(start);
  EXPECT_EQ(chat.Video(), VideoState::Idle) << "a start nobody agreed to does nothing";

  chat.InviteVideo({1}, {2});
  ASSERT_EQ(Sent(4301).size(), 1u);
  EXPECT_EQ(chat.Video(), VideoState::Invited);
  wire::TIMVideoReply no;
  no.userId = 7;
  no.inviterId = kOwnId;
  no.answer = 1;
  // A refusal (answer 1) returns to Idle and shows kVideoRefused. An acceptance shows the waiting
  // panel, and the next start still needs a video part, otherwise the user sees kNoVideoPart.
  Receive(no);
  EXPECT_EQ(chat.Video(), VideoState::Idle);
  EXPECT_TRUE(sink.lines.back().contains(texts::kVideoRefused));

  wire::TIMVideoReply yes = no;
  yes.answer = 0;
  Receive(yes);
  EXPECT_EQ(sink.panel, VideoPanel::Waiting);
  Receive(start);
  EXPECT_TRUE(sink.lines.back().contains(texts::kNoVideoPart)) << "without a video part the user is told";

  sink.hasVideoPart = true;
  Receive(start);
  EXPECT_EQ(chat.Video(), VideoState::Running);
  EXPECT_TRUE(sink.running);
  wire::TIMVideoStop stop;
  stop.userId = 7;
  stop.otherId = kOwnId;
  // A stop from the friend ends the running video, hides the panel and shows kVideoStopped.
  Receive(stop);
  EXPECT_FALSE(sink.running);
  EXPECT_EQ(sink.panel, VideoPanel::Hidden);
  EXPECT_TRUE(sink.lines.back().contains(texts::kVideoStopped));

  // An invitation from the friend: accept, then stop from this side.
  wire::TIMVideoInvite invite;
  invite.userId = 7;
  invite.inviteeId = kOwnId;
  invite.firstId[0] = 9;
  // The friend's invitation shows the asking panel and keeps firstId. Accepting sends 4302 and
  // shows the waiting panel; stopping sends 4303 and hides the panel.
  Receive(invite);
  EXPECT_EQ(sink.panel, VideoPanel::Asked);
  EXPECT_EQ(chat.FirstId()[0], 9);
  chat.AcceptVideo();
  EXPECT_EQ(Sent(4302).size(), 1u);
  EXPECT_EQ(sink.panel, VideoPanel::Waiting);
  chat.StopVideoCall();
  EXPECT_EQ(Sent(4303).size(), 1u);
  EXPECT_EQ(sink.panel, VideoPanel::Hidden);
}

TEST_F(ImControllerTest, LogoutGoesFiveTimesWhenTheControllerEnds) {
  LogIn();
  client->ClearSent();
  // The windows go first, because the fake windows and each ImChat hold a reference to the
  // controller.
  windows.reset();
  im.reset();
  // Destroying a logged-in controller sends the logout record (1013) five times.
  EXPECT_EQ(client->SentWith(1013).size(), 5u);
}

}  // namespace
}  // namespace orv::im
