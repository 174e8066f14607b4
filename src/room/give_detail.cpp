/*
 * Writes and reads the fixed-size gift records of one user's log file and turns them into an HTML
 * report. LogGift works out one record per gift from the server's figures and the gift's price
 * list, then appends it after trimming any torn tail. Records scans the file record by record and
 * filters by user and day count. BuildReport lays those records out as table rows and sums them.
 * The log object itself lives in a function-local static that the hall sets and the room reads.
 */
#include "room/give_detail.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "room/chat_templates.h"
#include "wire/gbk.h"

namespace orv::room {

namespace {

const QDateTime& Epoch() {
  // The origin of the day count is midnight of 30 December 1899, local time, so a day count of 1.5
  // is noon on 31 December 1899.
  static const QDateTime kEpoch(QDate(1899, 12, 30), QTime(0, 0));
  return kEpoch;
}

void Put32(std::string& b, std::size_t at, std::int32_t v) { std::memcpy(b.data() + at, &v, 4); }
std::int32_t Get32(const char* b, std::size_t at) {
  std::int32_t v = 0;
  std::memcpy(&v, b + at, 4);
  return v;
}

QString Cell(int width, const QString& text) {
  return QStringLiteral("<td width=\"%1\"><font size=\"2\">%2</font></td>").arg(width).arg(text);
}
QString NumberCell(std::int64_t n) { return Cell(70, QString::number(n)); }
QString EmptyCell() { return Cell(70, QStringLiteral("&nbsp;")); }
// Income and spending cells stay blank when zero or negative; ids, counts and balances always show
// their number.
QString AmountCell(std::int32_t n) { return n > 0 ? NumberCell(n) : EmptyCell(); }

// Holds the program-wide log; giveDetail returns null until setGiveDetail has stored one.
std::unique_ptr<TGiveDetail>& TheLog() {
  static std::unique_ptr<TGiveDetail> log;
  return log;
}

}  // namespace

// Milliseconds since the origin over milliseconds per day: 1 January 1900 at 06:00 gives 2.25.
double ToDayCount(const QDateTime& t) { return static_cast<double>(Epoch().msecsTo(t)) / 86400000.0; }

QDateTime DayCountToDateTime(double days) {
  // NaN and magnitudes of a million days or more give an invalid QDateTime; otherwise the
  // milliseconds are rounded half away from zero.
  if (!(days > -1e6 && days < 1e6)) return {};
  return Epoch().addMSecs(static_cast<qint64>(days * 86400000.0 + (days >= 0 ? 0.5 : -0.5)));
}

std::string TGiveRecord::Encode() const {
  // Layout: user id at 0, day count at 8, giver at 16, receiver at 20, name length at 24, name
  // bytes from 25, the seven amounts and balances from 40 to 67. Bytes 4–7, the rest of the name
  // field and 68–71 stay zero.
  std::string b(kSize, '\0');
  Put32(b, 0, RecordUserId);
  std::memcpy(b.data() + 8, &RecordTime, 8);
  Put32(b, 16, GiverId);
  Put32(b, 20, ReceiverId);
  // The name is stored as GBK, cut to at most kMaxGiftNameBytes, with its byte count in byte 24.
  const std::string name = wire::utf8ToGbkCut(GiftName.toStdString(), kMaxGiftNameBytes);
  b[24] = static_cast<char>(name.size());
  std::memcpy(b.data() + 25, name.data(), name.size());
  Put32(b, 40, Count);
  Put32(b, 44, IncomeGold);
  Put32(b, 48, IncomeScore);
  Put32(b, 52, SpentGold);
  Put32(b, 56, SpentScore);
  Put32(b, 60, GoldBalance);
  Put32(b, 64, ScoreBalance);
  return b;
}

TGiveRecord TGiveRecord::Decode(const char* b) {
  TGiveRecord r;
  r.RecordUserId = Get32(b, 0);
  std::memcpy(&r.RecordTime, b + 8, 8);
  r.GiverId = Get32(b, 16);
  r.ReceiverId = Get32(b, 20);
  // The stored length is capped at 12, so a damaged length byte reads no further than the name
  // field.
  const std::size_t len = std::min<std::size_t>(static_cast<unsigned char>(b[24]), kMaxGiftNameBytes);
  r.GiftName = QString::fromStdString(wire::gbkToUtf8(std::string_view(b + 25, len)));
  r.Count = Get32(b, 40);
  r.IncomeGold = Get32(b, 44);
  r.IncomeScore = Get32(b, 48);
  r.SpentGold = Get32(b, 52);
  r.SpentScore = Get32(b, 56);
  r.GoldBalance = Get32(b, 60);
  r.ScoreBalance = Get32(b, 64);
  return r;
}

TGiveDetail::TGiveDetail(std::int32_t userId, const QString& dataDir)
    : userId_(userId), logFile_(dataDir + QStringLiteral("dat/") + QString::number(userId) + QStringLiteral(".dat")) {
  // Creates the "dat" folder up front so that the first LogGift can open the file for writing.
  QDir().mkpath(QFileInfo(logFile_).absolutePath());
}

int TGiveDetail::LogGift(const wire::GiftGiven& g, const wire::TGiftInfo& gift, std::int32_t currentUserId,
                         std::int32_t ownerId, const QDateTime& now) const {
  const bool giver = currentUserId == g.giverId, receiver = currentUserId == g.receiverId;
  // Ownership counts only for a positive owner id. Being only the owner, without giving or
  // receiving, writes nothing.
  const bool owner = ownerId > 0 && currentUserId == ownerId;
  if (!giver && !receiver) return 0;
  // The amounts of one gift stay within 32 bits whatever the record claims.
  const auto times = [&](std::int32_t each) { return std::int64_t{each} * g.count; };
  const auto clamp32 = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
  };
  // One record per gift: a user who plays several parts in it (a gift to
  // oneself, or given or received in his own room) has what each part spent
  // and earned in that one record, so the report lists the gift once and its
  // totals count the spent gold once.
  TGiveRecord r;
  r.RecordUserId = currentUserId;
  r.RecordTime = ToDayCount(now);
  r.GiverId = g.giverId;
  r.ReceiverId = g.receiverId;
  r.GiftName = QString::fromStdString(gift.giftName);
  r.Count = g.count;
  // Receiver and owner gains add up. A user who receives in his own room earns count ×
  // (receiverGoldGain + ownerGoldGain).
  std::int64_t incomeGold = 0, incomeScore = 0;
  // The balances after the gift: the server reports the same ones for each
  // part of one user; the last part's are taken.
  if (giver) {
    r.SpentGold = clamp32(times(gift.price));
    r.GoldBalance = g.giverGoldLeft;
    r.ScoreBalance = g.giverScoreLeft;
  }
  if (receiver) {
    incomeGold += times(gift.receiverGoldGain);
    incomeScore += times(gift.receiverScoreGain);
    r.GoldBalance = g.receiverGoldLeft;
    r.ScoreBalance = g.receiverScoreLeft;
  }
  if (owner) {
    incomeGold += times(gift.ownerGoldGain);
    incomeScore += times(gift.ownerScoreGain);
    r.GoldBalance = g.ownerGoldLeft;
    r.ScoreBalance = g.ownerScoreLeft;
  }
  r.IncomeGold = clamp32(incomeGold);
  r.IncomeScore = clamp32(incomeScore);

