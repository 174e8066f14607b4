// The transaction log: its 72-byte records as stored, one record per gift
// whatever parts the user plays in it (a gift to oneself, or given or
// received in his own room, is listed once with all it spent and earned), the
// report's period, totals and escaping, and a log file that ends in a torn
// record.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>

#include "room/give_detail.h"
#include "wire/gbk.h"

namespace orv::room {
namespace {

struct GiveDetailTest : ::testing::Test {
  GiveDetailTest() : log(10001, dir.path() + "/") {
    rose.giftId = 1;
    rose.price = 10;
    rose.giftName = "玫瑰花";
    rose.giftUnit = "朵";
    rose.receiverGoldGain = 5;
    rose.receiverScoreGain = 10;
    rose.ownerGoldGain = 1;
    rose.ownerScoreGain = 2;
  }
  static wire::GiftGiven Given(std::int32_t giver, std::int32_t receiver, std::int32_t count) {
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
  std::vector<TGiveRecord> All() const {
    return log.Records(10001, QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QDateTime(QDate(2100, 1, 1), QTime(0, 0)));
  }

  QTemporaryDir dir;
  TGiveDetail log;
  wire::TGiftInfo rose;
  const QDateTime noon{QDate(2026, 12, 13), QTime(12, 0)};
};

TEST_F(GiveDetailTest, TheLogIsInTheDataFolderAndRecordsAre72BytesAsStored) {
  EXPECT_EQ(log.LogFile(), dir.path() + "/dat/10001.dat");
  ASSERT_EQ(log.LogGift(Given(10001, 10002, 3), rose, 10001, 0, noon), 1);
  QFile f(log.LogFile());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray b = f.readAll();
  ASSERT_EQ(b.size(), 72);
  const auto i32 = [&](int at) {
    std::int32_t v;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
  };
  double time = 0;
  std::memcpy(&time, b.constData() + 8, 8);
  EXPECT_EQ(i32(0), 10001);
  EXPECT_EQ(i32(4), 0);
  EXPECT_DOUBLE_EQ(time, ToDayCount(noon));
  EXPECT_DOUBLE_EQ(time, 46369.5) << "days since 30 December 1899";
  EXPECT_EQ(i32(16), 10001);
  EXPECT_EQ(i32(20), 10002);
  EXPECT_EQ(static_cast<unsigned char>(b[24]), 6) << "玫瑰花 in GBK";
  EXPECT_EQ(b.mid(25, 6).toStdString(), wire::utf8ToGbk("玫瑰花"));
  EXPECT_EQ(i32(40), 3);
  EXPECT_EQ(i32(52), 30) << "spent gold: price × count";
  EXPECT_EQ(i32(60), 100);
  EXPECT_EQ(i32(64), 101);
  EXPECT_EQ(i32(68), 0);
}

TEST_F(GiveDetailTest, AGiftIsOneRecordWithWhatEachPartOfTheUserSpentAndEarned) {
  // Two roses (10 gold each); the receiver earns 5 gold and 10 points per
  // rose, the room's owner 1 gold and 2 points.
  struct Case {
    const char* name;
    std::int32_t giver, receiver, owner;
    int records;
    std::int32_t spentGold, incomeGold, incomeScore, goldBalance, scoreBalance;
  } cases[] = {
      {"onlooker", 10002, 10003, 0, 0, 0, 0, 0, 0, 0},
      {"owner who neither gave nor received", 10002, 10003, 10001, 0, 0, 0, 0, 0, 0},
      {"giver", 10001, 10002, 0, 1, 20, 0, 0, 100, 101},
      {"receiver", 10002, 10001, 0, 1, 0, 10, 20, 200, 201},
      {"giver in his own room", 10001, 10002, 10001, 1, 20, 2, 4, 300, 301},
      {"receiver in his own room", 10002, 10001, 10001, 1, 0, 12, 24, 300, 301},
      {"a gift to oneself", 10001, 10001, 0, 1, 20, 10, 20, 200, 201},
      {"a gift to oneself in his own room", 10001, 10001, 10001, 1, 20, 12, 24, 300, 301},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(log.LogFile());
    EXPECT_EQ(log.LogGift(Given(c.giver, c.receiver, 2), rose, 10001, c.owner, noon), c.records);
    const auto records = All();
    ASSERT_EQ(static_cast<int>(records.size()), c.records);
    if (records.empty()) continue;
    const TGiveRecord& r = records.front();
    EXPECT_EQ(r.RecordUserId, 10001);
    EXPECT_EQ(r.GiverId, c.giver);
    EXPECT_EQ(r.ReceiverId, c.receiver);
    EXPECT_EQ(r.Count, 2);
    EXPECT_EQ(r.SpentGold, c.spentGold);
    EXPECT_EQ(r.IncomeGold, c.incomeGold);
    EXPECT_EQ(r.IncomeScore, c.incomeScore);
    EXPECT_EQ(r.SpentScore, 0);
    EXPECT_EQ(r.GoldBalance, c.goldBalance);
    EXPECT_EQ(r.ScoreBalance, c.scoreBalance);
  }
}

TEST_F(GiveDetailTest, TheOwnersGiftsInHisOwnRoomAreListedAndTotalledOnce) {
  // The reported fault: a room owner gave 101 roses (1010 gold) in his own
  // room, and the report listed the gift twice and said 2020 gold spent.
  const QDate today(2026, 12, 13);
  log.LogGift(Given(10001, 10002, 101), rose, 10001, 10001, QDateTime(today, QTime(9, 0)));
  const QString report = log.BuildReport(10001, QStringLiteral("小明"), QDateTime(today.addDays(-1), QTime(0, 0)),
                                         QDateTime(today.addDays(1), QTime(0, 0)));
  EXPECT_EQ(report.count(QStringLiteral("<tr>")), 3) << "header, the gift, totals";
  const QString cell = QStringLiteral("<td width=\"70\"><font size=\"2\">%1</font></td>");
  const QString empty = cell.arg(QStringLiteral("&nbsp;"));
  EXPECT_TRUE(report.contains(QStringLiteral("<tr><td width=\"100\"><font size=\"2\">合计</font></td>") + empty +
                              empty + empty + empty + cell.arg(101) + cell.arg(202) + cell.arg(1010) + cell.arg(0) +
                              empty + empty + QStringLiteral("</tr>")))
      << report.toStdString();
}

TEST_F(GiveDetailTest, TheReportListsThePeriodWithTotalsAndEscapesTheFilesTexts) {
  const QDate today(2026, 12, 13);
  log.LogGift(Given(10001, 10002, 1), rose, 10001, 0, QDateTime(today.addDays(-1), QTime(23, 0)));
  log.LogGift(Given(10002, 10001, 2), rose, 10001, 0, QDateTime(today, QTime(0, 0)));
  log.LogGift(Given(10001, 10002, 4), rose, 10001, 0, QDateTime(today, QTime(9, 30)));
  rose.giftName = "<img>";
  log.LogGift(Given(10001, 10002, 1), rose, 10001, 0, QDateTime(today.addDays(2), QTime(0, 0)));

  // Only what was logged exactly at midnight lies between today and today.
  const QDateTime midnight(today, QTime(0, 0));
  EXPECT_EQ(log.Records(10001, midnight, midnight).size(), 1u);
  const QString report =
      log.BuildReport(10001, QStringLiteral("小明<script>"), QDateTime(today.addDays(-1), QTime(0, 0)),
                      QDateTime(today.addDays(1), QTime(0, 0)));
  EXPECT_TRUE(report.contains(QStringLiteral("小明&lt;script&gt;的交易记录")));
  EXPECT_TRUE(report.contains(QStringLiteral("  26-12-12 至 26-12-14 ")));
  EXPECT_EQ(report.count(QStringLiteral("<tr>")), 5) << "header, three records, totals";
  EXPECT_TRUE(report.contains(QStringLiteral("<td width=\"100\"><font size=\"2\">26-12-13 09:30:00</font></td>")));
  EXPECT_FALSE(report.contains(QStringLiteral("<img>")));
  // Totals: income 2 roses (10 gold, 20 points), spent 1 + 4 roses (50 gold).
  const QString empty = QStringLiteral("<td width=\"70\"><font size=\"2\">&nbsp;</font></td>");
  const QString totals = QStringLiteral("<tr><td width=\"100\"><font size=\"2\">合计</font></td>") + empty + empty +
                         empty + empty + QStringLiteral("<td width=\"70\"><font size=\"2\">10</font></td>") +
                         QStringLiteral("<td width=\"70\"><font size=\"2\">20</font></td>") +
                         QStringLiteral("<td width=\"70\"><font size=\"2\">50</font></td>") +
                         QStringLiteral("<td width=\"70\"><font size=\"2\">0</font></td>") + empty + empty +
                         QStringLiteral("</tr>");
  EXPECT_TRUE(report.contains(totals)) << report.toStdString();
}

TEST_F(GiveDetailTest, ATornLastRecordIsDroppedBeforeTheNextOneIsAppended) {
  log.LogGift(Given(10001, 10002, 1), rose, 10001, 0, noon);
  QFile f(log.LogFile());
  ASSERT_TRUE(f.open(QIODevice::Append));
  f.write("torn", 4);
  f.close();
  log.LogGift(Given(10001, 10002, 2), rose, 10001, 0, noon);
  EXPECT_EQ(QFileInfo(log.LogFile()).size(), 144);
  const auto records = All();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].Count, 2);
}

}  // namespace
}  // namespace orv::room
