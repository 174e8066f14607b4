// The program users run, used as they use it: the real OrvellaClient binaries
// (with the test picture and tone) against the reference server in its own
// process, driven through the windows. ORV_ACCEPTANCE_SHOTS=DIR keeps
// screenshots of what the clients show.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>

#include "acceptance/acceptance_processes.h"

namespace orv::acceptance {
namespace {

QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "orv_acceptance_tests";
  static char* argv[] = {name, nullptr};
  static auto* app = new QCoreApplication(argc, argv);
  return *app;
}

class ProgramAcceptance : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(root_.isValid());
    server_ = std::make_unique<ServerProcess>(root_.path());
    ASSERT_TRUE(server_->Start()) << server_->Output().toStdString();
  }

  std::unique_ptr<ClientProcess> StartClient(const QString& name) {
    auto client = std::make_unique<ClientProcess>(root_.path(), name);
    EXPECT_TRUE(client->Start()) << client->Output().toStdString();
    return client;
  }

  // A client started and logged in (an empty `user`: as a guest).
  std::unique_ptr<ClientProcess> LoggedIn(const QString& name, const QString& user,
                                          const QString& password = QStringLiteral("123456")) {
    auto client = StartClient(name);
    EXPECT_TRUE(client->LogIn(user, password)) << name.toStdString() << "\n" << client->Output().toStdString();
    return client;
  }

  // Whether the line comes to show in the room's public chat of `client`.
  static bool SeesInPublic(ClientProcess& client, const QString& line) {
    return PollUntil([&] { return client.View(QStringLiteral("public")).contains(line); });
  }

  // Saves what `name` shows of `client` when screenshots are asked for.
  static void Shot(ClientProcess& client, const QString& name, const QString& file) {
    const QString dir = qEnvironmentVariable("ORV_ACCEPTANCE_SHOTS");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    client.Ask({{"op", "grab"}, {"name", name}, {"file", dir + QLatin1Char('/') + file}});
  }

  // Whether the window comes to show the test camera's rings.
  static ::testing::AssertionResult ShowsTestPicture(ClientProcess& client, const QString& window) {
    QJsonObject seen;
    if (PollUntil(
            [&] {
              seen = client.Ask({{"op", "picture"}, {"name", window}});
              return seen.value("bright").toDouble() > 0.3 && seen.value("greys").toInt() >= 32;
            },
            30000))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << window.toStdString() << " shows bright " << seen.value("bright").toDouble()
                                         << ", greys " << seen.value("greys").toInt();
  }

  // The text of the box in front, "" when none.
  static QString BoxText(ClientProcess& client) {
    QStringList texts;
    for (const auto& t : client.Box().value("texts").toArray()) texts << t.toString();
    return texts.join(QLatin1Char('\n'));
  }

  QTemporaryDir root_;
  std::unique_ptr<ServerProcess> server_;
};

TEST_F(ProgramAcceptance, TwoClientsLogInEnterOneRoomAndChatBothWays) {
  auto a = LoggedIn(QStringLiteral("a"), QStringLiteral("10001"));
  auto b = LoggedIn(QStringLiteral("b"), QString());  // a guest
  ASSERT_TRUE(a->EnterRoom(301)) << a->Output().toStdString();
  ASSERT_TRUE(b->EnterRoom(301)) << b->Output().toStdString();

  ASSERT_TRUE(a->SendChat(QStringLiteral("hello from a")));
  EXPECT_TRUE(SeesInPublic(*b, QStringLiteral("hello from a")));
  // A guest may speak a minute after entering; a member answers him instead.
  auto c = LoggedIn(QStringLiteral("c"), QStringLiteral("10002"));
  ASSERT_TRUE(c->EnterRoom(301));
  ASSERT_TRUE(c->SendChat(QStringLiteral("hello from c")));
  EXPECT_TRUE(SeesInPublic(*a, QStringLiteral("hello from c")));
  EXPECT_TRUE(SeesInPublic(*b, QStringLiteral("hello from c")));
}

