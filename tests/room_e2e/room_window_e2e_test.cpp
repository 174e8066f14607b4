// Two real room windows (offscreen) in one room of an in-process reference
// server: each logs into the hall and is admitted through the client's hall
// manager, then the window logs into the room with its own room manager.
// What one sends shows in the right view of the other, with its header line.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "foundation/message_boxes.h"

#include "support/recording_boxes.h"
#include "support/reference_server.h"
#include "window_user.h"

namespace orv::server {
namespace {

class RoomWindowE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ::orv::testing::EnsureApp();
    ASSERT_TRUE(reference_.Started());
  }
  void TearDown() override { users_.clear(); }
  WindowUser& Enter(std::int32_t id, std::int32_t roomId) {
    users_.push_back(std::make_unique<WindowUser>(server_, resolver_));
    EXPECT_TRUE(users_.back()->Enter(id, roomId)) << id;
    return *users_.back();
  }
  // Types `text` into the box and presses Enter; the speed limit is not what these tests are about.
  static void Say(WindowUser& u, const QString& text) {
    auto& w = u.Window();
    w.Room().Session().LastChatTick -= 2000;
    w.InputBox().setFocus();
    w.InputBox().setPlainText(text);
    w.InputBox().moveCursor(QTextCursor::End);
    QTest::keyClick(&w.InputBox(), Qt::Key_Return);
  }
  static QString Link(std::int32_t id, const QString& nick) {
    return QStringLiteral("<a class=\"nm\" href=\"userid:%1\">%2</a>").arg(id).arg(nick);
  }

  ::orv::testing::ReferenceServer reference_;
  ServerApp& server_ = reference_.App();
  DottedResolver resolver_;
  std::vector<std::unique_ptr<WindowUser>> users_;
};

TEST_F(RoomWindowE2E, ChatWhisperFilterEmotionAndLeavingReachTheOtherWindow) {
  WindowUser& a = Enter(10001, 301);  // 小明, a member
  ASSERT_TRUE(WindowUser::Shows(a.Window().PublicView(), QStringLiteral("成功登陆房间")));
  WindowUser& b = Enter(10002, 301);  // 阿红, type 20, owns room 301
  auto& aw = a.Window();
  auto& bw = b.Window();
  ASSERT_TRUE(orv::testing::RunUntil([&] { return aw.Room().Lists().ListUser.rowCount() == 2; }));
  ASSERT_TRUE(orv::testing::RunUntil([&] { return bw.Room().Lists().ListUser.rowCount() == 2; }));
  // 小明 saw her arrive with her type's greeting.
  EXPECT_TRUE(WindowUser::Shows(aw.PublicView(), QStringLiteral("热烈欢迎 <b>阿红</b> 光临本房间")));
  EXPECT_TRUE(aw.Room().Lists().Users.FindUser(10002));
  EXPECT_EQ(QString::fromStdString(bw.Room().Lists().Users.FindUser(10001)->Info.nickName), QStringLiteral("小明"));

  // Public chat with an emotion code: 阿红's public view, addressed to everybody.
  Say(a, QStringLiteral("大家好[3]"));
  ASSERT_TRUE(WindowUser::Shows(bw.PublicView(), QStringLiteral("大家好")));
  QString pub = WindowUser::Body(bw.PublicView());
  EXPECT_TRUE(pub.contains(Link(10001, QStringLiteral("小明")) +
                           QStringLiteral("<span class=\"uid\">(10001)</span> 对 ") + Link(0, QStringLiteral("大家")) +
                           QStringLiteral(" 说：")))
      << pub.toStdString();
  EXPECT_TRUE(pub.contains(QStringLiteral("src=\"file://%1Emotion/3.gif\"").arg(b.AppDir()))) << pub.toStdString();
  // The sender's own echo is in his private view.
  EXPECT_TRUE(WindowUser::Shows(aw.PrivateView(),
                                QStringLiteral("对 ") + Link(0, QStringLiteral("大家")) + QStringLiteral(" 说：")));

  // A whisper to 阿红, chosen by her link: her private view, not her public one.
  aw.OnUserLink(QStringLiteral("userid:10002"), {});
  aw.UserMenu().hide();
  ASSERT_EQ(aw.ChatTargetBox().currentText(), QStringLiteral("阿红"));
  aw.WhisperBox().setChecked(true);
  Say(a, QStringLiteral("悄悄告诉你"));
  ASSERT_TRUE(WindowUser::Shows(bw.PrivateView(), QStringLiteral("悄悄告诉你")));
  EXPECT_TRUE(WindowUser::Body(bw.PrivateView())
                  .contains(Link(10001, QStringLiteral("小明")) +
                            QStringLiteral("<span class=\"uid\">(10001)</span> 悄悄地对 ") +
                            Link(10002, QStringLiteral("您")) + QStringLiteral(" 说：")));
  EXPECT_FALSE(WindowUser::Body(bw.PublicView()).contains(QStringLiteral("悄悄告诉你")));

  // A filtered word arrives as "**"; public chat to 阿红 by name still shows in her public view.
  aw.WhisperBox().setChecked(false);
  Say(a, QStringLiteral("你这个笨蛋"));
  ASSERT_TRUE(WindowUser::Shows(bw.PrivateView(), QStringLiteral("你这个**")));
  EXPECT_FALSE(WindowUser::Body(bw.PrivateView()).contains(QStringLiteral("笨蛋")));
  aw.Room().Lists().ChatTargets.SetSelectedIndex(0);
  Say(a, QStringLiteral("笨蛋们晚上好"));
  ASSERT_TRUE(WindowUser::Shows(bw.PublicView(), QStringLiteral("**们晚上好")));

  // Her answer reaches him the same way.
  Say(b, QStringLiteral("你好[5]"));
  ASSERT_TRUE(WindowUser::Shows(aw.PublicView(), QStringLiteral("你好")));
  pub = WindowUser::Body(aw.PublicView());
  EXPECT_TRUE(
      pub.contains(Link(10002, QStringLiteral("阿红")) + QStringLiteral("<span class=\"uid\">(10002)</span> 对 ")))
      << pub.toStdString();
  EXPECT_TRUE(pub.contains(QStringLiteral("src=\"file://%1Emotion/5.gif\"").arg(a.AppDir())));

  // 阿红 leaves the room: 小明 sees it and his list shrinks.
  bw.ExitRoom();
  ASSERT_TRUE(WindowUser::Shows(aw.PublicView(), QStringLiteral("阿红 退出房间")));
  EXPECT_TRUE(orv::testing::RunUntil([&] { return aw.Room().Lists().ListUser.rowCount() == 1; }));
  EXPECT_FALSE(aw.Room().Lists().Users.FindUser(10002));
  EXPECT_TRUE(orv::testing::RunUntil([&] { return server_.Presence().Online(301) == 1; }));
}