  QFile file(logFile_);
  // Append mode places the write at the end. A file that cannot be opened logs nothing and returns
  // 0.
  if (!file.open(QIODevice::ReadWrite | QIODevice::Append)) return 0;
  // Whole records only: a torn tail of an earlier write is not continued.
  const qint64 whole = file.size() / static_cast<qint64>(TGiveRecord::kSize) * static_cast<qint64>(TGiveRecord::kSize);
  if (whole != file.size()) file.resize(whole);
  const std::string bytes = r.Encode();
  // 1 only when all 72 bytes were written.
  return file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size()) ? 1 : 0;
}

std::vector<TGiveRecord> TGiveDetail::Records(std::int32_t userId, const QDateTime& start, const QDateTime& end) const {
  std::vector<TGiveRecord> out;
  QFile file(logFile_);
  if (!file.open(QIODevice::ReadOnly)) return out;
  // Both bounds are inclusive and compared as day counts, so `end` must carry the time of day
  // meant as the last one.
  const double from = ToDayCount(start), to = ToDayCount(end);
  char bytes[TGiveRecord::kSize];
  // Stops at the first short read, so a trailing partial record is never decoded.
  while (file.read(bytes, sizeof bytes) == static_cast<qint64>(sizeof bytes)) {
    TGiveRecord r = TGiveRecord::Decode(bytes);
    // The file may hold records of other user ids; only those of `userId` within the period are
    // kept.
    if (r.RecordUserId == userId && from <= r.RecordTime && r.RecordTime <= to) out.push_back(std::move(r));
  }
  return out;
}

