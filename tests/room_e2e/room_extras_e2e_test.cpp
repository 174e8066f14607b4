// Dice, the two exchanges, a big gift heard in another room and the
// transaction log, between real room windows against the in-process
// reference server. With ORV_SHOT_DIR set (under Xvfb) the windows are saved
// there as pictures at the moments worth looking at.
#include <gtest/gtest.h>

#include <QAction>
#include <QScreen>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include "room/give_detail.h"
#include "room/ui/emotion_picker.h"
#include "room/ui/exchange_windows.h"
#include "room/ui/gift_detail_window.h"
#include "room/ui/room_extras_bar.h"
#include "support/recording_boxes.h"
#include "support/reference_server.h"
#include "window_user.h"

namespace orv::server {
namespace {

// Saves `w` as ORV_SHOT_DIR/<name>.png when the variable is set.
void Shot(QWidget& w, const char* name) {
  const QString dir = qEnvironmentVariable("ORV_SHOT_DIR");
  if (dir.isEmpty()) return;
  // The windows overlap on the screen: the one pictured comes to the front first.
  w.window()->raise();
  ::orv::testing::RunUntil([] { return false; }, 300);
  QPixmap shot;
  if (QScreen* screen = w.screen()) shot = screen->grabWindow(w.winId());
  if (shot.isNull()) shot = w.grab();
  shot.save(dir + "/" + QString::fromLatin1(name) + ".png");
}

// Lets the views paint before a picture is taken.
void Settle(int ms) {
  if (qEnvironmentVariableIsSet("ORV_SHOT_DIR")) ::orv::testing::RunUntil([] { return false; }, ms);
}

// A script's result in the page's own world of the program.
QString Evaluate(::orv::room::TEwebView& view, const QString& script) {
  QString result;
  bool done = false;
  view.RunInOwnWorld(script, [&](const QVariant& v) {
    result = v.toString();
    done = true;
  });
  EXPECT_TRUE(::orv::testing::RunUntil([&] { return done; }));
  return result;
}

class RoomExtrasE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ::orv::testing::EnsureApp();
    ASSERT_TRUE(reference_.Started());
  }
  void TearDown() override {
    users_.clear();
    ::orv::room::setGiveDetail(nullptr);
  }
  WindowUser& Enter(std::int32_t id, std::int32_t roomId) {
    users_.push_back(std::make_unique<WindowUser>(server_, resolver_));
    WindowUser& u = *users_.back();
    EXPECT_EQ(u.LogIn(id), 0) << id;
    EXPECT_TRUE(u.LoadGifts()) << id;
    EXPECT_TRUE(u.LoadRights()) << id;
    EXPECT_EQ(u.Admit(roomId), 0) << id;
    u.OpenWindow();
    EXPECT_TRUE(::orv::testing::RunUntil([&] { return u.Session().InRoom == 1; })) << id;
    // The hall's manager sends what the room asks for, as in the program.
    auto& room = u.Window().Room();
    room.Gifts().SetSender([&u](std::int32_t receiver, std::int32_t gift, std::int32_t count) {
      return u.Hall().GiveGift(receiver, gift, count);
    });
    auto& extras = u.Window().Extras();
    extras.Dice().SetSender([&u](std::int32_t value, std::int32_t delay) { return u.Hall().ThrowDice(value, delay); });
    extras.Exchanges().SetScoreSender([&u](std::int32_t amount) { return u.Hall().ExchangeScore(amount); });
    extras.Exchanges().SetGoldSender([&u](std::int32_t amount) { return u.Hall().ExchangeGold(amount); });
    return u;
  }
  Balance Ledger(std::int32_t id) { return *server_.Data().Money().BalanceOf(id); }

  ::orv::testing::ReferenceServer reference_;
  ServerApp& server_ = reference_.App();
  DottedResolver resolver_;
  std::vector<std::unique_ptr<WindowUser>> users_;
};

