// Receiving chat records through the room's queue, pump and dispatcher:
// kinds 0, 1 and 3, the templates, the tools switches, and reduced content.
#include <gtest/gtest.h>

#include "room/chat_templates.h"
#include "room_test_env.h"

namespace orv::room {
namespace {

using testing::Entry;
using testing::UserList;

struct ReceiveFixture : ::testing::Test, testing::RoomFixture {
  ReceiveFixture() {
    lists().HandleUserList(UserList({Entry(10001, "小明", 3), Entry(2, "小红", 3), Entry(3, "<i>阿强</i>", 3)}));
  }
  // Pushes a 1042 into the room's queue and lets the pump handle it.
  void Receive(std::int32_t from, std::int32_t to, std::uint8_t kind, std::uint8_t whisper, const std::string& text,
               std::int32_t roomId = testing::kTestRoomId) {
    wire::ChatMessage m;
    m.sender.userId = from;
    m.targetId = to;
    m.kind = static_cast<wire::ChatKind>(kind);
    m.whisper = whisper;
    m.text = text;
    const auto bytes = testing::InRoom(wire::encode(m), roomId);
    room->Queue().Push(1, 0, bytes.data(), static_cast<std::int32_t>(bytes.size()), 7001);
    ASSERT_TRUE(orv::testing::RunUntil([&] { return room->Queue().Size() == 0; }));
  }
};

TEST_F(ReceiveFixture, ChatGoesToThePaneItIsFor) {
  Receive(2, 0, 0, 0, "hi all");
  ASSERT_EQ(sink.publicView.size(), 1u);
  EXPECT_EQ(sink.publicView[0], QStringLiteral("PUB[2|小红|2|0|大家]hi all"));
  Receive(2, 10001, 0, 1, "just you");
  ASSERT_EQ(sink.privateView.size(), 1u);
  EXPECT_EQ(sink.privateView[0], QStringLiteral("PRV[2|小红|2|10001|您]just you"));
  EXPECT_EQ(sink.autoReplies, (std::vector<std::int32_t>{2}));
  // A nick is text, never markup.
  Receive(3, 2, 0, 0, "x");
  EXPECT_EQ(sink.publicView.back(), QStringLiteral("PUB[3|&lt;i&gt;阿强&lt;/i&gt;|3|2|小红]x"));
}

TEST_F(ReceiveFixture, AutoReplyMarkerAndUnknownSender) {
  Receive(2, 10001, 0, 0, "(^zdhf^)I am away");
  EXPECT_EQ(sink.privateView.back(), QStringLiteral("PUB[2|小红|2|10001|您]I am away"));
  EXPECT_TRUE(sink.autoReplies.empty());
}

// A sender or addressee not in the user list is named by his id, so a line is
// never read as the words of the previous speaker.
TEST_F(ReceiveFixture, UnknownSenderOrAddresseeIsNamedById) {
  Receive(2, 0, 0, 0, "first");
  Receive(77, 0, 0, 0, "who am I");
  EXPECT_EQ(sink.publicView.back(), QStringLiteral("PUB[77|77|77|0|大家]who am I"));
  Receive(2, 78, 0, 0, "to nobody");
  EXPECT_EQ(sink.publicView.back(), QStringLiteral("PUB[2|小红|2|78|78]to nobody"));
  Receive(77, 10001, 0, 1, "whisper");
  EXPECT_EQ(sink.privateView.back(), QStringLiteral("PRV[77|77|77|10001|您]whisper"));
  room->Switches().viewWhispers = true;
  Receive(-5, 78, 3, 1, "copy");
  EXPECT_EQ(sink.publicView.back(), QStringLiteral("WATCH[-5|-5|-5|78|78]copy"));
}

TEST_F(ReceiveFixture, ChatOfAnotherRoomIsIgnored) {
  Receive(2, 0, 0, 0, "elsewhere", testing::kTestRoomId + 1);
  Receive(2, 10001, 0, 0, "elsewhere", 0);
  EXPECT_TRUE(sink.publicView.empty());
  EXPECT_TRUE(sink.privateView.empty());
}

TEST_F(ReceiveFixture, ToolsSwitches) {
  room->Switches().hidePrivateChat = true;
  Receive(2, 0, 0, 0, "public still shown");
  EXPECT_EQ(sink.publicView.size(), 1u);
  Receive(2, 10001, 0, 0, "private hidden");
  EXPECT_TRUE(sink.privateView.empty());
  EXPECT_EQ(sink.autoReplies.size(), 1u);  // the auto reply still answers
  room->Switches().hidePublicChat = true;
  Receive(2, 0, 0, 0, "public hidden");
  EXPECT_EQ(sink.publicView.size(), 1u);
  // Whisper copies only while "查私聊" is ticked.
  Receive(2, 3, 3, 1, "copy");
  EXPECT_EQ(sink.publicView.size(), 1u);
  room->Switches().viewWhispers = true;
  Receive(2, 3, 3, 1, "(^zdhf^)copy");
  EXPECT_EQ(sink.publicView.back(), QStringLiteral("WATCH[2|小红|2|3|&lt;i&gt;阿强&lt;/i&gt;](^zdhf^)copy"));
}

TEST_F(ReceiveFixture, RoomNoticesAndOtherKinds) {
  Receive(2, 0, 1, 0, "<b>notice</b>");
  EXPECT_EQ(sink.privateView.back(), QStringLiteral("NOTICE[<b>notice</b>|小红|2]"));
  const auto shown = sink.privateView.size();
  Receive(77, 0, 1, 0, "unknown sender");
  Receive(2, 0, 2, 0, "kind 2");
  EXPECT_EQ(sink.privateView.size(), shown);
  EXPECT_EQ(sink.publicView.size(), 0u);
}

TEST_F(ReceiveFixture, ReceivedContentIsReduced) {
  Receive(2, 0, 0, 0, R"~(<script>alert(1)</script><img src="http://x/a.gif" onerror="alert(2)">ok)~");
  EXPECT_EQ(sink.publicView.back(), QStringLiteral("PUB[2|小红|2|0|大家]ok"));
  Receive(2, 0, 1, 0, R"~(<a href="javascript:alert(1)">n</a>)~");
  EXPECT_EQ(sink.privateView.back(), QStringLiteral("NOTICE[<a>n</a>|小红|2]"));
}

TEST_F(ReceiveFixture, FlashWhenAddressedWhileInactive) {
  sink.active = false;
  Receive(2, 0, 0, 0, "not for me");
  EXPECT_EQ(sink.flashes, 0);
  Receive(2, 10001, 0, 0, "for me");
  EXPECT_EQ(sink.flashes, 1);
  EXPECT_EQ(session().FlashPending, 1);
}

TEST(Templates, FormatTakesArgumentsInOrder) {
  EXPECT_EQ(FormatTemplate("%d-%s-%5d-%%-%x-%", {7, "a<b", 9}), QStringLiteral("7-a&lt;b-9-%-%x-%"));
  EXPECT_EQ(FormatTemplate("%s %s", {"only"}), QStringLiteral("only "));
  EXPECT_EQ(FormatTemplate("", {"x"}), QString());
}

// The deployed template file holds every key the room uses, each taking the
// argument list its users pass.
TEST(Templates, DeployedFileHasEveryKey) {
  orv::testing::EnsureApp();
  auto session = foundation::TBChatCFG::Create({}, QStringLiteral(ORV_SOURCE_DIR "/deploy"), QDir::tempPath());
  const auto placeholders = [](const QString& t) {
    QString kinds;
    for (int i = 0; i + 1 < t.size(); ++i)
      if (t[i] == QLatin1Char('%') && t[i + 1] != QLatin1Char('%')) kinds += t[i + 1];
    return kinds;
  };
  struct Key {
    QString key;
    QString kinds;
  };
  std::vector<Key> keys = {{"system_Message", "s"},           {"chat_message_pub", "dsdds"},
                           {"chat_message_private", "dsdds"}, {"chat_message_header_view_private", "dsdds"},
                           {"room_message", "ssd"},           {"Give_message", "dsddsdssdds"},
                           {"Give_message2", "dsddsss"},      {"Give_message3", "dsddsss"},
                           {"Dice_message", "dsd"},           {"VideoConn_message_open", "dsd"},
                           {"VideoConn_message_Close", "dsd"}};
  for (int t = 0; t <= 40; ++t) keys.push_back({QStringLiteral("login_Usertype_%1").arg(t), "s"});
  for (const auto& k : keys) EXPECT_EQ(placeholders(session->ReadChatTemplate(k.key)), k.kinds) << k.key.toStdString();
}

}  // namespace
}  // namespace orv::room