QString TGiveDetail::BuildReport(std::int32_t userId, const QString& nickName, const QDateTime& start,
                                 const QDateTime& end) const {
  QStringList lines;
  // The heading names the user (escaped) and the period as two-digit-year dates.
  lines << QStringLiteral(
               "<p align=\"center\"><font size=\"2\">%1的交易记录</font></p><p align=\"left\"><font size=\"2\">  %2 至 "
               "%3 </font></p>")
               .arg(HtmlEscape(nickName), start.toString(QStringLiteral("yy-MM-dd")),
                    end.toString(QStringLiteral("yy-MM-dd")));
  QString head = QStringLiteral("<table border=\"1\" cellpadding=\"0\" cellspacing=\"0\" width=\"800\"><tr>") +
                 Cell(100, QStringLiteral("交易时间"));
  for (const char* caption :
       {"赠送人", "接收人", "物品名称", "数量", "收入金额", "收入积分", "支出金额", "支出积分", "金币余额", "积分余额"})
    head += Cell(70, QString::fromUtf8(caption));
  lines << head + QStringLiteral("</tr>");
  // Totals are summed in 64 bits, so many clamped 32-bit amounts cannot overflow them.
  std::int64_t incomeGold = 0, incomeScore = 0, spentGold = 0, spentScore = 0;
  for (const TGiveRecord& r : Records(userId, start, end)) {
    QString row = QStringLiteral("<tr>") +
                  Cell(100, DayCountToDateTime(r.RecordTime).toString(QStringLiteral("yy-MM-dd hh:mm:ss"))) +
                  NumberCell(r.GiverId) + NumberCell(r.ReceiverId) + Cell(70, HtmlEscape(r.GiftName)) +
                  NumberCell(r.Count) + AmountCell(r.IncomeGold) + AmountCell(r.IncomeScore) + AmountCell(r.SpentGold) +
                  AmountCell(r.SpentScore) + NumberCell(r.GoldBalance) + NumberCell(r.ScoreBalance) +
                  QStringLiteral("</tr>");
    lines << row;
    incomeGold += r.IncomeGold;
    incomeScore += r.IncomeScore;
    spentGold += r.SpentGold;
    spentScore += r.SpentScore;
  }
  QString totals = QStringLiteral("<tr>") + Cell(100, QStringLiteral("合计"));
  // The totals row lines up with the header: time caption, four blanks under giver, receiver, name
  // and count, the four sums, then two blanks under the balances.
  for (int i = 0; i < 4; ++i) totals += EmptyCell();
  for (std::int64_t t : {incomeGold, incomeScore, spentGold, spentScore}) totals += NumberCell(t);
  totals += EmptyCell() + EmptyCell() + QStringLiteral("</tr>");
  lines << totals << QStringLiteral("</table>");
  return lines.join(QStringLiteral("\r\n"));
}

TGiveDetail* giveDetail() { return TheLog().get(); }
void setGiveDetail(std::unique_ptr<TGiveDetail> log) { TheLog() = std::move(log); }

}  // namespace orv::room
