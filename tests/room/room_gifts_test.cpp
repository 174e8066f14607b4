// The room's gifts without widgets: the gift given as giver, receiver, room
// owner and onlooker (lines, balances from the answer, the flash), hostile
// answers that change nothing, the refusal, the "屏蔽道具" switch, and the
// notices of the two gift runways.
#include <gtest/gtest.h>

#include "room/room_gifts.h"
#include "room_test_env.h"
#include "wire/records/room_gifts.h"

namespace orv::room {
namespace {

using testing::Entry;
using testing::UserList;

// The current user's id, first of the three users the fixture lists.
constexpr std::int32_t kMe = 10001;

// Records, in order, the two calls the gifts make on their window sink, so a test can compare
// which balance pairs and runway notices arrived.
struct RecordingGifts : GiftWindowSink {
  void ShowBalances(std::int32_t g, std::int32_t s) override { balances.emplace_back(g, s); }
  void ShowGiftNotice(GiftRunway runway, const QString& html) override { notices.emplace_back(runway, html); }
  std::vector<std::pair<std::int32_t, std::int32_t>> balances;
  std::vector<std::pair<GiftRunway, QString>> notices;
};

struct GiftsFixture : ::testing::Test, testing::RoomFixture {
  GiftsFixture() {
    // Three templates: the public line with eleven fields, then the receiver's and the giver's
    // private lines with seven each, filled with the other party's id, nick name and id, the
    // count, unit, gift name and time.
    testing::writeGbk(session().ConfigDir + "chatFormTemplete.txt",
                      std::string(testing::kTestTemplates) +
                          "Give_message=GIVE[%d|%s|%d|%d|%s|%d|%s|%s|%d|%d|%s]\r\n"
                          "Give_message2=GOT[%d|%s|%d|%d|%s|%s|%s]\r\n"
                          "Give_message3=SENT[%d|%s|%d|%d|%s|%s|%s]\r\n");
    room->Gifts().SetSink(&gifts);
    // A fixed local time, so the private lines end in 09:08:07.
    room->Gifts().SetLocalTime([] { return QDateTime(QDate(2026, 12, 13), QTime(9, 8, 7)); });
    session().InRoom = 1;
    // Owner 10009 is not in the user list, so by default the current user is neither the owner nor
    // a party.
    session().RoomInfo.ownerId = 10009;
    // Gift id 1 of the table; the unit and name in every line come from this entry, the count from
    // the record.
    auto& rose = session().GiftTable[1];
    rose.giftId = 1;
    rose.price = 10;
    rose.giftName = "玫瑰花";
    rose.giftUnit = "朵";
    // Gifts whose giver or receiver is not among these three are ignored.
    Deliver(wire::encode(UserList({Entry(kMe, "小明", 5), Entry(10002, "阿红", 5), Entry(10003, "阿强", 5)})));
  }
  void Deliver(const wire::Bytes& record, std::int32_t roomId = testing::kTestRoomId) {
    const auto stamped = testing::InRoom(record, roomId);
    room->DispatchRoomPacket(wire::view(stamped));
  }
  // Each party gets its own balance pair, giver 100/101, receiver 200/201, owner 300/301, so a
  // test can tell which pair reached the current user.
  static wire::GiftGiven Given(std::int32_t giver, std::int32_t receiver, std::int32_t count = 2) {
    wire::GiftGiven g;
    g.giverId = giver;
    g.receiverId = receiver;
    g.giftId = 1;
    g.count = count;
    g.giverGoldLeft = 100;
    g.giverScoreLeft = 101;
    g.receiverGoldLeft = 200;
    g.receiverScoreLeft = 201;
    g.ownerGoldLeft = 300;
    g.ownerScoreLeft = 301;
    return g;
  }
  // Every line the gift show still holds, step by step.
  std::vector<QString> ShowSteps() {
    // Release hands out the show's next line and an empty string once nothing is left, so the loop
    // drains every queued line.
    std::vector<QString> steps;
    for (QString step = room->Gifts().Show().Release(); !step.isEmpty(); step = room->Gifts().Show().Release())
      steps.push_back(step);
    return steps;
  }

