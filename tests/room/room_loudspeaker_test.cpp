// The room's broadcast texts without widgets: the loudspeaker message with
// the notice file, the loudspeaker answer and its balances, the placard in
// both directions with its right and limits; the dialogs' counter; the
// automatic answer to whispers; the start of the wheel game.
#include <gtest/gtest.h>

#include <QFont>

#include "room/auto_reply.h"
#include "room/chat_html.h"
#include "room/chat_receive.h"
#include "room/room_loudspeaker.h"
#include "room/rotora_launch.h"
#include "room_test_env.h"
#include "wheel/rotora_parameters.h"
#include "wire/records/room_chat.h"
#include "wire/records/room_loudspeaker.h"

namespace orv::room {
namespace {

using testing::Entry;
using testing::UserList;

struct RecordingSpeaker : LoudspeakerWindowSink {
  void AppendLoudspeaker(const QString& html) override { strip.push_back(html); }
  void PlayLoudspeakerSound() override { ++sounds; }
  void ShowBalances(std::int32_t g, std::int32_t s) override {
    gold = g;
    score = s;
  }
  std::vector<QString> strip;
  int sounds = 0;
  std::int32_t gold = -1, score = -1;
};

struct LoudspeakerFixture : ::testing::Test, testing::RoomFixture {
  LoudspeakerFixture() {
    room->Loudspeaker().SetSink(&speaker);
    room->Loudspeaker().SetSender([this](const QString& nick, const QString& html) {
      requests.emplace_back(nick, html);
      return true;
    });
    session().InRoom = 1;
    session().CurrentUser.Info.userType = 5;
    Deliver(wire::encode(UserList({Entry(10001, "小明", 5), Entry(10002, "阿红", 20)})));
  }
  void Deliver(const wire::Bytes& record, std::int32_t roomId = testing::kTestRoomId) {
    const auto stamped = testing::InRoom(record, roomId);
    room->DispatchRoomPacket(wire::view(stamped));
  }
  static wire::Bytes Speaker(const std::string& text, const std::string& nick = "阿红") {
    wire::LoudspeakerMessage m;
    m.sender.userId = 10002;
    m.nickName = nick;
    m.sentAt = 46000.5;  // 12:00
    m.text = text;
    return wire::encode(m);
  }
  void Notice(const std::string& text) { testing::writeGbk(session().ConfigDir + "RoomMessage.txt", text); }

