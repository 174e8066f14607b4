// Gifts between real room windows (offscreen) against the in-process
// reference server: the giver clicks a gift button of the gift panel for the
// receiver chosen in "礼物给"; afterwards giver, receiver and room owner show
// the balances the server's ledger holds, and everyone sees the room's lines;
// the owner's transaction log ("交易记录") lists each gift of his own room once,
// with totals that match what the ledger took from and gave to his account.
#include <gtest/gtest.h>

#include <QAction>

#include "room/give_detail.h"
#include "room/ui/gift_detail_window.h"
#include "room/ui/room_extras_bar.h"
#include "support/reference_server.h"
#include "window_user.h"

namespace orv::server {
namespace {

class RoomGiftsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ::orv::testing::EnsureApp();
    ASSERT_TRUE(reference_.Started());
  }
  void TearDown() override {
    users_.clear();
    ::orv::room::setGiveDetail(nullptr);
  }
  // Hall login, the gift table, the admission and the window's room login.
  WindowUser& Enter(std::int32_t id, std::int32_t roomId) {
    users_.push_back(std::make_unique<WindowUser>(server_, resolver_));
    WindowUser& u = *users_.back();
    EXPECT_EQ(u.LogIn(id), 0) << id;
    EXPECT_TRUE(u.LoadGifts()) << id;
    EXPECT_EQ(u.Admit(roomId), 0) << id;
    u.OpenWindow();
    EXPECT_TRUE(::orv::testing::RunUntil([&] { return u.Session().InRoom == 1; })) << id;
    // The hall's manager sends the gift request, as in the program.
    u.Window().Room().Gifts().SetSender([&u](std::int32_t receiver, std::int32_t gift, std::int32_t count) {
      return u.Hall().GiveGift(receiver, gift, count);
    });
    return u;
  }
  // The window shows the ledger's balances in its labels and session.
  bool ShowsLedger(WindowUser& u) {
    return ::orv::testing::RunUntil([&] {
      const auto ledger = server_.Data().Money().BalanceOf(u.Session().GetUserId());
      const auto& info = u.Session().CurrentUser.Info;
      return ledger && info.gold == ledger->gold && info.score == ledger->score &&
             u.Window().UserMoneyLabel().text() == QString::number(ledger->gold);
    });
  }

  // Roses from `from` to `to`, through the gift panel.
  void GiveRoses(WindowUser& from, std::int32_t to, const QString& toNick, int count) {
    auto& w = from.Window();
    w.Room().Lists().GiftTargets.AddTarget(to, toNick);
    w.Gifts().Groups().setCurrentIndex(0);
    QPushButton& rose = w.Gifts().GiftButton(1);
    ASSERT_EQ(rose.text(), QStringLiteral("玫瑰花"));
    w.Gifts().CountBox().setCurrentText(QString::number(count));
    rose.click();
  }
  Balance Ledger(std::int32_t id) { return *server_.Data().Money().BalanceOf(id); }
  std::size_t OwnersRecords() {
    const QDate today = QDate::currentDate();
    return ::orv::room::giveDetail()
        ->Records(kOwner, QDateTime(today.addDays(-1), QTime(0, 0)), QDateTime(today.addDays(1), QTime(0, 0)))
        .size();
  }

  static constexpr std::int32_t kOwner = 10002;  // 阿红 owns room 301
  ::orv::testing::ReferenceServer reference_;
  ServerApp& server_ = reference_.App();
  DottedResolver resolver_;
  std::vector<std::unique_ptr<WindowUser>> users_;
};

