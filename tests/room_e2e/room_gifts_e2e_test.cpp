// Gifts between real room windows (offscreen) against the in-process
// reference server: the giver clicks a gift button of the gift panel for the
// receiver chosen in "礼物给"; afterwards both windows show the balances the
// server's ledger holds, and the receiver sees his line.
#include <gtest/gtest.h>

#include <QAction>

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
  void TearDown() override { users_.clear(); }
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

  ::orv::testing::ReferenceServer reference_;
  ServerApp& server_ = reference_.App();
  DottedResolver resolver_;
  std::vector<std::unique_ptr<WindowUser>> users_;
};

TEST_F(RoomGiftsE2E, TenRosesLeaveGiverAndReceiverWithTheLedgersBalances) {
  WindowUser& a = Enter(10001, 301);  // 小明
  WindowUser& b = Enter(10003, 301);  // 阿强
  auto& aw = a.Window();
  ASSERT_TRUE(::orv::testing::RunUntil([&] { return aw.Room().Lists().ListUser.rowCount() == 2; }));
  const auto giverBefore = *server_.Data().Money().BalanceOf(10001);
  const auto receiverBefore = *server_.Data().Money().BalanceOf(10003);

  // 阿强 picked in the user list and chosen through "选中赠送礼物".
  a.Session().SelectedUserId = 10003;
  auto* selByGive = aw.findChild<QAction*>(QStringLiteral("A_SelByGive"));
  ASSERT_TRUE(selByGive);
  selByGive->trigger();
  ASSERT_EQ(aw.GiftTargetBox().currentText(), QStringLiteral("阿强"));

  QPushButton& rose = aw.Gifts().GiftButton(1);
  ASSERT_EQ(rose.text(), QStringLiteral("玫瑰花"));
  aw.Gifts().CountBox().setCurrentText(QStringLiteral("10"));
  rose.click();
  ASSERT_TRUE(::orv::testing::RunUntil([&] {
    return server_.Data().Money().BalanceOf(10001)->gold != giverBefore.gold;
  })) << "the gift request reaches the server";

  ASSERT_TRUE(ShowsLedger(a));
  ASSERT_TRUE(ShowsLedger(b));
  const auto giverAfter = *server_.Data().Money().BalanceOf(10001);
  const auto receiverAfter = *server_.Data().Money().BalanceOf(10003);
  EXPECT_EQ(giverAfter.gold, giverBefore.gold - 10 * 10) << "ten roses at 10 gold";
  EXPECT_EQ(receiverAfter.gold, receiverBefore.gold + 10 * 5);
  EXPECT_EQ(receiverAfter.score, receiverBefore.score + 10 * 10);
  EXPECT_TRUE(WindowUser::Shows(b.Window().PrivateView(), QStringLiteral("送给您 10朵玫瑰花")));
  EXPECT_TRUE(WindowUser::Shows(aw.PrivateView(), QStringLiteral("10朵玫瑰花")));
}

}  // namespace
}  // namespace orv::server