  RecordingSpeaker speaker;
  std::vector<std::pair<QString, QString>> requests;
};

TEST_F(LoudspeakerFixture, AMessageFromAnyRoomFillsTheNoticeAndSounds) {
  Notice("<p>[[[nickname]]]|[[[USERID]]]|[[[RoomId]]]|[[[TIME]]]|[[[content]]]</p>");
  // From room 999: the loudspeaker reaches every room.
  Deliver(Speaker("<b>大家好</b> [[[NICKNAME]]]"), 999);
  ASSERT_EQ(speaker.strip.size(), 1u);
  // The content goes in last: the placeholder it carries stays as typed.
  EXPECT_EQ(speaker.strip[0], QStringLiteral("<p>阿红|10002|999|12:00|<b>大家好</b> [[[NICKNAME]]]</p>"));
  EXPECT_EQ(speaker.sounds, 1);

  // A nick name is text, not markup; script in the message is taken out.
  Deliver(Speaker("<script>alert(1)</script>ok", "<i>x</i>"));
  ASSERT_EQ(speaker.strip.size(), 2u);
  EXPECT_TRUE(speaker.strip[1].contains(QStringLiteral("&lt;i&gt;x&lt;/i&gt;"))) << speaker.strip[1].toStdString();
  EXPECT_FALSE(speaker.strip[1].contains(QStringLiteral("<script"))) << speaker.strip[1].toStdString();
}

TEST_F(LoudspeakerFixture, LengthRulesAndAMissingNoticeFile) {
  Notice("[[[CONTENT]]]");
  // The longest text that fits is received whole; a 400-byte field without
  // a terminator is read no further than its end.
  const std::string longest(399, 'a');
  Deliver(Speaker(longest));
  ASSERT_EQ(speaker.strip.size(), 1u);
  EXPECT_EQ(speaker.strip[0], QString::fromStdString(longest));
  wire::Bytes unterminated = Speaker(longest);
  unterminated[45 + 399] = 'b';
  Deliver(unterminated);
  ASSERT_EQ(speaker.strip.size(), 2u);
  EXPECT_EQ(speaker.strip[1], QString::fromStdString(longest + "b"));
  // Another length is ignored.
  wire::Bytes longer = Speaker("x");
  longer.push_back(0);
  Deliver(longer);
  wire::Bytes shorter = Speaker("x");
  shorter.pop_back();
  Deliver(shorter);
  EXPECT_EQ(speaker.strip.size(), 2u);
  EXPECT_EQ(speaker.sounds, 2);

  // No notice file: an empty piece is not shown, the sound still plays.
  QFile::remove(session().ConfigDir + "RoomMessage.txt");
  Deliver(Speaker("y"));
  EXPECT_EQ(speaker.strip.size(), 2u);
  EXPECT_EQ(speaker.sounds, 3);
}

// The loudspeaker answer: the balance refusal, and the success that shows
// the new balances before its text.
TEST_F(LoudspeakerFixture, TheAnswerUpdatesTheBalancesOrSaysWhyNot) {
  struct Case {
    wire::BalanceResult result;
    const char* text;
    std::int32_t shownGold;
  };
  const Case cases[] = {
      {wire::BalanceResult::BalanceTooLow, "SYS[小喇叭发送失败， 余额不足]", -1},
      {wire::BalanceResult::Done, "SYS[小喇叭发送成功]", 4900},
  };
  for (const auto& k : cases) {
    speaker.gold = -1;
    wire::LoudspeakerAnswer a;
    a.gold = 4900;
    a.score = 77;
    a.result = k.result;
    Deliver(wire::encode(a));
    EXPECT_EQ(sink.privateView.back(), QString::fromUtf8(k.text));
    EXPECT_EQ(speaker.gold, k.shownGold);
  }
  EXPECT_EQ(session().CurrentUser.Info.gold, 4900);
  EXPECT_EQ(session().CurrentUser.Info.score, 77u);
  // Another length changes nothing.
  wire::LoudspeakerAnswer a;
  a.gold = 1;
  wire::Bytes b = wire::encode(a);
  b.push_back(0);
  Deliver(b);
  EXPECT_EQ(session().CurrentUser.Info.gold, 4900);
}

TEST_F(LoudspeakerFixture, SendingALoudspeakerMessageWithinItsLimit) {
  session().LoudspeakerPrice = 100;
  EXPECT_EQ(room->Loudspeaker().PriceHint(), QStringLiteral("(每条100金币,所有房间能收到)"));
  EXPECT_EQ(room->Loudspeaker().SendLoudspeaker(QString(399, QLatin1Char('x'))), BroadcastSendOutcome::Sent);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].first, QStringLiteral("小明"));
  // 400 bytes would lose its terminator: refused with the reason, never cut.
  const QString tooLong = QString(200, QChar(0x4E2D));
  EXPECT_EQ(room->Loudspeaker().SendLoudspeaker(tooLong), BroadcastSendOutcome::TooLong);
  EXPECT_EQ(sink.privateView.back(), QStringLiteral("SYS[") + OverLimitText(400, 399) + "]");
  EXPECT_EQ(room->Loudspeaker().SendLoudspeaker(QStringLiteral("  ")), BroadcastSendOutcome::Empty);
  EXPECT_EQ(requests.size(), 1u);
  // The price is confirmed first: no means nothing goes out.
  QStringList questions;
  for (bool yes : {false, true}) {
    const auto outcome = room->Loudspeaker().SendLoudspeaker(QStringLiteral("hi"), [&](const QString& q) {
      questions << q;
      return yes;
    });
    EXPECT_EQ(outcome, yes ? BroadcastSendOutcome::Sent : BroadcastSendOutcome::Cancelled);
  }
  EXPECT_EQ(questions.value(0), QStringLiteral("发送一条小喇叭需要100金币，确定发送吗？"));
  EXPECT_EQ(requests.size(), 2u);
  // Without the hall's side nothing goes out, and the user is told.
  room->Loudspeaker().SetSender({});
  EXPECT_EQ(room->Loudspeaker().SendLoudspeaker(QStringLiteral("x")), BroadcastSendOutcome::NotSent);
  EXPECT_EQ(sink.privateView.back(), QStringLiteral("SYS[小喇叭发送失败]"));
}

