// The room's broadcast texts and the auto reply with real room windows
// (offscreen) against the in-process reference server: a loudspeaker message
// composed in one room's dialog reaches a window in another room and costs
// the sender the price; a poor user's loudspeaker is refused; a placard
// reaches the room; a whisper is answered automatically.
#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QTest>

#include "room/auto_reply.h"
#include "room/ui/auto_reply_window.h"
#include "room/ui/loudspeaker_window.h"
#include "room/ui/placard_window.h"
#include "support/recording_boxes.h"
#include "support/reference_server.h"
#include "window_user.h"

namespace orv::server {
namespace {

using ::orv::testing::RunUntil;

class RoomBroadcastE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ::orv::testing::EnsureApp();
    ASSERT_TRUE(reference_.Started());
    ::orv::room::ProgramAutoReply().Reset();
  }
  void TearDown() override {
    users_.clear();
    ::orv::room::ProgramAutoReply().Reset();
  }
  WindowUser& Enter(std::int32_t id, std::int32_t roomId) {
    users_.push_back(std::make_unique<WindowUser>(server_, resolver_));
    WindowUser& u = *users_.back();
    // What the hall gets after its login: the room right table and the loudspeaker's price.
    std::vector<wire::RoomRightEntry> rights;
    for (const auto& r : server_.Data().Catalogue().RoomRights())
      rights.push_back({r.userType, r.operation, r.allowed});
    u.RoomRights().LoadRoomRights(rights);
    u.Session().LoudspeakerPrice = server_.Data().Catalogue().CurrentPrices().loudspeaker;
    EXPECT_TRUE(u.Enter(id, roomId)) << id;
    // As the hall connects it: the loudspeaker request goes through the client's hall manager.
    u.Window().Room().Loudspeaker().SetSender(
        [&u](const QString& nick, const QString& html) { return u.Hall().Loudspeaker(nick, html); });
    u.Window().Actions().SetConfirmer([this](QWidget*, const QString& question) {
      questions_ << question;
      return confirmAnswer_;
    });
    return u;
  }
  // Types into the dialog's box and presses "发  送".
  static void Compose(::orv::room::BroadcastDialog& d, const QString& text) {
    d.Box().setPlainText(text);
    QTest::mouseClick(&d.OkButton(), Qt::LeftButton);
  }
  // Saves a picture for looking at when ORV_SHOTS_DIR names a folder.
  static void Shot(QWidget& w, const QString& name) {
    const QString dir = qEnvironmentVariable("ORV_SHOTS_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    QTest::qWait(1500);  // the web views paint asynchronously
    w.grab().save(dir + "/" + name + ".png");
  }

  ::orv::testing::ReferenceServer reference_;
  ServerApp& server_ = reference_.App();
  DottedResolver resolver_;
  std::vector<std::unique_ptr<WindowUser>> users_;
  QStringList questions_;
  bool confirmAnswer_ = true;
};

TEST_F(RoomBroadcastE2E, ALoudspeakerFromOneRoomReachesAnotherAndCostsThePrice) {
  WindowUser& listener = Enter(10001, 305);  // 小明 in 音乐台
  WindowUser& sender = Enter(10002, 301);    // 阿红 in 欢乐大厅, 5000 gold
  auto& sw = sender.Window();
  const std::int32_t price = sender.Session().LoudspeakerPrice;
  ASSERT_GT(price, 0);
  const std::int64_t goldBefore = server_.Data().Money().BalanceOf(10002)->gold;

  auto* dialog = sw.Actions().OpenLoudspeaker();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("小喇叭"));
  EXPECT_EQ(dialog->Hint().text(), QStringLiteral("(每条%1金币,所有房间能收到)").arg(price));
  dialog->Box().setPlainText(QStringLiteral("周末聚会"));
  EXPECT_EQ(dialog->CharCount().text(), QStringLiteral("你还可以输入190个字符"));
  Shot(*dialog, QStringLiteral("loudspeaker_dialog"));

  // Too long first: the text stays in the dialog with the reason, nothing is charged.
  Compose(*dialog, QString(400, QLatin1Char('x')));
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(dialog->Hint().text().startsWith(QStringLiteral("消息未发送"))) << dialog->Hint().text().toStdString();
  EXPECT_EQ(dialog->Box().toPlainText(), QString(400, QLatin1Char('x')));
  Shot(*dialog, QStringLiteral("loudspeaker_dialog_too_long"));

