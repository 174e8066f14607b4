#pragma once
// TGiveDetail: the user's transaction log of gifts, one per program from the
// hall's login to the end. The file "dat/<user id>.dat" in the user's data
// folder is a sequence of 72-byte records, appended, never rewritten; a gift
// given or received in a room appends one record, whatever parts the user
// plays in it (giver, receiver, room owner), and the report lists a user's
// records of a period as an HTML table (texts of the file written as HTML
// text).
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "wire/records/common.h"
#include "wire/records/room_gifts.h"

namespace orv::room {

// One record of the log, as stored (packed, little-endian, 72 bytes).
struct TGiveRecord {
  static constexpr std::size_t kSize = 72;
  static constexpr std::size_t kMaxGiftNameBytes = 12;

  std::int32_t RecordUserId = 0;
  double RecordTime = 0;  // days since 30 December 1899, local time
  std::int32_t GiverId = 0;
  std::int32_t ReceiverId = 0;
  QString GiftName;  // at most 12 GBK bytes
  std::int32_t Count = 0;
  std::int32_t IncomeGold = 0;
  std::int32_t IncomeScore = 0;
  std::int32_t SpentGold = 0;
  std::int32_t SpentScore = 0;  // never set
  std::int32_t GoldBalance = 0;
  std::int32_t ScoreBalance = 0;

  std::string Encode() const;
  // Exactly kSize bytes; the name's length byte is bounded by its field.
  static TGiveRecord Decode(const char* bytes);
};

// A local date and time as a day count and back.
double ToDayCount(const QDateTime& t);
QDateTime DayCountToDateTime(double days);

class TGiveDetail {
 public:
  // `dataDir`: the user's writable program data folder, ending with "/".
  TGiveDetail(std::int32_t userId, const QString& dataDir);

  std::int32_t UserId() const { return userId_; }
  const QString& LogFile() const { return logFile_; }

  // A gift the room accepted (5005): nothing unless `currentUserId` gave or
  // received it; otherwise one record with the gold he spent as giver, what
  // he earned as receiver and as the room's owner together, and his balances
  // after the gift. Returns the records written (0 or 1).
  int LogGift(const wire::GiftGiven& g, const wire::TGiftInfo& gift, std::int32_t currentUserId, std::int32_t ownerId,
              const QDateTime& now = QDateTime::currentDateTime()) const;

  // The records of `userId` logged between `start` and `end` (both included).
  std::vector<TGiveRecord> Records(std::int32_t userId, const QDateTime& start, const QDateTime& end) const;
  // The report of those records with the totals; `nickName` heads it.
  QString BuildReport(std::int32_t userId, const QString& nickName, const QDateTime& start, const QDateTime& end) const;

 private:
  std::int32_t userId_;
  QString logFile_;
};

// The program's log, made by the hall after its login (null before).
TGiveDetail* giveDetail();
void setGiveDetail(std::unique_ptr<TGiveDetail> log);

}  // namespace orv::room
