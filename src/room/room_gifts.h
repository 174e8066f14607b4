#pragma once
// The gifts of the room without widgets: the refusal (5004), the gift given
// (5005) with its paced lines in the public view, the lines to giver and
// receiver and the balances of giver, receiver and room owner as the server
// reports them, and the site-wide notices of the two gift runways (5009,
// 5008). The room window implements GiftWindowSink.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>

#include "room/gift_show_mng.h"
#include "wire/bytes.h"

namespace orv::room {

class RoomController;
class RoomDispatcher;

enum class GiftRunway { First, Second };  // 5009 → `GiftRunwayView`, 5008 → `GiftRunway2View`

// What the room window does for gifts; every call runs on the user-interface thread.
class GiftWindowSink {
 public:
  virtual ~GiftWindowSink() = default;
  // `L_UserMoney` and `L_Score` after the current user's balances changed.
  virtual void ShowBalances(std::int32_t gold, std::int32_t score) = 0;
  // The runway shows only this notice: cleared, then `html` appended unless empty.
  virtual void ShowGiftNotice(GiftRunway runway, const QString& html) = 0;
};

// A runway notice's template with its placeholders filled in one pass
// (letter case ignored), so that a nick name carrying a placeholder stays as
// typed. Nick names, gift name and unit are inserted as HTML text.
struct GiftNoticeFields {
  std::int32_t roomId = 0, giverId = 0, receiverId = 0, giftId = 0;
  QString giverNick, receiverNick, giftName, giftUnit;
  QDateTime sentAt;
};
QString GiftNoticeText(const QString& notice, const GiftNoticeFields& f);

// The result of a gift button's click: what the user is told has been shown already.
enum class GiveOutcome {
  Sent,
  NoReceiver,  // private view: "请先选中一个赠送对象"
  BadCount,    // private view: "不正确的礼物数量"
  GoldTooLow,  // private view: "金币不足，赠送失败"
  NotSent,     // no hall to send through: private view "赠送失败"
};

class RoomGifts final : public QObject {
 public:
  // Below this much gold no gift is asked for; the server refuses what the
  // balance does not cover.
  static constexpr std::int32_t kMinGoldToGive = 50;
  // Sends the gift request through the hall (receiver, gift id, count); false when not sent.
  using GiftSender = std::function<bool(std::int32_t receiverId, std::int32_t giftId, std::int32_t count)>;

  // More lines than this per gift are not queued: a record claiming
  // millions of units must not hold the public view for days.
  static constexpr std::int32_t kMaxShownUnits = 9999;

  explicit RoomGifts(RoomController& room);

  void SetSink(GiftWindowSink* sink) { sink_ = sink; }
  // The local time of the lines to giver and receiver (tests give their own).
  void SetLocalTime(std::function<QDateTime()> now) { now_ = std::move(now); }
  void SetSender(GiftSender sender) { sender_ = std::move(sender); }
  void InstallHandlers(RoomDispatcher& dispatcher);

  // A gift button: `giftId` to the selected entry of `C_Give_T`, `countText`
  // the text of `E_Count`. Nothing is deducted here: the balances change
  // only with the server's answer.
  GiveOutcome GiveGift(std::int32_t giftId, const QString& countText);

  TGiftShowMng& Show() { return show_; }
  // One step of the gift show into the public view when due; the "屏蔽道具"
  // switch empties the queues instead.
  void PumpShow();

  void OnGiftRefused(wire::ByteView record);
  void OnGiftGiven(wire::ByteView record);
  void OnGiftNotice(GiftRunway runway, wire::ByteView record);

 private:
  void StoreBalances(std::int32_t gold, std::int32_t score);

  RoomController& room_;
  GiftWindowSink* sink_ = nullptr;
  GiftSender sender_;
  std::function<QDateTime()> now_ = [] { return QDateTime::currentDateTime(); };
  TGiftShowMng show_;
  QTimer showTimer_;
};

}  // namespace orv::room