// The placard's refusals in their order: the right (room right 12 of the
// user's type, or the manager flag), then the limit of 1004 bytes.
TEST_F(LoudspeakerFixture, PlacardRightsAndLimit) {
  roomRights.LoadRoomRights({{20, kTemporaryAnnouncement, 1}, {5, kTemporaryAnnouncement, 0}});
  struct Case {
    std::uint8_t userType;
    std::uint8_t mngFlag;
    QString html;
    BroadcastSendOutcome outcome;
  };
  const Case cases[] = {
      {5, 0, QStringLiteral("公告"), BroadcastSendOutcome::NoRight},
      {1, 0, QStringLiteral("公告"), BroadcastSendOutcome::NoRight},  // no entry: no right
      {5, 1, QStringLiteral("公告"), BroadcastSendOutcome::Sent},     // the manager flag allows an entry
      {20, 0, QStringLiteral("公告"), BroadcastSendOutcome::Sent},
      {20, 0, QString(1004, QLatin1Char('x')), BroadcastSendOutcome::Sent},
      {20, 0, QString(1005, QLatin1Char('x')), BroadcastSendOutcome::TooLong},
  };
  std::size_t sent = 0;
  for (const auto& k : cases) {
    boxes.boxes.clear();
    session().CurrentUser.Info.userType = k.userType;
    session().CurrentUser.RoomPart.mngFlag = k.mngFlag;
    EXPECT_EQ(room->Loudspeaker().SendPlacard(k.html), k.outcome) << int(k.userType) << "/" << int(k.mngFlag);
    if (k.outcome == BroadcastSendOutcome::NoRight) {
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral("错误"));
      EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("对不起，你没有发送公告的权限"));
    }
    if (k.outcome == BroadcastSendOutcome::TooLong) {
      EXPECT_EQ(sink.privateView.back(), QStringLiteral("SYS[") + OverLimitText(1005, 1004) + "]");
    }
    if (k.outcome == BroadcastSendOutcome::Sent) ++sent;
    EXPECT_EQ(Sent(wire::PlacardRequest::kCmd).size(), sent);
  }
}

TEST_F(LoudspeakerFixture, APlacardShowsInThePrivateViewOnlyFromAUserOfTheRoom) {
  const auto placard = [](std::int32_t from, const std::string& text) {
    wire::PlacardMessage m;
    m.sender.userId = from;
    m.text = text;
    return wire::encode(m);
  };
  const auto before = sink.privateView.size();
  Deliver(placard(10002, "<b>今晚八点</b>开会"));
  ASSERT_EQ(sink.privateView.size(), before + 1);
  EXPECT_EQ(sink.privateView.back(), QStringLiteral("NOTICE[<b>今晚八点</b>开会|阿红|10002]"));
  Deliver(placard(55555, "陌生人"));  // not in the room
  Deliver(placard(10002, "x"), 999);  // another room's
  EXPECT_EQ(sink.privateView.size(), before + 1);
}