TEST_F(ProgramAcceptance, SwitchingRoomsLeavesTheUserInTheNewRoomForMoreThanAMinute) {
  auto a = LoggedIn(QStringLiteral("a"), QStringLiteral("10001"));
  auto b = LoggedIn(QStringLiteral("b"), QStringLiteral("10002"));
  ASSERT_TRUE(a->EnterRoom(305));
  // Back to the hall's tab, then another room: the welcome, balances, the
  // chat target "大家" and a chat that arrives.
  ASSERT_TRUE(a->EnterRoom(307)) << a->Output().toStdString();
  EXPECT_FALSE(a->Find(QStringLiteral("frmbMainForm/L_UserMoney")).value("text").toString().isEmpty());
  EXPECT_TRUE(
      a->Find(QStringLiteral("frmbMainForm/E_Targert")).value("items").toArray().contains(QStringLiteral("大家")));
  ASSERT_TRUE(b->EnterRoom(307));
  ASSERT_TRUE(a->SendChat(QStringLiteral("still here")));
  EXPECT_TRUE(SeesInPublic(*b, QStringLiteral("still here")));

  // A minute and more in the room: no box, still in it, still heard.
  const bool boxCame = PollUntil([&] { return !a->Box().isEmpty(); }, 70000);
  EXPECT_FALSE(boxCame) << BoxText(*a).toStdString();
  EXPECT_EQ(a->State().value("inRoom").toInt(), 1);
  ASSERT_TRUE(a->SendChat(QStringLiteral("a minute later")));
  EXPECT_TRUE(SeesInPublic(*b, QStringLiteral("a minute later")));
}

TEST_F(ProgramAcceptance, APublicMicrophoneShowsTheSendersTestPictureInTheOtherClient) {
  auto a = LoggedIn(QStringLiteral("a"), QStringLiteral("10001"));
  auto b = LoggedIn(QStringLiteral("b"), QStringLiteral("10002"));
  ASSERT_TRUE(a->EnterRoom(301));
  ASSERT_TRUE(b->EnterRoom(301));
  const QJsonObject idle = b->Ask({{"op", "picture"}, {"name", "frmbMainForm/bChatReceiverForm1"}});
  ASSERT_FALSE(idle.contains("error")) << idle.value("error").toString().toStdString();

  ASSERT_TRUE(a->Click(QStringLiteral("frmbMainForm/A_Pub_mic")));
  // The test camera's rings: about half of the window bright, where the idle
  // picture and "正在载入视频…" are dark.
  EXPECT_LT(idle.value("bright").toDouble(), 0.15);
  EXPECT_TRUE(ShowsTestPicture(*b, QStringLiteral("frmbMainForm/bChatReceiverForm1"))) << b->Output().toStdString();
  // The sender sees his own picture in his window too.
  EXPECT_TRUE(ShowsTestPicture(*a, QStringLiteral("frmbMainForm/bChatReceiverForm1"))) << a->Output().toStdString();
  // B on the second microphone: each sees the other.
  ASSERT_TRUE(b->Click(QStringLiteral("frmbMainForm/A_Pub_mic")));
  EXPECT_TRUE(ShowsTestPicture(*a, QStringLiteral("frmbMainForm/bChatReceiverForm2"))) << a->Output().toStdString();
  EXPECT_TRUE(ShowsTestPicture(*b, QStringLiteral("frmbMainForm/bChatReceiverForm1")));
  Shot(*a, QStringLiteral("frmbMainForm"), QStringLiteral("mic_client_a.png"));
  Shot(*b, QStringLiteral("frmbMainForm"), QStringLiteral("mic_client_b.png"));
}

TEST_F(ProgramAcceptance, AfterTheServerRestartsTheUserLogsInAgainAndEntersARoom) {
  auto a = LoggedIn(QStringLiteral("a"), QStringLiteral("10001"));
  ASSERT_TRUE(a->EnterRoom(301));
  server_->Stop();
  // The room no longer answers: the reason and the offer to log in again.
  ASSERT_TRUE(PollUntil([&] { return BoxText(*a).contains(QStringLiteral("是否重新登录")); }, 60000))
      << a->Output().toStdString();
  ASSERT_TRUE(server_->Start());
  ASSERT_TRUE(a->Answer(QStringLiteral("是(Y)"))) << a->Box().value("buttons").toArray().size();
  // The program ends cleanly and its successor listens at the same socket.
  ASSERT_TRUE(PollUntil([&] { return !a->Running(); }, 30000));
  EXPECT_EQ(a->ExitStatus(), QProcess::NormalExit) << a->Output().toStdString();
  EXPECT_EQ(a->ExitCode(), 0);
  ASSERT_TRUE(a->Reconnect()) << a->Output().toStdString();
  ASSERT_TRUE(a->LogIn(QStringLiteral("10001"), QStringLiteral("123456"))) << a->Output().toStdString();
  EXPECT_TRUE(a->EnterRoom(301)) << a->Output().toStdString();
}