  RecordingGifts gifts;
};

TEST_F(GiftsFixture, EachPartyOfAGiftSeesItsLineAndTheBalancesTheServerReported) {
  struct Case {
    const char* name;
    std::int32_t giver, receiver, owner;
    std::vector<std::pair<std::int32_t, std::int32_t>> balances;
    std::vector<const char*> privateLines;
    int flashes;
  };
  // Each role sees only its own pair, the giver's, the receiver's or the owner's, and an onlooker
  // none; a gift to oneself gives the giver's pair then the receiver's, both private lines and one
  // flash, as a receiver gets.
  const Case cases[] = {
      {"giver", kMe, 10002, 10009, {{100, 101}}, {"SENT[10002|阿红|10002|2|朵|玫瑰花|09:08:07]"}, 0},
      {"receiver", 10002, kMe, 10009, {{200, 201}}, {"GOT[10002|阿红|10002|2|朵|玫瑰花|09:08:07]"}, 1},
      {"room owner", 10002, 10003, kMe, {{300, 301}}, {}, 0},
      {"onlooker", 10002, 10003, 10009, {}, {}, 0},
      {"gift to oneself",
       kMe,
       kMe,
       10009,
       {{100, 101}, {200, 201}},
       {"SENT[10001|小明|10001|2|朵|玫瑰花|09:08:07]", "GOT[10001|小明|10001|2|朵|玫瑰花|09:08:07]"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    session().RoomInfo.ownerId = c.owner;
    gifts.balances.clear();
    sink.privateView.clear();
    sink.flashes = 0;
    Deliver(wire::encode(Given(c.giver, c.receiver)));
    EXPECT_EQ(gifts.balances, c.balances);
    ASSERT_EQ(sink.privateView.size(), c.privateLines.size());
    for (std::size_t i = 0; i < c.privateLines.size(); ++i)
      EXPECT_EQ(sink.privateView[i], QString::fromUtf8(c.privateLines[i]));
    EXPECT_EQ(sink.flashes, c.flashes);
    // The last pair shown is also what the session keeps, so for a gift to oneself gold ends at
    // 200 and score at 201.
    if (!c.balances.empty()) {
      EXPECT_EQ(session().CurrentUser.Info.gold, c.balances.back().first);
      EXPECT_EQ(session().CurrentUser.Info.score, static_cast<std::uint32_t>(c.balances.back().second));
    }
    // Everyone sees one line per unit in the public view, paced.
    const auto giverNick = c.giver == kMe ? "小明" : "阿红";
    const auto receiverNick = c.receiver == kMe ? "小明" : c.receiver == 10002 ? "阿红" : "阿强";
    // Count 2 queues two public lines whose last number runs 1 and 2, one per unit, for every role
    // alike.
    const std::vector<QString> steps = ShowSteps();
    ASSERT_EQ(steps.size(), 2u);
    for (int k = 1; k <= 2; ++k)
      EXPECT_EQ(steps[static_cast<std::size_t>(k - 1)],
                QStringLiteral("<div>GIVE[%1|%2|%1|%3|%4|%3|朵|玫瑰花|101|%5|朵]</div>")
                    .arg(c.giver)
                    .arg(QString::fromUtf8(giverNick))
                    .arg(c.receiver)
                    .arg(QString::fromUtf8(receiverNick))
                    .arg(k));
  }
}

TEST_F(GiftsFixture, TheUserTableAndTheLabelsKeepTheBalancesReportedForEachParty) {
  // Owner 10003 is in the list, so the rows of giver, receiver and owner can all be read back.
  session().RoomInfo.ownerId = 10003;
  Deliver(wire::encode(Given(10002, kMe)));
  // "查金币" reads the table: giver, receiver (the current user) and owner as the answer says.
  const auto balanceOf = [&](std::int32_t id) {
    const auto* u = lists().Users.FindUser(id);
    return u ? std::make_pair(u->Info.gold, u->Info.score) : std::make_pair(-1, 0u);
  };
  EXPECT_EQ(balanceOf(10002), std::make_pair(100, 101u));
  EXPECT_EQ(balanceOf(kMe), std::make_pair(200, 201u));
  EXPECT_EQ(balanceOf(10003), std::make_pair(300, 301u));
  ASSERT_FALSE(sink.balances.empty());
  // The window's balance labels get the current user's pair, here the receiver's 200/201.
  EXPECT_EQ(sink.balances.back(), std::make_pair(200, 201u));

  // Balances another answer reported (an IM gift, the hall's personal
  // information) reach the room's labels and the own row as well.
  session().ReportBalances(555, 66);
  EXPECT_EQ(sink.balances.back(), std::make_pair(555, 66u));
  EXPECT_EQ(balanceOf(kMe), std::make_pair(555, 66u));
  EXPECT_EQ(session().CurrentUser.Info.gold, 555);
}

TEST_F(GiftsFixture, HostileOrStrayGiftAnswersChangeNothing) {
  struct Case {
    const char* name;
    wire::Bytes record;
  };
  // Each case starts from a valid gift from the current user to 10002 and changes one field.
  auto with = [](auto change) {
    wire::GiftGiven g = Given(kMe, 10002);
    change(g);
    return wire::encode(g);
  };
  wire::Bytes shorter = wire::encode(Given(kMe, 10002));
  shorter.pop_back();
  wire::Bytes longer = wire::encode(Given(kMe, 10002));
  longer.push_back(0);
  // Gift id 51 is refused as past the table while id 1 works, and counts of 0 or below are refused
  // as well.
  const Case cases[] = {
      {"one byte short", shorter},
      {"one byte long", longer},
      {"giver not in the room", with([](auto& g) { g.giverId = 10077; })},
      {"receiver not in the room", with([](auto& g) { g.receiverId = 10077; })},
      {"gift id 0", with([](auto& g) { g.giftId = 0; })},
      {"gift id past the table", with([](auto& g) { g.giftId = 51; })},
      {"negative gift id", with([](auto& g) { g.giftId = -1; })},
      {"no units", with([](auto& g) { g.count = 0; })},
      {"negative units", with([](auto& g) { g.count = -5; })},
  };
  // Nothing is cleared between cases, so a case that changed anything would also fail every later
  // one; gold stays 0 because the fixture never sets it.
  for (const Case& c : cases) {
    Deliver(c.record);
    EXPECT_TRUE(gifts.balances.empty()) << c.name;
    EXPECT_TRUE(sink.privateView.empty()) << c.name;
    EXPECT_TRUE(room->Gifts().Show().Empty()) << c.name;
    EXPECT_EQ(session().CurrentUser.Info.gold, 0) << c.name;
  }
}

TEST_F(GiftsFixture, AGiftOfMillionsOfUnitsQueuesAtMostTheLimit) {
  // Two billion units between other users are capped: the show queues kMaxShownUnits lines, not
  // one per unit.
  Deliver(wire::encode(Given(10002, 10003, 2'000'000'000)));
  int lines = 0;
  for (QString step = room->Gifts().Show().Release(); !step.isEmpty(); step = room->Gifts().Show().Release()) ++lines;
  EXPECT_EQ(lines, RoomGifts::kMaxShownUnits);
}

TEST_F(GiftsFixture, TheRefusalIsToldOnlyWhenTheBalanceFailed) {
  wire::GiftRefused refused;
  // Done is silent; any other result is told, whatever the record's length, so 40 bytes still
  // counts.
  refused.result = wire::BalanceResult::Done;
  Deliver(wire::encode(refused));
  EXPECT_TRUE(sink.privateView.empty());
  refused.result = static_cast<wire::BalanceResult>(7);
  wire::Bytes longer = wire::encode(refused);
  longer.resize(40);  // any length
  Deliver(longer);
  ASSERT_EQ(sink.privateView.size(), 1u);
  EXPECT_EQ(sink.privateView[0], QStringLiteral("SYS[余额不足，赠送失败！]"));
  EXPECT_TRUE(gifts.balances.empty()) << "a refusal changes no balance";
}

TEST_F(GiftsFixture, TheSwitchKeepsGiftLinesOutAndEmptiesTheShow) {
  Deliver(wire::encode(Given(10002, 10003, 10)));
  // Each pump releases one step into the public view; with the switch ticked the next pump drops
  // the remaining nine lines.
  room->Gifts().PumpShow();  // the first step
  ASSERT_EQ(sink.publicView.size(), 1u);
  room->Switches().hideGifts = true;
  room->Gifts().PumpShow();
  EXPECT_TRUE(room->Gifts().Show().Empty()) << "the remaining nine lines are dropped";
  EXPECT_EQ(sink.publicView.size(), 1u);
  // While it is ticked, new gifts queue nothing; balances still change.
  session().RoomInfo.ownerId = kMe;
  Deliver(wire::encode(Given(10002, 10003, 3)));
  EXPECT_TRUE(room->Gifts().Show().Empty());
  EXPECT_EQ(gifts.balances.size(), 1u);
}

TEST_F(GiftsFixture, AGiftIsAskedForOnlyWithAReceiverACountAndGold) {
  struct Request {
    std::int32_t receiver, giftId, count;
    bool operator==(const Request&) const = default;
  };
  struct Case {
    const char* name;
    bool receiverChosen;
    std::int32_t gold;
    const char* count;
    bool hallThere;
    GiveOutcome outcome;
    const char* told;  // the private view's line, "" for none
  };
  // Checks run in order: receiver, count, gold of at least 50, then the sender; 49 gold is refused
  // for one rose costing 10 while 50 passes for three, so the bar is 50, not price times count.
  const Case cases[] = {
      {"no receiver", false, 1000, "1", true, GiveOutcome::NoReceiver, "SYS[请先选中一个赠送对象]"},
      {"count not a number", true, 1000, "abc", true, GiveOutcome::BadCount, "SYS[不正确的礼物数量]"},
      {"count empty", true, 1000, "", true, GiveOutcome::BadCount, "SYS[不正确的礼物数量]"},
      {"count zero", true, 1000, "0", true, GiveOutcome::BadCount, "SYS[不正确的礼物数量]"},
      {"count negative", true, 1000, "-3", true, GiveOutcome::BadCount, "SYS[不正确的礼物数量]"},
      {"gold below 50", true, 49, "1", true, GiveOutcome::GoldTooLow, "SYS[金币不足，赠送失败]"},
      {"no hall", true, 1000, "3", false, GiveOutcome::NotSent, "SYS[赠送失败]"},
      {"three units in one request", true, 50, "3", true, GiveOutcome::Sent, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Request> sent;
    // The sender stands for the hall: returning false gives NotSent and the failure line, and
    // three units go out as one request.
    room->Gifts().SetSender([&](std::int32_t r, std::int32_t g, std::int32_t n) {
      if (!c.hallThere) return false;
      sent.push_back({r, g, n});
      return true;
    });
    lists().GiftTargets.Clear();
    if (c.receiverChosen) lists().GiftTargets.AddTarget(10002, QStringLiteral("阿红"));
    session().CurrentUser.Info.gold = c.gold;
    sink.privateView.clear();
    EXPECT_EQ(room->Gifts().GiveGift(1, QString::fromUtf8(c.count)), c.outcome);
    // An empty told string means the private view must stay empty.
    if (*c.told) {
      ASSERT_EQ(sink.privateView.size(), 1u);
      EXPECT_EQ(sink.privateView[0], QString::fromUtf8(c.told));
    } else {
      EXPECT_TRUE(sink.privateView.empty());
    }
    if (c.outcome == GiveOutcome::Sent)
      EXPECT_EQ(sent, (std::vector<Request>{{10002, 1, 3}}));
    else
      EXPECT_TRUE(sent.empty());
    // Balances change only from answers, so gold stays as the case set it and no balance reaches
    // the sink.
    EXPECT_EQ(session().CurrentUser.Info.gold, c.gold) << "nothing is deducted before the answer";
    EXPECT_TRUE(gifts.balances.empty());
  }
}

TEST_F(GiftsFixture, RunwayNoticesFillTheirTemplateOnceAndShowOnlyTheNewest) {
  // Placeholders match without regard to case, so [[[snickname]]] here and [[[SNICKNAME]]] in the
  // second template both take the giver's nick name.
  testing::writeGbk(session().ConfigDir + "GiveAllRoomNotify.txt",
                    "<p>[[[snickname]]]>[[[DNICKNAME]]] [[[SUSERID]]]>[[[DUSERID]]] [[[GIFTNAME]]]/[[[GiftUnit]]] "
                    "#[[[GIFTID]]] @[[[ROOMID]]] [[[TIME]]]</p>");
  testing::writeGbk(session().ConfigDir + "GiveAllRoomNotify2.txt", "BIG [[[SNICKNAME]]]");
  wire::GiftRunwayNotice n;
  n.roomId = 301;  // another room: the notices are site-wide
  n.giverId = 10002;
  n.receiverId = 10004;
  n.giftId = 12;
  // The nick name holds a tag and a placeholder: it is escaped and its brackets written as
  // character references, so filling runs once and ROOMID inside it stays; the empty receiver nick
  // becomes id 10004.
  n.giverNick = "<b>[[[ROOMID]]]";
  n.receiverNick = "";
  n.giftName = "皇冠";
  n.giftUnit = "顶";
  n.sentAt = 46000.5;  // 12:00
  Deliver(wire::encode(n), 301);
  wire::GiftRunway2Notice big;
  big.giverNick = "阿红";
  Deliver(wire::encode(big), 301);
  wire::Bytes shorter = wire::encode(big);
  // A second-runway notice cut to 95 bytes is ignored, so only two notices are recorded before the
  // template is removed.
  shorter.resize(95);
  Deliver(shorter, 301);

  ASSERT_EQ(gifts.notices.size(), 2u);
  EXPECT_EQ(gifts.notices[0].first, GiftRunway::First);
  // A nick name is text, and a placeholder inside it stays as typed (its
  // brackets written as references); an empty one is the id.
  EXPECT_EQ(
      gifts.notices[0].second,
      QStringLiteral("<p>&lt;b&gt;&#91;&#91;&#91;ROOMID&#93;&#93;&#93;>10004 10002>10004 皇冠/顶 #112 @301 12:00</p>"));
  EXPECT_EQ(gifts.notices[1].first, GiftRunway::Second);
  EXPECT_EQ(gifts.notices[1].second, QStringLiteral("BIG 阿红"));

  // A missing template clears the runway and shows nothing.
  QFile::remove(session().ConfigDir + "GiveAllRoomNotify2.txt");
  // With the template gone, the second runway gets an empty notice, which clears it.
  Deliver(wire::encode(big), 301);
  ASSERT_EQ(gifts.notices.size(), 3u);
  EXPECT_EQ(gifts.notices[2].second, QString());
}

}  // namespace
}  // namespace orv::room