TEST_F(RoomExtrasE2E, ADiceThrowPlaysInASecondClientAndEndsOnTheThrownFaces) {
  WindowUser& a = Enter(10001, 301);
  WindowUser& b = Enter(10003, 301);
  ASSERT_TRUE(::orv::testing::RunUntil([&] { return a.Window().Room().Lists().ListUser.rowCount() == 2; }));
  // The price the login window keeps from the hall's login answer.
  const std::int32_t price = server_.Data().Catalogue().CurrentPrices().dice;
  ASSERT_GT(price, 0);
  a.Session().DicePrice = price;
  const Balance before = Ledger(10001);
  a.Session().DiceDelay = 1;    // the shortest the server keeps: the test waits for the landing
  std::uint32_t tick = 100000;  // the dice's throttle clock stands still: the second throw is "at once"
  a.Window().Extras().Dice().SetClock([&tick] { return tick; });
  a.Window().Extras().DiceButton().click();
  ASSERT_TRUE(WindowUser::Shows(b.Window().PublicView(), QStringLiteral("掷出了色子")));
  Settle(400);
  Shot(b.Window(), "dice_rolling");
  // The thrower's balance is the ledger's after the answer.
  ASSERT_TRUE(::orv::testing::RunUntil([&] { return a.Session().CurrentUser.Info.gold == before.gold - price; }));
  EXPECT_EQ(Ledger(10001).gold, before.gold - price);
  EXPECT_EQ(a.Window().UserMoneyLabel().text(), QString::number(before.gold - price));

  // Each die ends on its face: the tumbling picture gone, the face shown.
  const QString faces = QStringLiteral(
      "Array.from(document.querySelectorAll('.dicebox .die')).map(function(d){"
      "return d.querySelector('.diceface').getAttribute('data-face')+':'+"
      "getComputedStyle(d.querySelector('.diceroll')).width+'/'+getComputedStyle(d.querySelector('.diceface')).width;"
      "}).join(',')");
  QString landed;
  ASSERT_TRUE(::orv::testing::RunUntil(
      [&] {
        landed = Evaluate(b.Window().PublicView(), faces);
        return landed.count(QStringLiteral(":0px/40px")) == 3;
      },
      10000))
      << landed.toStdString();
  Settle(2000);
  Shot(b.Window(), "dice_last_frame");
  // Both clients show the same throw: the server's value, not the thrower's.
  QString shownToThrower;
  ASSERT_TRUE(::orv::testing::RunUntil([&] {
    shownToThrower = Evaluate(a.Window().PublicView(), faces);
    return shownToThrower.count(QStringLiteral(":0px/40px")) == 3;
  }));
  EXPECT_EQ(shownToThrower, landed);

  // Again within five seconds: refused before anything goes out.
  a.Window().Extras().DiceButton().click();
  EXPECT_TRUE(WindowUser::Shows(a.Window().PrivateView(), QStringLiteral("您操作太快，请在5秒之后重掷")));
  EXPECT_EQ(Ledger(10001).gold, before.gold - price);
}

TEST_F(RoomExtrasE2E, PointsExchangeAndCashSettlementWithTheirAnswersAndRefusals) {
  ::orv::testing::RecordingBoxes boxes;
  WindowUser& a = Enter(10001, 301);  // 1000 gold, 200 points, may exchange points
  auto& extras = a.Window().Extras();
  const Balance start = Ledger(10001);
  struct Case {
    const char* name;
    bool points;
    const char* amount;
    const char* box;
    std::int64_t goldChange, scoreChange;
  } cases[] = {
      {"100 points for 10 gold", true, "100", "兑换积分操作成功", 10, -100},
      {"more points than he has", true, "100000", "兑换积分操作失败", 0, 0},
      {"100 gold settled", false, "100", "兑换结算操作成功", -100, 0},
      {"more gold than he has", false, "1000000", "兑换结算操作失败", 0, 0},
  };
  std::int64_t gold = start.gold, score = start.score;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.boxes.clear();
    ::orv::room::ExchangeDialog* d =
        c.points ? static_cast<::orv::room::ExchangeDialog*>(extras.OpenScoreExchange()) : extras.OpenGoldSettlement();
    ASSERT_TRUE(d);
    d->AmountEdit().setText(QString::fromUtf8(c.amount));
    if (c.points && std::string(c.amount) == "100") Shot(*d, "points_exchange");
    d->OkButton().click();
    ASSERT_TRUE(::orv::testing::RunUntil([&] { return boxes.Shown(QString::fromUtf8(c.box)); }));
    gold += c.goldChange;
    score += c.scoreChange;
    EXPECT_EQ(Ledger(10001).gold, gold);
    EXPECT_EQ(Ledger(10001).score, score);
    EXPECT_EQ(a.Session().CurrentUser.Info.gold, gold);
    EXPECT_EQ(a.Window().UserMoneyLabel().text(), QString::number(gold));
  }
  // An amount that is no number keeps the dialog open with its text.
  boxes.boxes.clear();
  auto* d = extras.OpenGoldSettlement();
  d->AmountEdit().setText(QStringLiteral("abc"));
  d->OkButton().click();
  EXPECT_TRUE(boxes.Shown(QStringLiteral("请输入正确的数值!!")));
  EXPECT_TRUE(d->isVisible());
  d->close();
}

