// The room's dice, flowers and the two exchanges without widgets: the
// throttle and price of a throw, the delay menu's choice, the throw shown to
// the room ending on the faces of its value, the answers 5011, 942 and 954
// with their refusals, and the flowers' interval and random cheer line.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "room/room_dice.h"
#include "room/room_exchanges.h"
#include "room/room_flowers.h"
#include "room_test_env.h"
#include "wire/records/room_chat.h"
#include "wire/records/room_dice_exchange.h"

namespace orv::room {
namespace {

using testing::Entry;
using testing::UserList;

// The current user's id; the fixture's list makes it the first of two members, both of user type
// 5.
constexpr std::int32_t kMe = 10001;

struct ExtrasFixture : ::testing::Test, testing::RoomFixture {
  // Each helper is built over the fixture's room; the body then puts the user in the room with
  // type 5, gold 100 and a dice price of 10, so the first throw is affordable and a gold of 9
  // later falls just below the price.
  ExtrasFixture() : dice(*room), flowers(*room), exchanges(*room) {
    // The appended template takes the thrower's id, nick name and id again, as the room-throw test
    // shows with DICE[10002|escaped nick|10002].
    testing::writeGbk(session().ConfigDir + "chatFormTemplete.txt",
                      std::string(testing::kTestTemplates) + "Dice_message=DICE[%d|%s|%d]\r\n");
    session().InRoom = 1;
    session().CurrentUser.Info.userType = 5;
    session().CurrentUser.Info.gold = 100;
    session().DicePrice = 10;
    // The list arrives before the dice and exchange handlers are installed, so the room's own
    // handlers take it; type 5 for both entries is the type whose rights the exchange test loads.
    Deliver(wire::encode(UserList({Entry(kMe, "小明", 5), Entry(10002, "阿红<b>", 5)})));
    // Installing on the room's dispatcher is what lets Deliver, which goes through
    // DispatchRoomPacket, reach the dice and exchange answers.
    dice.InstallHandlers(room->Dispatcher());
    exchanges.InstallHandlers(room->Dispatcher());
    // The throttle reads this clock in milliseconds, so a test moves time only by adding to now:
    // 4999 after a throw is refused, one more is allowed.
    dice.SetClock([this] { return now; });
    // Every throw asks for value 100, which the sender then records.
    dice.SetRandom([] { return 100; });
    // Throws and requests are recorded instead of sent and always report success, so any outcome
    // other than Sent comes from the checks made before sending.
    dice.SetSender([this](std::int32_t value, std::int32_t delay) {
      throws.emplace_back(value, delay);
      return true;
    });
    dice.SetBalanceShower([this](std::int32_t g, std::int32_t sc) { balances.emplace_back(g, sc); });
    exchanges.SetBalanceShower([this](std::int32_t g, std::int32_t sc) { balances.emplace_back(g, sc); });
    exchanges.SetScoreSender([this](std::int32_t amount) {
      scoreRequests.push_back(amount);
      return true;
    });
    exchanges.SetGoldSender([this](std::int32_t amount) {
      goldRequests.push_back(amount);
      return true;
    });
  }
  void Deliver(const wire::Bytes& record) {
    // InRoom stamps the test room's id into the header, since records naming another room are
    // ignored; the checks that follow read the results as soon as this returns.
    const auto stamped = testing::InRoom(record);
    room->DispatchRoomPacket(wire::view(stamped));
  }
  // The result byte is cast straight to ExchangeResult, so a case can pass 0 for success and 1 or
  // 2 for a refusal.
  static wire::Bytes Answer942(std::uint8_t result, std::int32_t gold, std::int32_t score) {
    wire::ScoreExchangeAnswer a;
    a.result = static_cast<wire::ExchangeResult>(result);
    a.gold = gold;
    a.score = score;
    return wire::encode(a);
  }
  static wire::Bytes Answer954(std::uint8_t result, std::int32_t gold, std::int32_t score) {
    wire::GoldSettlementAnswer a;
    a.result = static_cast<wire::ExchangeResult>(result);
    a.gold = gold;
    a.score = score;
    return wire::encode(a);
  }