TEST_F(ProgramAcceptance, AClientThatStayedInTheHallEntersARoomAfterTheServerRestarted) {
  auto a = LoggedIn(QStringLiteral("a"), QStringLiteral("10001"));
  server_->Stop();
  ASSERT_TRUE(server_->Start());
  ASSERT_TRUE(a->Set(QStringLiteral("TfrmHallForm/E_RoomID"), QStringLiteral("301")));
  ASSERT_TRUE(a->Click(QStringLiteral("TfrmHallForm/B_QGoRoom")));
  // Either in the room, or told plainly that the hall lost the session and
  // offered to log in again; never the maintenance text for a working server.
  QString box;
  ASSERT_TRUE(PollUntil(
      [&] {
        box = BoxText(*a);
        return !box.isEmpty() || a->State().value("inRoom").toInt() == 1;
      },
      30000));
  EXPECT_FALSE(box.contains(QStringLiteral("服务器正在维护"))) << box.toStdString();
}

TEST_F(ProgramAcceptance, AKickedUserWhoComesBackSeesTheRefusalAndStaysInTheHall) {
  auto admin = LoggedIn(QStringLiteral("admin"), QStringLiteral("10000"), QStringLiteral("admin888"));
  auto b = LoggedIn(QStringLiteral("b"), QStringLiteral("10003"));
  ASSERT_TRUE(admin->EnterRoom(301));
  ASSERT_TRUE(b->EnterRoom(301));
  ASSERT_TRUE(PollUntil([&] {
    return admin->Ask({{"op", "select"}, {"name", "frmbMainForm/List_user"}, {"text", "10003"}}).value("ok").toBool();
  }));
  ASSERT_TRUE(admin->Click(QStringLiteral("frmbMainForm/A_Mng_Drop")));
  ASSERT_TRUE(PollUntil([&] { return !admin->Box().isEmpty(); })) << "the kick's question";
  ASSERT_TRUE(admin->Answer(admin->Box().value("buttons").toArray().first().toString()));
  // He is told, and once he closed the box he is back in the hall.
  ASSERT_TRUE(PollUntil([&] { return BoxText(*b).contains(QStringLiteral("请出房间")); }, 20000))
      << b->Output().toStdString();
  ASSERT_TRUE(b->Answer(b->Box().value("buttons").toArray().first().toString()));
  ASSERT_TRUE(PollUntil([&] { return !b->State().value("roomWindow").toBool(); }, 20000))
      << "the kicked user is back in the hall";
  EXPECT_EQ(b->State().value("inRoom").toInt(), 0);

  ASSERT_TRUE(b->Set(QStringLiteral("TfrmHallForm/E_RoomID"), QStringLiteral("301")));
  ASSERT_TRUE(b->Click(QStringLiteral("TfrmHallForm/B_QGoRoom")));
  ASSERT_TRUE(PollUntil([&] { return BoxText(*b).contains(QStringLiteral("限制登陆10分钟")); }, 20000))
      << BoxText(*b).toStdString() << b->Output().toStdString();
  b->Answer(b->Box().value("buttons").toArray().first().toString());
  EXPECT_TRUE(PollUntil([&] { return !b->State().value("roomWindow").toBool(); }));
  EXPECT_EQ(b->State().value("inRoom").toInt(), 0);
}

}  // namespace
}  // namespace orv::acceptance

namespace orv::acceptance {
namespace {

TEST_F(ProgramAcceptance, AnImVideoCallShowsEachFriendsTestPictureToTheOther) {
  auto a = LoggedIn(QStringLiteral("a"), QStringLiteral("10001"));
  auto b = LoggedIn(QStringLiteral("b"), QStringLiteral("10002"));
  // A opens the chat with his friend B from the friends' tab and calls him.
  a->Click(QStringLiteral("TfrmHallForm/tab2"));
  ASSERT_TRUE(PollUntil([&] {
    return a->Ask({{"op", "select"}, {"name", "ListUser"}, {"text", "10002"}, {"double", true}}).value("ok").toBool();
  })) << a->Output().toStdString();
  ASSERT_TRUE(PollUntil([&] { return a->Find(QStringLiteral("TIMChatForm")).value("visible").toBool(); }));
  ASSERT_TRUE(a->Click(QStringLiteral("TIMChatForm/btnVideoChat")));
  // B's chat window comes with the invitation; he accepts.
  ASSERT_TRUE(PollUntil([&] { return b->Find(QStringLiteral("TIMChatForm/B_Accept")).value("visible").toBool(); }))
      << b->Output().toStdString();
  ASSERT_TRUE(b->Click(QStringLiteral("TIMChatForm/B_Accept")));
  for (ClientProcess* c : {a.get(), b.get()})
    EXPECT_TRUE(ShowsTestPicture(*c, QStringLiteral("TIMChatForm/pnl_d"))) << c->Output().toStdString();
  Shot(*a, QStringLiteral("TIMChatForm"), QStringLiteral("im_call_a.png"));
  Shot(*b, QStringLiteral("TIMChatForm"), QStringLiteral("im_call_b.png"));
}

}  // namespace
}  // namespace orv::acceptance
