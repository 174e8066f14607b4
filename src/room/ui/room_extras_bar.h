#pragma once
// The room's small paid and fun actions beside the chat: the two emotion
// pickers (`btnEmotion` "表情", `btnEmotion2` "会员表情") inserting into the
// input box, flowers (`btngFlower`), dice (`btn_Dice` with the delay menu
// `pop_dice` behind `SB_DiceSet`), the points exchange (`btnDetail`,
// `TScore2MoneyForm`), the cash settlement (`btnExchangeTick`,
// `TfrmBalance`), and "交易记录" (`A_Help_Give_Detail`) in the help menu.
// The decisions live in RoomDice, RoomFlowers and RoomExchanges.
#include <QCheckBox>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <functional>

#include "room/room_dice.h"
#include "room/room_exchanges.h"
#include "room/room_flowers.h"

namespace orv::room {

class RoomController;
class TQvRichEdit;
class TEmotionForm;
class TScore2MoneyForm;
class TfrmBalance;
class TfrmGiftDetail;

class RoomExtrasBar final : public QWidget {
  Q_OBJECT
 public:
  // `input` and `whisper` are the room's input box and whisper switch;
  // `showBalances` shows new balances in the room's labels; `helpMenu`
  // receives "交易记录". All outlive the bar.
  RoomExtrasBar(RoomController& room, TQvRichEdit& input, QCheckBox& whisper,
                std::function<void(std::int32_t gold, std::int32_t score)> showBalances, QMenu& helpMenu,
                QWidget* parent = nullptr);
  ~RoomExtrasBar() override;

  RoomDice& Dice() { return dice_; }
  RoomFlowers& Flowers() { return flowers_; }
  RoomExchanges& Exchanges() { return exchanges_; }

  // `A_Chat_Emotion` / `A_Chat_Emotion2`: the picker shown at `mouse`, or
  // nullptr (a guest's member emotions: the refusal box).
  TEmotionForm* OpenEmotions(bool member, const QPoint& mouse);
  // `A_Score2Money` (nullptr after the refusal box) and `A_Balnace`.
  TScore2MoneyForm* OpenScoreExchange();
  TfrmBalance* OpenGoldSettlement();
  // `A_Help_Give_Detail`: a new transaction log window each time.
  TfrmGiftDetail* OpenGiftDetail();
  QMenu& DiceMenu() { return *pop_dice; }
  QPushButton& DiceButton() { return *btn_Dice; }

 signals:
  // A dialog or window of the bar was made: the hall skins it.
  void windowCreated(QWidget* window);

 private:
  RoomController& room_;
  TQvRichEdit& input_;
  QCheckBox& whisper_;
  RoomDice dice_;
  RoomFlowers flowers_;
  RoomExchanges exchanges_;
  TEmotionForm* emotions_[2] = {nullptr, nullptr};
  QPushButton* btn_Dice = nullptr;
  QMenu* pop_dice = nullptr;
};

}  // namespace orv::room