  RoomDice dice;
  RoomFlowers flowers;
  RoomExchanges exchanges;
  // Start of the fake millisecond clock; only differences between readings matter to the throttle.
  std::uint32_t now = 100000;
  std::vector<std::pair<std::int32_t, std::int32_t>> throws, balances;
  std::vector<std::int32_t> scoreRequests, goldRequests;
};

// Each case fits faces read as three base-6 digits of value minus 1 taken mod 216: 37 gives 36,
// that is 1*36+0*6+0, so faces 2,1,1; 0 gives -1, reduced to 215, so 6,6,6; -5 gives -6, reduced
// to 210, so 6,6,1.
TEST(DiceFaces, ValuesCountTheThrowsOfThreeDice) {
  struct Case {
    std::int32_t value;
    std::array<int, 3> faces;
  } cases[] = {{1, {1, 1, 1}},
               {2, {1, 1, 2}},
               {7, {1, 2, 1}},
               {37, {2, 1, 1}},
               {216, {6, 6, 6}},
               // Values no well-behaved server sends still name three faces.
               {217, {1, 1, 1}},
               {0, {6, 6, 6}},
               {-5, {6, 6, 1}},
               {INT32_MIN, DiceFaces(INT32_MIN)}};
  // The INT32_MIN case compares the function with itself, so it only shows the call is repeatable;
  // the inner loop then checks that every face of every case lies in 1..6.
  for (const auto& c : cases) {
    EXPECT_EQ(DiceFaces(c.value), c.faces) << c.value;
    for (int f : DiceFaces(c.value)) EXPECT_TRUE(f >= 1 && f <= 6) << c.value;
  }
}

TEST(DiceAnimation, TumblesForTheDelayThenShowsTheFacesFromProgramFiles) {
  // 96 minus 1 is 95, that is 2*36+3*6+5, which gives faces 3, 4 and 6; the delay of 7 seconds
  // becomes 7000 ms.
  const QString html = DiceAnimationHtml(2 * 36 + 3 * 6 + 5 + 1, 7);  // faces 3, 4, 6
  const QRegularExpression face(QStringLiteral("\\[\\[\\[APPPATH\\]\\]\\]pic/dice/(\\d)\\.png"));
  QStringList faces;
  for (auto it = face.globalMatch(html); it.hasNext();) faces << it.next().captured(1);
  EXPECT_EQ(faces, (QStringList{"3", "4", "6"}));
  // One tumbling picture per die comes before the three face pictures, all under the path
  // placeholder rather than a fixed folder.
  EXPECT_EQ(html.count(QStringLiteral("pic/dice/roll.gif")), 3);
  EXPECT_TRUE(html.contains(QStringLiteral("animation-duration:7000ms")));
  EXPECT_FALSE(html.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
  // A delay beyond the menu's longest keeps the room waiting no longer than that.
  EXPECT_TRUE(DiceAnimationHtml(1, 100000).contains(QStringLiteral("animation-duration:120000ms")));
  // A negative delay is clamped to 0 ms, just as 100000 seconds is clamped to the menu's longest,
  // 120 s.
  EXPECT_TRUE(DiceAnimationHtml(1, -3).contains(QStringLiteral("animation-duration:0ms")));
}

TEST_F(ExtrasFixture, AThrowIsRefusedWithinFiveSecondsAndBelowThePrice) {
  EXPECT_EQ(dice.Throw(), DiceOutcome::Sent);
  ASSERT_EQ(throws.size(), 1u);
  EXPECT_EQ(throws[0], std::make_pair(100, 10)) << "the session's delay, 10 at start";
  // 4999 ms after the sent throw is refused; one more millisecond, 5000 in all, is allowed.
  now += 4999;
  EXPECT_EQ(dice.Throw(), DiceOutcome::TooFast);
  EXPECT_EQ(sink.privateView.back(), QStringLiteral("SYS[您操作太快，请在5秒之后重掷]"));
  now += 1;
  // 30 is a choice of the menu, so it is stored and used by the next throw.
  dice.SetDelay(30);
  EXPECT_EQ(dice.Throw(), DiceOutcome::Sent);
  EXPECT_EQ(throws.back(), std::make_pair(100, 30));
  dice.SetDelay(7);  // not a choice of the menu
  EXPECT_EQ(session().DiceDelay, 30);
  now += 10000;
  // The 10000 ms just passed keep the throttle out of the way, so only the price decides: gold 9
  // below a price of 10 gives TooPoor and no throw is recorded.
  session().CurrentUser.Info.gold = 9;
  EXPECT_EQ(dice.Throw(), DiceOutcome::TooPoor);
  EXPECT_EQ(sink.privateView.back(), QStringLiteral("SYS[您的余额不足，请先充值]"));
  EXPECT_EQ(throws.size(), 2u);
  EXPECT_EQ(session().CurrentUser.Info.gold, 9) << "nothing is deducted before the answer";
  EXPECT_EQ(dice.Hint(), QStringLiteral("色子/10"));
}

TEST_F(ExtrasFixture, TheRoomSeesAThrowOfAUserInTheRoomWithItsFaces) {
  wire::DiceThrown t;
  // Thrower 10002's nick name holds a tag, which reaches the line escaped; value 216 is faces 6,
  // 6, 6.
  t.throwerId = 10002;
  t.value = 216;
  t.delaySeconds = 5;
  Deliver(wire::encode(t));
  ASSERT_EQ(sink.publicView.size(), 1u);
  const QString& line = sink.publicView.back();
  EXPECT_TRUE(line.startsWith(QStringLiteral("DICE[10002|阿红&lt;b&gt;|10002]"))) << line.toStdString();
  EXPECT_EQ(line.count(QStringLiteral("pic/dice/6.png")), 3);
  t.throwerId = 55555;  // not in the room
  Deliver(wire::encode(t));
  EXPECT_EQ(sink.publicView.size(), 1u);
}

TEST_F(ExtrasFixture, TheDiceAnswerSetsTheBalancesOrSaysTheThrowFailed) {
  wire::DiceAnswer a;
  a.gold = 90;
  a.score = 7;
  // A result left at its default counts as success: gold and score are taken from the answer and
  // shown once.
  Deliver(wire::encode(a));
  EXPECT_EQ(session().CurrentUser.Info.gold, 90);
  EXPECT_EQ(session().CurrentUser.Info.score, 7u);
  ASSERT_EQ(balances.size(), 1u);
  // With BalanceTooLow the zero gold in the answer is not applied, and no second balance is shown.
  a.result = wire::BalanceResult::BalanceTooLow;
  a.gold = 0;
  Deliver(wire::encode(a));
  EXPECT_EQ(sink.privateView.back(), QStringLiteral("SYS[掷色子失败， 余额不足]"));
  EXPECT_EQ(session().CurrentUser.Info.gold, 90) << "a refusal changes no balance";
  // An answer of another length is not the dice answer.
  wire::Bytes longer = wire::encode(wire::DiceAnswer{});
  longer.push_back(0);
  Deliver(longer);
  EXPECT_EQ(session().CurrentUser.Info.gold, 90);
  EXPECT_EQ(balances.size(), 1u);
}

TEST_F(ExtrasFixture, ExchangesCheckRightAndAmountBeforeTheRequestGoesOut) {
  struct Case {
    const char* name;
    bool right;
    const char* text;
    ExchangeOutcome points, gold;
    const char* pointsBox;
    const char* goldBox;
  } cases[] = {
      {"a right and an amount", true, " 250 ", ExchangeOutcome::Sent, ExchangeOutcome::Sent, nullptr, nullptr},
      {"no right to exchange points", false, "250", ExchangeOutcome::NoRight, ExchangeOutcome::Sent,
       "您没有积分兑换的权限", nullptr},
      {"zero", true, "0", ExchangeOutcome::BadAmount, ExchangeOutcome::BadAmount, "兑换的数值必须大于0",
       "请输入正确的数值!!"},
      {"not a number", true, "12a", ExchangeOutcome::BadAmount, ExchangeOutcome::BadAmount, "兑换的数值必须大于0",
       "请输入正确的数值!!"},
      {"negative", true, "-5", ExchangeOutcome::BadAmount, ExchangeOutcome::BadAmount, "兑换的数值必须大于0",
       "请输入正确的数值!!"},
      {"beyond 32 bits", true, "4294967297", ExchangeOutcome::BadAmount, ExchangeOutcome::BadAmount,
       "兑换的数值必须大于0", "请输入正确的数值!!"},
  };
  // Cases run in turn on the same exchanges; rights, boxes and recorded requests are reset each
  // time so a case sees only its own results.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Rights are loaded for user type 5, the current user's type, with the case's flag; only the
    // points exchange checks it, since the settlement still goes out in the no-right case.
    roomRights.LoadRoomRights({{5, RoomExchanges::kPointsExchangeRight, static_cast<std::uint8_t>(c.right)}});
    boxes.boxes.clear();
    scoreRequests.clear();
    goldRequests.clear();
    // " 250 " passes after trimming; "4294967297", which is 2^32+1, is refused rather than wrapped
    // to 1, as are 0, negatives and non-numbers, each exchange with its own box.
    EXPECT_EQ(exchanges.ExchangePoints(QString::fromUtf8(c.text)), c.points);
    if (c.pointsBox) {
      EXPECT_TRUE(boxes.Shown(QString::fromUtf8(c.pointsBox)));
    }
    EXPECT_EQ(scoreRequests.size(), c.points == ExchangeOutcome::Sent ? 1u : 0u);
    boxes.boxes.clear();
    EXPECT_EQ(exchanges.SettleGold(QString::fromUtf8(c.text)), c.gold);
    if (c.goldBox) {
      EXPECT_TRUE(boxes.Shown(QString::fromUtf8(c.goldBox)));
    }
    EXPECT_EQ(goldRequests.size(), c.gold == ExchangeOutcome::Sent ? 1u : 0u);
    if (c.gold == ExchangeOutcome::Sent) {
      EXPECT_EQ(goldRequests[0], 250);
    }
  }
  // Without the right, the check on its own shows one error box, not only the exchange.
  roomRights.LoadRoomRights({{5, RoomExchanges::kPointsExchangeRight, 0}});
  boxes.boxes.clear();
  EXPECT_FALSE(exchanges.MayExchangePoints());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral("错误"));
}

TEST_F(ExtrasFixture, ExchangeAnswersShowTheNewBalancesOrTheFailure) {
  struct Case {
    const char* name;
    wire::Bytes record;
    const char* text;
    foundation::BoxIcon icon;
    std::int32_t gold;
  } cases[] = {
      {"points exchanged", Answer942(0, 150, 40), "兑换积分操作成功", foundation::BoxIcon::Information, 150},
      {"points refused", Answer942(1, 0, 0), "兑换积分操作失败", foundation::BoxIcon::Warning, 150},
      {"gold settled", Answer954(0, 120, 40), "兑换结算操作成功", foundation::BoxIcon::Information, 120},
      {"settlement refused", Answer954(2, 999, 999), "兑换结算操作失败", foundation::BoxIcon::Warning, 120},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.boxes.clear();
    // The cases share state: a refusal leaves gold as the previous success set it, 150 after the
    // points refusal and 120 after the settlement refusal, even though the refused 954 carries
    // 999.
    Deliver(c.record);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(boxes.boxes[0].text, QString::fromUtf8(c.text));
    EXPECT_EQ(boxes.boxes[0].icon, c.icon);
    EXPECT_EQ(session().CurrentUser.Info.gold, c.gold);
  }
  // Only the two successes reach the balance shower, and the score ends at 40 from the last one.
  EXPECT_EQ(balances, (std::vector<std::pair<std::int32_t, std::int32_t>>{{150, 40}, {120, 40}}));
  EXPECT_EQ(session().CurrentUser.Info.score, 40u);
}

TEST_F(ExtrasFixture, AFlowerGoesToTheChatTargetAtMostEveryTenSeconds) {
  // Four lines, one of them empty, make three cheers; the random pick of 1 chooses the second
  // non-empty one, the line with the tag.
  testing::writeGbk(session().ConfigDir + "AcclamationMesssage.txt", "好听！\r\n\r\n再来一首<b>\r\n鲜花\r\n");
  lists().ChatTargets.AddTarget(10002, QStringLiteral("阿红"));
  // 9500 ms after EnterTick is 500 ms short of the 10 s interval; the message rounds what is left
  // up to 1 second.
  std::uint32_t clock = session().EnterTick + 9500;
  flowers.SetClock([&clock] { return clock; });
  int pick = 1;
  flowers.SetRandom([&pick](int count) {
    EXPECT_EQ(count, 3) << "empty lines are no cheers";
    return pick;
  });
  EXPECT_EQ(flowers.SendFlower(false), FlowerOutcome::TooSoon);
  EXPECT_EQ(sink.privateView.back(), QStringLiteral("SYS[献花时间间隔为10秒！现在还有1秒。]"));
  EXPECT_TRUE(Sent(wire::ChatMessage::kCmd).empty());
  clock = session().EnterTick + 10000;
  // With true, the chat record goes out as a whisper to the chosen chat target, its text carrying
  // the tag unchanged.
  EXPECT_EQ(flowers.SendFlower(true), FlowerOutcome::Sent);
  const auto sent = Sent(wire::ChatMessage::kCmd);
  ASSERT_EQ(sent.size(), 1u);
  const auto msg = wire::decode<wire::ChatMessage>(wire::view(wire::Bytes(sent[0].begin(), sent[0].end())));
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->rec.targetId, 10002);
  EXPECT_EQ(msg->rec.whisper, 1);
  EXPECT_EQ(QString::fromStdString(msg->rec.text), QStringLiteral("再来一首<b>"));
  EXPECT_TRUE(sink.privateView.back().startsWith(QStringLiteral("PRV["))) << sink.privateView.back().toStdString();
  EXPECT_TRUE(sink.privateView.back().contains(QStringLiteral("再来一首"))) << sink.privateView.back().toStdString();
  // Sending moves EnterTick to the send time, so the interval counts from the last flower: 3000 ms
  // later, 7 seconds remain.
  EXPECT_EQ(session().EnterTick, clock);
  clock += 3000;
  EXPECT_EQ(flowers.SendFlower(false), FlowerOutcome::TooSoon);
  EXPECT_EQ(sink.privateView.back(), QStringLiteral("SYS[献花时间间隔为10秒！现在还有7秒。]"));
}

TEST(FlowerLines, AMissingFileGivesNoLines) {
  // A file that cannot be opened gives an empty list rather than an error.
  EXPECT_TRUE(ReadFlowerLines(QStringLiteral("/nonexistent/AcclamationMesssage.txt")).isEmpty());
}

}  // namespace
}  // namespace orv::room
