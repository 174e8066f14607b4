#pragma once
// The room's broadcast texts without widgets: the loudspeaker message passed
// to every room (951) with the notice file "RoomMessage.txt", the answer to
// one's own loudspeaker request (952), the placard of the room (1047), and
// the sending of both with their limits and refusals. The room window
// implements LoudspeakerWindowSink to show the strip and the balances.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>

#include "wire/bytes.h"

namespace orv::room {

class RoomController;
class RoomDispatcher;

// What the room window does for the loudspeaker; every call runs on the
// user-interface thread.
class LoudspeakerWindowSink {
 public:
  virtual ~LoudspeakerWindowSink() = default;
  // `LoudspeakerView`.`Append`; never called with an empty piece.
  virtual void AppendLoudspeaker(const QString& html) = 0;
  // The loudspeaker's sound (silent when there is no sound file or device).
  virtual void PlayLoudspeakerSound() {}
  // `L_UserMoney` and `L_Score` after the user's balances changed.
  virtual void ShowBalances(std::int32_t /*gold*/, std::int32_t /*score*/) {}
};

// The result of a send: what the user is told has been shown already.
enum class BroadcastSendOutcome {
  Sent,
  Empty,      // nothing typed: nothing sent; the dialog says "内容不能为空"
  TooLong,    // private view: OverLimitText; the text stays in the dialog
  NoRight,    // placard only: box "对不起，你没有发送公告的权限"
  NotSent,    // no server to send to: private view "小喇叭发送失败"
  Cancelled,  // the price was not confirmed: nothing sent, the text stays
};

// "RoomMessage.txt" with its placeholders filled (letter case ignored, in the
// order nick name, user id, room id, time, content; the content last so that
// placeholders typed into the message stay as typed).
QString LoudspeakerNotice(const QString& notice, const QString& nickName, std::int32_t userId, std::int32_t roomId,
                          const QDateTime& sentAt, const QString& contentHtml);
// The dialogs' counter: 200 minus the GBK bytes of the box's lines, each
// followed by a line break of two bytes (it may become negative).
int RemainingCharacters(const QString& plainText);
// "你还可以输入%d个字符".
QString RemainingCharactersText(const QString& plainText);

// A day count since 30 December 1899 (the wire's date and time) as local date and time.
QDateTime FromDayCount(double days);

class RoomLoudspeaker {
 public:
  // The largest loudspeaker HTML (GBK bytes) and placard HTML that go out.
  static constexpr std::size_t kMaxLoudspeakerBytes = 399;
  static constexpr std::size_t kMaxPlacardBytes = 1004;
  static constexpr std::uint8_t kPlacardRight = 12;

  // Sends the loudspeaker request through the hall (nick name, HTML); false when not sent.
  using LoudspeakerSender = std::function<bool(const QString& nickName, const QString& html)>;

  explicit RoomLoudspeaker(RoomController& room) : room_(room) {}

  void SetSink(LoudspeakerWindowSink* sink) { sink_ = sink; }
  void SetSender(LoudspeakerSender sender) { sender_ = std::move(sender); }
  void InstallHandlers(RoomDispatcher& dispatcher);

  // "(每条%d金币,所有房间能收到)" with the session's price.
  QString PriceHint() const;
  // "发送一条小喇叭需要%d金币，确定发送吗？" with the session's price.
  QString PriceQuestion() const;
  // The loudspeaker dialog's OK: the HTML goes out when it fits and, with a
  // price, when `confirm` (given the price question) says yes.
  BroadcastSendOutcome SendLoudspeaker(const QString& html,
                                       const std::function<bool(const QString& question)>& confirm = {});
  // Right 12 of the room right table: may the current user send a placard?
  bool MayPlacard() const;
  // The placard dialog's OK.
  BroadcastSendOutcome SendPlacard(const QString& html);

  void OnLoudspeaker(wire::ByteView record);
  void OnLoudspeakerAnswer(wire::ByteView record);
  void OnPlacard(wire::ByteView record);

 private:
  RoomController& room_;
  LoudspeakerWindowSink* sink_ = nullptr;
  LoudspeakerSender sender_;
};

// The refusal box text of a placard without the right.
QString NoPlacardRightText();

}  // namespace orv::room
