// The send action: each check in its order, the filter, the emotion codes,
// the font wrapper, the limits and the local echo.
#include <gtest/gtest.h>

#include <QFile>

#include "room/chat_html.h"
#include "room/chat_send.h"
#include "room_test_env.h"

namespace orv::room {
namespace {

using testing::Entry;
using testing::UserList;

struct SendFixture : ::testing::Test, testing::RoomFixture {
  SendFixture() {
    session().InRoom = 1;
    lists().HandleUserList(UserList({Entry(10001, "小明", 3), Entry(2, "小红", 3)}));
    lists().ChatTargets.AddTarget(0, "大家");
    emotionDir = session().AppDir + "Emotion/";
    QDir().mkpath(emotionDir);
    QFile(emotionDir + "12.gif").open(QIODevice::WriteOnly);
    QFile(emotionDir + "151.gif").open(QIODevice::WriteOnly);
  }

  ChatSendOutcome Send(const QString& typed) {
    inputBox = typed;
    ChatSendContext c = room->MakeSendContext();
    c.whisper = whisper;
    c.getHtml = [this] { return inputBox; };
    c.clearInput = [this] { inputBox.clear(); };
    c.font = QFont(QStringLiteral("宋体"), 9);
    c.color = QColor(255, 0, 0);
    c.clock = [this] { return now; };
    return room->SendChat(c);
  }
  // The text of the last chat request, as UTF-8.
  std::string LastSentText() {
    const auto sent = Sent(1042);
    if (sent.empty()) return {};
    auto d = wire::decode<wire::ChatRequest>(wire::view(sent.back().data(), sent.back().size()));
    return d ? d->rec.text : std::string("<undecodable>");
  }
  QString Wrapped(const QString& html) { return WrapInTt(html, QFont(QStringLiteral("宋体"), 9), QColor(255, 0, 0)); }

  QString inputBox;
  QString emotionDir;
  bool whisper = false;
  std::uint32_t now = 100000;
};

TEST_F(SendFixture, PublicMessageIsSentAndEchoed) {
  ASSERT_EQ(Send("hello"), ChatSendOutcome::Sent);
  EXPECT_EQ(LastSentText(), Wrapped("hello").toStdString());
  EXPECT_TRUE(inputBox.isEmpty());
  ASSERT_EQ(sink.privateView.size(), 1u);
  EXPECT_TRUE(sink.privateView[0].startsWith(QStringLiteral("PUB[10001|您|10001|0|大家]")));
  EXPECT_EQ(session().LastChatTick, now);
}

TEST_F(SendFixture, WhisperToAUser) {
  lists().ChatTargets.AddTarget(2, "小红");
  whisper = true;
  ASSERT_EQ(Send("psst"), ChatSendOutcome::Sent);
  auto d = wire::decode<wire::ChatRequest>(wire::view(Sent(1042).back().data(), Sent(1042).back().size()));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->rec.targetId, 2);
  EXPECT_EQ(d->rec.whisper, 1);
  EXPECT_EQ(d->rec.notWhisper, 0);
  EXPECT_TRUE(sink.privateView.back().startsWith(QStringLiteral("PRV[10001|您|10001|2|小红]")));
}

TEST_F(SendFixture, ChecksInTheirOrder) {
  // A whisper to "大家" is refused before the box is read: the text stays.
  whisper = true;
  EXPECT_EQ(Send("keep me"), ChatSendOutcome::WhisperToEveryone);
  EXPECT_EQ(inputBox, QStringLiteral("keep me"));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("你不能对所有人说悄悄话"));
  EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral("警告"));
  whisper = false;
  // Empty input.
  EXPECT_EQ(Send("   "), ChatSendOutcome::Empty);
  EXPECT_EQ(boxes.boxes.back().text, QStringLiteral("内容不能为空"));
  // Two sends 200 ms apart: the second is refused and its text stays in the box.
  EXPECT_EQ(Send("one"), ChatSendOutcome::Sent);
  now += 200;
  EXPECT_EQ(Send("two"), ChatSendOutcome::TooFast);
  EXPECT_EQ(inputBox, QStringLiteral("two"));
  EXPECT_EQ(sink.privateView.back(), QStringLiteral("SYS[您的发言速度太快，请稍候再试]"));
  EXPECT_EQ(Sent(1042).size(), 1u);
  now += 300;
  // The room forbids public chat.
  session().RoomInfo.noPublicChat = 1;
  EXPECT_EQ(Send("hi"), ChatSendOutcome::NoPublicChat);
  EXPECT_EQ(sink.privateView.back(), QStringLiteral("SYS[消息发送失败，本房间禁止公聊]"));
  EXPECT_EQ(inputBox, QStringLiteral("hi"));
  // ... and private chat.
  now += 300;
  session().RoomInfo.noPrivateChat = 1;
  lists().ChatTargets.AddTarget(2, "小红");
  whisper = true;
  EXPECT_EQ(Send("hi"), ChatSendOutcome::NoPrivateChat);
  EXPECT_EQ(sink.privateView.back(), QStringLiteral("SYS[消息发送失败，本房间禁止私聊]"));
  // A target that left: nothing is sent.
  now += 300;
  session().RoomInfo.noPrivateChat = 0;
  lists().Users.Remove(2);
  EXPECT_EQ(Send("hi"), ChatSendOutcome::NoTarget);
  EXPECT_EQ(Sent(1042).size(), 1u);
  // Not in the room: nothing at all.
  session().InRoom = 0;
  EXPECT_EQ(Send("hi"), ChatSendOutcome::NotInRoom);
}