TEST_F(RoomGiftsE2E, GiverReceiverAndRoomOwnerShowTheLedgersBalancesAfterEachGift) {
  WindowUser& a = Enter(10001, 301);      // 小明
  WindowUser& b = Enter(10003, 301);      // 阿强
  WindowUser& owner = Enter(10002, 301);  // 阿红 owns room 301
  auto& aw = a.Window();
  ASSERT_TRUE(::orv::testing::RunUntil([&] { return aw.Room().Lists().ListUser.rowCount() == 3; }));
  auto balance = [&](std::int32_t id) { return *server_.Data().Money().BalanceOf(id); };

  // 阿强 picked in the user list and chosen through "选中赠送礼物".
  a.Session().SelectedUserId = 10003;
  auto* selByGive = aw.findChild<QAction*>(QStringLiteral("A_SelByGive"));
  ASSERT_TRUE(selByGive);
  selByGive->trigger();
  ASSERT_EQ(aw.GiftTargetBox().currentText(), QStringLiteral("阿强"));

  struct Case {
    const char* name;
    int button;  // gift id = position in the gift table
    const char* giftName;
    const char* count;
    std::int32_t price, receiverGold, receiverScore, ownerGold, ownerScore;  // per unit
    const char* roomLine;                                                    // the last unit's line in the public view
  };
  const Case cases[] = {
      {"ten roses earn the owner gold and points", 1, "玫瑰花", "10", 10, 5, 10, 1, 1, "第10朵"},
      {"an egg earns the owner nothing", 33, "鸡蛋", "1", 1, 0, 0, 0, 0, "1个鸡蛋"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Balance giverBefore = balance(10001), receiverBefore = balance(10003), ownerBefore = balance(10002);
    aw.Gifts().Groups().setCurrentIndex((c.button - 1) / 8);  // the gift's group, as the user picks it
    QPushButton& button = aw.Gifts().GiftButton(c.button);
    ASSERT_EQ(button.text(), QString::fromUtf8(c.giftName));
    ASSERT_TRUE(button.isVisible());
    aw.Gifts().CountBox().setCurrentText(QString::fromUtf8(c.count));
    button.click();
    ASSERT_TRUE(::orv::testing::RunUntil([&] { return balance(10001).gold != giverBefore.gold; }))
        << "the gift request reaches the server";
    const int n = QString::fromUtf8(c.count).toInt();
    EXPECT_EQ(balance(10001).gold, giverBefore.gold - n * c.price);
    EXPECT_EQ(balance(10003).gold, receiverBefore.gold + n * c.receiverGold);
    EXPECT_EQ(balance(10003).score, receiverBefore.score + n * c.receiverScore);
    EXPECT_EQ(balance(10002).gold, ownerBefore.gold + n * c.ownerGold);
    EXPECT_EQ(balance(10002).score, ownerBefore.score + n * c.ownerScore);

    // Everyone's room line comes after the answer was handled: then every
    // window shows what the ledger holds, the owner's included.
    for (WindowUser* u : {&a, &b, &owner})
      ASSERT_TRUE(WindowUser::Shows(u->Window().PublicView(), QString::fromUtf8(c.roomLine)))
          << u->Session().GetUserId();
    ASSERT_TRUE(ShowsLedger(a));
    ASSERT_TRUE(ShowsLedger(b));
    ASSERT_TRUE(ShowsLedger(owner));
    EXPECT_EQ(owner.Session().CurrentUser.Info.gold, balance(10002).gold) << "never 0 for the owner";
  }
  EXPECT_TRUE(WindowUser::Shows(b.Window().PrivateView(), QStringLiteral("送给您 10朵玫瑰花")));
  EXPECT_TRUE(WindowUser::Shows(aw.PrivateView(), QStringLiteral("10朵玫瑰花")));
}

TEST_F(RoomGiftsE2E, AGiftBeyondTheGiversGoldIsRefusedWithItsTextAndChangesNoBalance) {
  WindowUser& a = Enter(10001, 301);  // 小明, 1000 gold
  WindowUser& b = Enter(10003, 301);  // 阿强
  auto& aw = a.Window();
  ASSERT_TRUE(::orv::testing::RunUntil([&] { return aw.Room().Lists().ListUser.rowCount() == 2; }));
  const Balance giverBefore = *server_.Data().Money().BalanceOf(10001);
  const Balance receiverBefore = *server_.Data().Money().BalanceOf(10003);
  aw.Room().Lists().GiftTargets.AddTarget(10003, QStringLiteral("阿强"));
  aw.Gifts().CountBox().setCurrentText(QStringLiteral("1000"));  // 10,000 gold of roses
  aw.Gifts().GiftButton(1).click();
  ASSERT_TRUE(WindowUser::Shows(aw.PrivateView(), QStringLiteral("余额不足，赠送失败！")));
  EXPECT_EQ(server_.Data().Money().BalanceOf(10001)->gold, giverBefore.gold);
  EXPECT_EQ(server_.Data().Money().BalanceOf(10003)->gold, receiverBefore.gold);
  EXPECT_EQ(a.Session().CurrentUser.Info.gold, giverBefore.gold);
  EXPECT_EQ(aw.UserMoneyLabel().text(), QString::number(giverBefore.gold));
  EXPECT_EQ(b.Session().CurrentUser.Info.gold, receiverBefore.gold);
}

TEST_F(RoomGiftsE2E, TheOwnersGiftsInHisOwnRoomAreListedOnceWithTheLedgersTotals) {
  WindowUser& owner = Enter(kOwner, 301);
  WindowUser& guest = Enter(10001, 301);  // 小明
  Enter(10003, 301);                      // 阿强
  ::orv::room::setGiveDetail(std::make_unique<::orv::room::TGiveDetail>(kOwner, owner.Session().DataDir));
  ASSERT_TRUE(::orv::testing::RunUntil([&] { return owner.Window().Room().Lists().ListUser.rowCount() == 3; }));
  const Balance before = Ledger(kOwner);

  // The steps of the report: the owner gives 101 roses (1010 gold) in his
  // own room; the gift was listed twice and 2020 gold said spent.
  GiveRoses(owner, 10003, QStringLiteral("阿强"), 101);
  ASSERT_TRUE(::orv::testing::RunUntil([&] { return OwnersRecords() >= 1; }));
  // And he receives 10 roses from 小明.
  GiveRoses(guest, kOwner, QStringLiteral("阿红"), 10);
  ASSERT_TRUE(::orv::testing::RunUntil([&] { return OwnersRecords() >= 2; }));
  ASSERT_TRUE(::orv::testing::RunUntil(
      [&] { return owner.Session().CurrentUser.Info.gold == static_cast<std::int32_t>(Ledger(kOwner).gold); }));
  EXPECT_EQ(OwnersRecords(), 2u) << "one record per gift";

  // The room's "交易记录" lists both gifts and totals them as the ledger moved:
  // spent 101 × 10; earned as owner 101 × 1 gold and 101 × 1 points, and as
  // receiver and owner of the roses he got 10 × (5 + 1) gold and 10 × (10 + 1) points.
  auto* window = owner.Window().Extras().OpenGiftDetail();
  ASSERT_TRUE(window);
  const QString report = window->Report();
  EXPECT_EQ(report.count(QStringLiteral("<tr>")), 4) << "header, two gifts, totals";
  const QString cell = QStringLiteral("<td width=\"70\"><font size=\"2\">%1</font></td>");
  const QString empty = cell.arg(QStringLiteral("&nbsp;"));
  const std::int64_t incomeGold = 101 + 60, incomeScore = 101 + 110, spent = 1010;
  EXPECT_TRUE(report.contains(QStringLiteral("<tr><td width=\"100\"><font size=\"2\">合计</font></td>") + empty +
                              empty + empty + empty + cell.arg(incomeGold) + cell.arg(incomeScore) + cell.arg(spent) +
                              cell.arg(0) + empty + empty + QStringLiteral("</tr>")))
      << report.toStdString();
  EXPECT_EQ(Ledger(kOwner).gold, before.gold - spent + incomeGold);
  EXPECT_EQ(Ledger(kOwner).score, before.score + incomeScore);
  // The last row's balance is what the ledger holds now.
  EXPECT_TRUE(
      report.contains(cell.arg(Ledger(kOwner).gold) + cell.arg(Ledger(kOwner).score) + QStringLiteral("</tr>")));
  window->close();
}

}  // namespace
}  // namespace orv::server