  // The price is asked for; without a yes nothing is sent and the text stays.
  confirmAnswer_ = false;
  Compose(*dialog, QStringLiteral("周末聚会，欢迎大家"));
  EXPECT_EQ(questions_, QStringList{QStringLiteral("发送一条小喇叭需要%1金币，确定发送吗？").arg(price)});
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->Box().toPlainText(), QStringLiteral("周末聚会，欢迎大家"));

  confirmAnswer_ = true;
  QPointer<::orv::room::BroadcastDialog> open(dialog);
  Compose(*dialog, QStringLiteral("周末聚会，欢迎大家"));
  ASSERT_TRUE(RunUntil([&] { return open.isNull() || !open->isVisible(); }));

  // Shown in the other room's strip with the sender's nick and room.
  ASSERT_TRUE(WindowUser::Shows(listener.Window().LoudspeakerView(), QStringLiteral("周末聚会，欢迎大家")));
  const QString strip = WindowUser::Body(listener.Window().LoudspeakerView());
  EXPECT_TRUE(strip.contains(QStringLiteral("阿红"))) << strip.toStdString();
  EXPECT_TRUE(strip.contains(QStringLiteral("在房间301"))) << strip.toStdString();
  // The sender's own strip has it too, and her balance went down by the price.
  ASSERT_TRUE(WindowUser::Shows(sw.PrivateView(), QStringLiteral("小喇叭发送成功")));
  EXPECT_EQ(sender.Session().CurrentUser.Info.gold, goldBefore - price);
  EXPECT_EQ(sw.UserMoneyLabel().text(), QString::number(goldBefore - price));
  EXPECT_EQ(server_.Data().Money().BalanceOf(10002)->gold, goldBefore - price);
  ASSERT_TRUE(WindowUser::Shows(sw.LoudspeakerView(), QStringLiteral("周末聚会，欢迎大家")));
  Shot(listener.Window(), QStringLiteral("loudspeaker_strip_in_room"));
}

TEST_F(RoomBroadcastE2E, APoorUsersLoudspeakerIsRefusedAndNothingIsShown) {
  WindowUser& listener = Enter(10001, 301);
  WindowUser& poor = Enter(10006, 301);  // 小穷, 10 gold
  auto* dialog = poor.Window().Actions().OpenLoudspeaker();
  ASSERT_NE(dialog, nullptr);
  Compose(*dialog, QStringLiteral("我没钱"));
  ASSERT_TRUE(WindowUser::Shows(poor.Window().PrivateView(), QStringLiteral("小喇叭发送失败， 余额不足")));
  EXPECT_EQ(server_.Data().Money().BalanceOf(10006)->gold, 10);
  EXPECT_FALSE(WindowUser::Body(listener.Window().LoudspeakerView()).contains(QStringLiteral("我没钱")));
}

TEST_F(RoomBroadcastE2E, APlacardReachesTheRoomAndNeedsItsRight) {
  orv::testing::RecordingBoxes boxes;
  WindowUser& member = Enter(10001, 301);  // type 1: no placard right
  WindowUser& owner = Enter(10002, 301);   // type 20: may
  ASSERT_TRUE(RunUntil([&] { return member.Window().Room().Lists().ListUser.rowCount() == 2; }));

  EXPECT_EQ(member.Window().Actions().OpenPlacard(), nullptr);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral("错误"));
  EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("对不起，你没有发送公告的权限"));

  auto* dialog = owner.Window().Actions().OpenPlacard();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("房间公告"));
  EXPECT_EQ(dialog->Hint().text(), QStringLiteral("本房间所有用户均可收到"));
  EXPECT_EQ(dialog->findChild<QPushButton*>(QStringLiteral("btn_M_Emotion2")), nullptr);
  Compose(*dialog, QStringLiteral("今晚八点有活动"));
  ASSERT_TRUE(WindowUser::Shows(member.Window().PrivateView(), QStringLiteral("今晚八点有活动")));
  EXPECT_TRUE(WindowUser::Body(member.Window().PrivateView()).contains(QStringLiteral("阿红")));
}

TEST_F(RoomBroadcastE2E, AWhisperIsAnsweredAutomaticallyOnce) {
  WindowUser& away = Enter(10001, 301);
  WindowUser& asker = Enter(10002, 301);
  auto& aw = away.Window();
  auto& kw = asker.Window();
  ASSERT_TRUE(RunUntil([&] { return kw.Room().Lists().ListUser.rowCount() == 2; }));
  ASSERT_TRUE(RunUntil([&] { return aw.Room().Lists().ListUser.rowCount() == 2; }));

  // 小明 switches the auto reply on in its window.
  auto* window = aw.Actions().OpenAutoReply();
  ASSERT_NE(window, nullptr);
  window->MessageBox().setEditText(QStringLiteral("我不在，稍后回复"));
  window->Switch().setChecked(true);
  QTest::mouseClick(&window->OkButton(), Qt::LeftButton);
  EXPECT_TRUE(::orv::room::ProgramAutoReply().Active());
  aw.WhisperBox().setChecked(true);  // his own "悄悄话" box: the answer is a whisper

  // One auto reply serves the program: both windows answer, yet the marked
  // answer is never answered again.
  kw.Room().Lists().ChatTargets.AddTarget(10001, QStringLiteral("小明"));
  kw.WhisperBox().setChecked(true);
  kw.Room().Session().LastChatTick -= 2000;
  kw.InputBox().setPlainText(QStringLiteral("在吗"));
  kw.SendChat();
  ASSERT_TRUE(WindowUser::Shows(kw.PrivateView(), QStringLiteral("我不在，稍后回复")));
  EXPECT_TRUE(WindowUser::Shows(aw.PrivateView(), QStringLiteral("我不在，稍后回复")));
  const QString asked = WindowUser::Body(kw.PrivateView());
  EXPECT_FALSE(asked.contains(QStringLiteral("(^zdhf^)"))) << asked.toStdString();
  EXPECT_EQ(asked.count(QStringLiteral("我不在，稍后回复")), 1);
}

}  // namespace
}  // namespace orv::server