// The 800-byte rule counts the text as it would go out (font wrapper and
// emotion pictures included); a text over it stays in the box, and the
// private view says by how much it is over. Nothing is sent, the speed
// throttle does not move.
TEST_F(SendFixture, TooLongTextStaysInTheBoxWithTheReason) {
  const int wrapper = static_cast<int>(wire::gbkLength(Wrapped("").toStdString()));
  struct Case {
    QString typed;
    std::size_t bytes;  // as sent
  };
  const Case cases[] = {
      {QString(800 - wrapper + 1, QLatin1Char('x')), 801},
      {QString(400, QChar(0x4E2D)), static_cast<std::size_t>(800 + wrapper)},  // "中" is two GBK bytes
      {QStringLiteral("[12]").repeated(200), 0},                               // emotion pictures grow the text
  };
  for (const auto& k : cases) {
    const auto tick = session().LastChatTick;
    EXPECT_EQ(Send(k.typed), ChatSendOutcome::TooLong) << k.typed.left(10).toStdString();
    EXPECT_EQ(inputBox, k.typed);
    EXPECT_TRUE(Sent(1042).empty());
    EXPECT_EQ(session().LastChatTick, tick);
    EXPECT_TRUE(sink.privateView.back().startsWith(QStringLiteral("SYS[消息未发送")));
    if (k.bytes != 0) {
      EXPECT_EQ(sink.privateView.back(), QStringLiteral("SYS[") + OverLimitText(k.bytes, 800) + "]");
    }
  }
  // Exactly 800 bytes still goes out, and only then is the box emptied.
  EXPECT_EQ(Send(QString(800 - wrapper, QLatin1Char('x'))), ChatSendOutcome::Sent);
  EXPECT_TRUE(inputBox.isEmpty());
  EXPECT_EQ(OverLimitText(900, 800),
            QStringLiteral("消息未发送：共900字节（含字体格式），比上限800字节多100字节，请删减后再发送"));
}

