// The transaction log ("交易记录") of a room's owner against the in-process
// reference server: the owner gives and receives roses in his own room, and
// his log window lists each gift once, with totals that match what the
// server's ledger took from and gave to his account.
#include <gtest/gtest.h>

#include "room/give_detail.h"
#include "room/ui/gift_detail_window.h"
#include "room/ui/room_extras_bar.h"
#include "support/reference_server.h"
#include "window_user.h"

namespace orv::server {
namespace {

class GiftLogE2E : public ::testing::Test {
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
    EXPECT_EQ(u.Admit(roomId), 0) << id;
    u.OpenWindow();
    EXPECT_TRUE(::orv::testing::RunUntil([&] { return u.Session().InRoom == 1; })) << id;
    // The hall's manager sends the gift request, as in the program.
    u.Window().Room().Gifts().SetSender([&u](std::int32_t receiver, std::int32_t gift, std::int32_t count) {
      return u.Hall().GiveGift(receiver, gift, count);
    });
    return u;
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

TEST_F(GiftLogE2E, TheOwnersGiftsInHisOwnRoomAreListedOnceWithTheLedgersTotals) {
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