TEST_F(RoomWindowE2E, APatrolSeesACopyOfAWhisperAndClosingAWindowLeavesTheRoom) {
  WindowUser& a = Enter(10001, 301);
  WindowUser& b = Enter(10002, 301);
  WindowUser& patrol = Enter(10005, 301);  // 巡管小李: whisper copies come to him
  auto& pw = patrol.Window();
  ASSERT_TRUE(orv::testing::RunUntil([&] { return pw.Room().Lists().ListUser.rowCount() == 3; }));
  ASSERT_TRUE(orv::testing::RunUntil([&] { return a.Window().Room().Lists().ListUser.rowCount() == 3; }));
  pw.Room().Switches().viewWhispers = true;

  a.Window().Room().Lists().ChatTargets.AddTarget(10002, QStringLiteral("阿红"));
  a.Window().WhisperBox().setChecked(true);
  Say(a, QStringLiteral("只给你看"));
  ASSERT_TRUE(WindowUser::Shows(b.Window().PrivateView(), QStringLiteral("只给你看")));
  ASSERT_TRUE(WindowUser::Shows(pw.PublicView(), QStringLiteral("只给你看")));
  EXPECT_TRUE(WindowUser::Body(pw.PublicView())
                  .contains(QStringLiteral("[查私聊] ") + Link(10001, QStringLiteral("小明")) +
                            QStringLiteral("<span class=\"uid\">(10001)</span> 对 ") +
                            Link(10002, QStringLiteral("阿红")) + QStringLiteral(" 悄悄地说：")));

  // Closing the window (as the hall does when its tab closes) is a leave.
  b.CloseWindow();
  ASSERT_TRUE(WindowUser::Shows(pw.PublicView(), QStringLiteral("阿红 退出房间")));
  EXPECT_TRUE(orv::testing::RunUntil([&] { return server_.Presence().Online(301) == 2; }));
}

TEST_F(RoomWindowE2E, HidingAndShowingOneselfChangesTheOthersList) {
  WindowUser& a = Enter(10001, 301);
  WindowUser& b = Enter(10002, 301);  // type 20: may hide
  auto& aw = a.Window();
  auto& bw = b.Window();
  ASSERT_TRUE(orv::testing::RunUntil([&] { return aw.Room().Lists().ListUser.rowCount() == 2; }));
  ASSERT_TRUE(orv::testing::RunUntil([&] { return bw.Room().Lists().ListUser.rowCount() == 2; }));
  QAction* hide = bw.findChild<QAction*>(QStringLiteral("N27"));
  QAction* show = bw.findChild<QAction*>(QStringLiteral("N28"));
  ASSERT_TRUE(hide && show);

  hide->trigger();
  ASSERT_TRUE(orv::testing::RunUntil([&] { return aw.Room().Lists().ListUser.rowCount() == 1; }));
  EXPECT_TRUE(aw.Room().Lists().Users.FindUser(10002)) << "still in the room, only not listed";
  EXPECT_TRUE(orv::testing::RunUntil([&] { return b.Session().CurrentUser.RoomPart.hidden == 1; }));
  EXPECT_EQ(bw.Room().Lists().ListUser.rowCount(), 2) << "she still sees herself";
  // A hidden user's chat still reaches the room.
  Say(b, QStringLiteral("我在这里"));
  ASSERT_TRUE(WindowUser::Shows(aw.PublicView(), QStringLiteral("我在这里")));

  show->trigger();
  ASSERT_TRUE(orv::testing::RunUntil([&] { return aw.Room().Lists().ListUser.rowCount() == 2; }));
  EXPECT_EQ(aw.Room().Lists().Users.FindUser(10002)->RoomPart.hidden, 0);
}

TEST_F(RoomWindowE2E, ARoomLoginWithoutTheHallsAdmissionIsRefusedAndTheWindowAsksToClose) {
  orv::testing::RecordingBoxes boxes;
  users_.push_back(std::make_unique<WindowUser>(server_, resolver_));
  WindowUser& u = *users_.back();
  ASSERT_EQ(u.LogIn(10001), 0);
  u.Session().RoomInfo.roomId = 301;
  u.Session().RoomInfo.roomPort = server_.RoomPort(301);
  u.OpenWindow();
  QSignalSpy closing(&u.Window(), &::orv::room::TfrmbMainForm::closeRequested);
  ASSERT_TRUE(orv::testing::RunUntil([&] { return closing.count() == 1; }));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral("失败"));
  EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("未知错误"));
  EXPECT_EQ(u.Session().InRoom, 0);
  EXPECT_EQ(server_.RoomLogic().Online(301), 0);
}

}  // namespace
}  // namespace orv::server