// The compose dialogs take the room window's font, which the skin gives in
// pixels. Written as "-1pt" it reached every room at the smallest size the
// received HTML may have; it must arrive in the points of its own size.
TEST_F(LoudspeakerFixture, TextTypedInAPixelFontArrivesInItsOwnSize) {
  Notice("[[[CONTENT]]]");
  const auto pixels = [](int n, bool bold = false) {
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(n);
    f.setBold(bold);
    return f;
  };
  struct Case {
    const char* name;
    QFont font;
    const char* size;  // as the receiver's view gets it
  };
  const Case cases[] = {
      {"a font in points", QFont(QStringLiteral("宋体"), 11), "font-size: 11pt"},
      {"the skin's 12 pixels", pixels(12), "font-size: 9pt"},
      {"16 pixels, bold", pixels(16, true), "font-size: 12pt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString html = BuildChatHtml(QStringLiteral("大家好"), {}, QString(), 0, c.font, Qt::black);
    ASSERT_EQ(room->Loudspeaker().SendLoudspeaker(html), BroadcastSendOutcome::Sent);
    Deliver(Speaker(requests.back().second.toStdString()), 999);
    ASSERT_FALSE(speaker.strip.empty());
    EXPECT_TRUE(speaker.strip.back().contains(QString::fromLatin1(c.size))) << speaker.strip.back().toStdString();

    wire::PlacardMessage placard;
    placard.sender.userId = 10002;
    placard.text = html.toStdString();
    Deliver(wire::encode(placard));
    EXPECT_TRUE(sink.privateView.back().contains(QString::fromLatin1(c.size))) << sink.privateView.back().toStdString();
  }
}

TEST(BroadcastCounter, TwoBytesPerChineseCharacterAndLineBreak) {
  const std::pair<QString, int> cases[] = {
      {QString(), 200},
      {QStringLiteral("ab"), 196},
      {QStringLiteral("中文\nx"), 191},
      {QString(150, QLatin1Char('x')), 48},
      {QString(100, QChar(0x4E2D)), -2},  // may become negative: nothing is enforced
  };
  for (const auto& [text, left] : cases) EXPECT_EQ(RemainingCharacters(text), left) << text.toStdString();
  EXPECT_EQ(RemainingCharactersText(QStringLiteral("ab")), QStringLiteral("你还可以输入196个字符"));
}

struct AutoReplyFixture : LoudspeakerFixture {
  AutoReplyFixture() { reply.Confirm(QStringLiteral("我不在<b>"), true); }
  std::vector<wire::ChatRequest> Chats() const {
    std::vector<wire::ChatRequest> out;
    for (const auto& r : Sent(wire::ChatRequest::kCmd)) {
      auto d = wire::decode<wire::ChatRequest>(wire::view(wire::Bytes(r.begin(), r.end())));
      if (d) out.push_back(d->rec);
    }
    return out;
  }
  AutoReply reply;
  QFont font{QStringLiteral("宋体"), 10};
};

TEST_F(AutoReplyFixture, AWhisperIsAnsweredOnceWithTheMarker) {
  // Answered as a whisper only while the user's own whisper box is ticked.
  for (bool whisper : {true, false}) {
    ASSERT_TRUE(SendAutoReply(reply, *room, 10002, whisper, font, Qt::black));
    const auto chats = Chats();
    ASSERT_FALSE(chats.empty());
    const auto& c = chats.back();
    EXPECT_EQ(c.targetId, 10002);
    EXPECT_EQ(c.notWhisper, whisper ? 0 : 1);
    EXPECT_EQ(c.whisper, whisper ? 1 : 0);
    const QString text = QString::fromStdString(c.text);
    EXPECT_TRUE(text.startsWith(QString::fromLatin1(kAutoReplyMarker))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("我不在&lt;b&gt;"))) << text.toStdString();
    // The private view shows it without the marker.
    EXPECT_FALSE(sink.privateView.back().contains(QString::fromLatin1(kAutoReplyMarker)));
    EXPECT_TRUE(sink.privateView.back().contains(QStringLiteral("我不在"))) << sink.privateView.back().toStdString();
  }
  // Not for a sender outside the room, nor when off or empty.
  EXPECT_FALSE(SendAutoReply(reply, *room, 55555, false, font, Qt::black));
  AutoReply off;
  off.Confirm(QStringLiteral("x"), false);
  EXPECT_FALSE(SendAutoReply(off, *room, 10002, false, font, Qt::black));
  AutoReply empty;
  empty.Confirm(QString(), true);
  EXPECT_FALSE(SendAutoReply(empty, *room, 10002, false, font, Qt::black));
  EXPECT_EQ(Chats().size(), 2u);

  // A reply over the chat limit is shown with the reason, not sent.
  AutoReply huge;
  huge.Confirm(QString(800, QLatin1Char('z')), true);
  EXPECT_FALSE(SendAutoReply(huge, *room, 10002, false, font, Qt::black));
  EXPECT_EQ(Chats().size(), 2u);
  bool reason = false;
  for (const auto& line : sink.privateView) reason |= line.contains(QStringLiteral("消息未发送"));
  EXPECT_TRUE(reason);
}