TEST_F(RoomExtrasE2E, ABigGiftReachesAnotherRoomAndTheGiversLogListsIt) {
  WindowUser& giver = Enter(10004, 305);     // 贵宾老王, 20,000 gold
  WindowUser& receiver = Enter(10003, 305);  // 阿强
  WindowUser& third = Enter(10002, 305);     // 阿红 sees the room's line
  WindowUser& elsewhere = Enter(10001, 301);
  ::orv::room::setGiveDetail(std::make_unique<::orv::room::TGiveDetail>(10004, giver.Session().DataDir));
  ASSERT_TRUE(::orv::testing::RunUntil([&] { return giver.Window().Room().Lists().ListUser.rowCount() == 3; }));
  auto& gw = giver.Window();
  gw.Room().Lists().GiftTargets.AddTarget(10003, QStringLiteral("阿强"));
  gw.Gifts().Groups().setCurrentIndex(3);  // "豪华"
  QPushButton& crown = gw.Gifts().GiftButton(25);
  ASSERT_EQ(crown.text(), QStringLiteral("皇冠"));
  gw.Gifts().CountBox().setCurrentText(QStringLiteral("2"));
  const Balance before = Ledger(10004);
  Settle(300);
  Shot(gw, "gift_panel");
  crown.click();
  ASSERT_TRUE(WindowUser::Shows(elsewhere.Window().GiftRunway2View(), QStringLiteral("豪礼")));
  EXPECT_TRUE(WindowUser::Shows(elsewhere.Window().GiftRunway2View(), QStringLiteral("皇冠")));
  EXPECT_TRUE(WindowUser::Shows(elsewhere.Window().GiftRunwayView(), QStringLiteral("贵宾老王")));
  EXPECT_TRUE(WindowUser::Shows(receiver.Window().PrivateView(), QStringLiteral("送给您 2顶皇冠")));
  EXPECT_TRUE(WindowUser::Shows(third.Window().PublicView(), QStringLiteral("第2顶")));
  EXPECT_FALSE(WindowUser::Body(elsewhere.Window().PublicView()).contains(QStringLiteral("第1顶")))
      << "the room's lines stay in the room";
  EXPECT_EQ(Ledger(10004).gold, before.gold - 2000);
  Settle(300);
  Shot(elsewhere.Window(), "gift_runway_other_room");
  if (qEnvironmentVariableIsSet("ORV_SHOT_DIR")) {
    // Twenty roses are shown a line at a time: a picture while they run.
    gw.Gifts().CountBox().setCurrentText(QStringLiteral("20"));
    gw.Gifts().GiftButton(1).click();
    ASSERT_TRUE(WindowUser::Shows(third.Window().PublicView(), QStringLiteral("第3朵")));
    Shot(third.Window(), "gift_show_in_progress");
  }

  auto* log = gw.Extras().OpenGiftDetail();
  ASSERT_TRUE(log);
  bool shown = false;
  QObject::connect(log, &::orv::room::TfrmGiftDetail::reportShown, [&](bool) { shown = true; });
  ASSERT_TRUE(::orv::testing::RunUntil([&] { return shown; }));
  EXPECT_TRUE(log->Report().contains(QStringLiteral("皇冠")));
  EXPECT_TRUE(log->Report().contains(QStringLiteral("<font size=\"2\">2000</font>"))) << "spent 2 × 1000 gold";
  QString text;
  bool read = false;
  log->View().page()->runJavaScript(QStringLiteral("document.body.innerText"), QWebEngineScript::ApplicationWorld,
                                    [&](const QVariant& v) {
                                      text = v.toString();
                                      read = true;
                                    });
  ASSERT_TRUE(::orv::testing::RunUntil([&] { return read; }));
  EXPECT_TRUE(text.contains(QStringLiteral("皇冠"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QString::number(Ledger(10004).gold)));
  Settle(300);
  Shot(*log, "transaction_log");
  log->close();
}

TEST_F(RoomExtrasE2E, BothEmotionPickersInsertIntoTheInputBox) {
  WindowUser& a = Enter(10001, 301);
  // The members' big emotions drawn at build time.
  a.Session().Emotion2Dir = a.AppDir() + "Emotion2/";
  auto& extras = a.Window().Extras();
  auto* small = extras.OpenEmotions(false, a.Window().mapToGlobal(QPoint(300, 500)));
  ASSERT_TRUE(small);
  EXPECT_GT(small->EmotionCount(), 0);
  Settle(200);
  Shot(*small, "emotion_picker");
  small->PickCell(2);
  EXPECT_FALSE(small->isVisible());
  auto* big = extras.OpenEmotions(true, a.Window().mapToGlobal(QPoint(300, 500)));
  ASSERT_TRUE(big);
  EXPECT_EQ(big->objectName(), QStringLiteral("frmbigEmotionForm"));
  EXPECT_EQ(big->EmotionCount(), 30);
  Settle(200);
  Shot(*big, "member_emotion_picker");
  big->PickCell(1);
  // A guest is refused the members' emotions with the box and no picker.
  ::orv::testing::RecordingBoxes boxes;
  a.Session().CurrentUser.Info.userType = 0;
  EXPECT_EQ(extras.OpenEmotions(true, QPoint(300, 300)), nullptr);
  EXPECT_TRUE(boxes.Shown(QStringLiteral("游客不能发送大表情，请及时联系代理升级!")));
  a.Session().CurrentUser.Info.userType = 1;
  const QString html = a.Window().InputBox().GetHtml();
  EXPECT_TRUE(html.contains(QStringLiteral("Emotion/2.gif"))) << html.toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("Emotion2/1.gif"))) << html.toStdString();
}

}  // namespace
}  // namespace orv::server