TEST_F(SendFixture, GuestRules) {
  session().SetUserId(800000001);
  session().EnterTick = now - 59999;
  EXPECT_EQ(Send("hi"), ChatSendOutcome::GuestTooEarly);
  EXPECT_EQ(sink.privateView.back(), QStringLiteral("SYS[您是游客，权限不够，一分钟后才能发言！]"));
  session().EnterTick = now - 60000;
  lists().ChatTargets.AddTarget(2, "小红");
  whisper = true;
  EXPECT_EQ(Send("hi"), ChatSendOutcome::GuestWhisper);
  EXPECT_EQ(boxes.boxes.back().text, QStringLiteral("你不能说悄悄话"));
  // Ids at the edges are not guests.
  EXPECT_FALSE(IsGuest(800000000));
  EXPECT_FALSE(IsGuest(900000000));
  EXPECT_TRUE(IsGuest(899999999));
}

TEST_F(SendFixture, FilterAndEmotionCodes) {
  testing::writeGbk(session().ConfigDir + "FilterMessage.txt", "\r\n*\r\n坏蛋\r\nbad\r\n");
  ASSERT_EQ(Send("bad坏蛋 and bad[12][151]"), ChatSendOutcome::Sent);
  EXPECT_EQ(LastSentText(), Wrapped(R"(**** and **<IMG src="[[[APPPATH]]]Emotion/12.gif">[151])").toStdString());
  // Without the file nothing is filtered.
  QFile::remove(session().ConfigDir + "FilterMessage.txt");
  now += 1000;
  ASSERT_EQ(Send("bad"), ChatSendOutcome::Sent);
  EXPECT_EQ(LastSentText(), Wrapped("bad").toStdString());
}

TEST(ChatFilter, EndsForEveryWordList) {
  // Words that would reappear in their own replacement are never used.
  const QStringList words{"a*", "***", "x"};
  EXPECT_EQ(ApplyFilter("aaa*** x", words), QStringLiteral("** **"));
  EXPECT_EQ(ApplyFilter("a*a*", {"a*"}), QStringLiteral("****"));
}

TEST(ChatHtml, LinesSpacesAndMarkers) {
  orv::testing::EnsureApp();
  const QFont font(QStringLiteral("宋体"), 10);
  const QColor color(0x12, 0xAB, 0x0F);
  const auto none = [](std::int32_t) { return QString(); };
  EXPECT_EQ(BuildChatHtml("", none, "/app/", 0, font, color), QString());
  EXPECT_EQ(BuildChatHtml(BuildPlainText("a <b>", {}), none, "/app/", 0, font, color),
            R"(<tt style="FONT-SIZE: 10pt; COLOR: #12AB0F; FONT-FAMILY: 宋体">a&nbsp;&ltb&gt</tt>)");
  EXPECT_EQ(BuildChatHtml("one\ntwo", none, "/app/", 0, font, color),
            "<tt style=\"FONT-SIZE: 10pt; COLOR: #12AB0F; FONT-FAMILY: 宋体\">one\ntwo</tt>");
  EXPECT_EQ(BuildChatHtml("one\n\nthree", none, "/app/", 0, font, color),
            "<tt style=\"FONT-SIZE: 10pt; COLOR: #12AB0F; FONT-FAMILY: 宋体\">one\n<div>&nbsp;</div>\nthree</tt>");
  QFont bold = font;
  bold.setBold(true);
  EXPECT_TRUE(BuildChatHtml("x", none, "/app/", 0, bold, color).endsWith("><b>x</b></tt>"));
  // Pictures: one of the program folder, and a marker without a record ending the conversion.
  const QString plain = BuildPlainText("ab", {{1, 1001}, {2, 1002}});
  EXPECT_EQ(plain, QStringLiteral("a<1001>b<1002>"));
  const auto pictures = [](std::int32_t key) { return key == 1001 ? QString("/APP/Emotion/3.gif") : QString(); };
  EXPECT_EQ(
      BuildChatHtml(plain, pictures, "/app/", 0, font, color),
      R"(<tt style="FONT-SIZE: 10pt; COLOR: #12AB0F; FONT-FAMILY: 宋体">a<img src="[[[APPPATH]]]Emotion/3.gif">b<1002></tt>)");
}

}  // namespace
}  // namespace orv::room