TEST_F(AutoReplyFixture, AMarkedMessageIsNeverHandedToTheAutoReply) {
  const auto chat = [](const std::string& text) {
    wire::ChatMessage m;
    m.sender.userId = 10002;
    m.targetId = 10001;
    m.whisper = 1;
    m.text = text;
    return wire::encode(m);
  };
  Deliver(chat("你好"));
  Deliver(chat(std::string(kAutoReplyMarker) + "我不在"));
  EXPECT_EQ(sink.autoReplies, std::vector<std::int32_t>{10002});
}

TEST(AutoReplyList, EntriesFromTheFileAndConfirmedTexts) {
  testing::RoomFixture f;
  const QString file = f.session().ConfigDir + "AutoReply.txt";
  testing::writeGbk(file, "忙碌中\r\n\r\n离开[1]\r\n忙碌中\r\n");
  AutoReply r;
  r.LoadList(f.session().ConfigDir + "missing.txt");
  EXPECT_TRUE(r.Entries().isEmpty());
  r.Confirm(QStringLiteral("第一条"), false);
  EXPECT_EQ(r.Entries(), QStringList{QStringLiteral("第一条")});
  r.Reset();
  r.LoadList(file);
  EXPECT_EQ(r.Entries(), (QStringList{QStringLiteral("忙碌中"), QStringLiteral("离开[1]")}));
  r.Confirm(QStringLiteral("离开[1]"), true);  // already an entry: not again
  r.Confirm(QString(), true);                  // empty: no entry
  EXPECT_EQ(r.Entries().size(), 2);
  EXPECT_FALSE(r.Active());
  r.Confirm(QStringLiteral("新的"), true);
  EXPECT_EQ(r.Entries().size(), 3);
  EXPECT_TRUE(r.Active());
}

TEST(RotoraLaunch, TheGameStartsFromTheProgramFolderWithTheParameterTextTwice) {
  testing::RoomFixture f;
  f.s.cfg->GameServerIp = 0x0100007F;
  for (const QString& password : {QStringLiteral("pw1"), QString()}) {
    f.session().Password = password;
    QString program, folder;
    QStringList args;
    EXPECT_TRUE(StartRotora(*f.s.cfg, f.session(), [&](const QString& p, const QStringList& a, const QString& d) {
      program = p;
      args = a;
      folder = d;
      return true;
    }));
    EXPECT_EQ(program, f.session().AppDir + "Rotora");
    EXPECT_EQ(folder, f.session().AppDir);
    const QString token = wheel::RotoraParameterText(10001, password, 0x0100007F);
    EXPECT_EQ(args, wheel::SplitCommandLine(token));
    // The game reads the first argument back to the same account.
    ASSERT_FALSE(args.isEmpty());
    const auto read = wheel::ParseRotoraArgument(args[0]);
    EXPECT_EQ(read.userId, 10001);
    EXPECT_EQ(read.serverAddress, 0x0100007Fu);
  }
  // A missing program is not reported, and nothing starts.
  EXPECT_FALSE(StartRotora(*f.s.cfg, f.session(), DetachedStarter()));
}

}  // namespace
}  // namespace orv::room
