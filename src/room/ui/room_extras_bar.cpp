/*
 * Wires the room's dice, flowers and exchanges logic to a row of buttons and a dice delay menu.
 * Dice and exchanges get the balance callback and install their reply handlers into the room's
 * dispatcher, so server answers reach them. The two emotion pickers are built lazily and cached,
 * with normal at index 0 and member at index 1. The exchange and settlement dialogs are
 * window-modal and deleted on close. The constructor also appends a transaction log entry to the
 * shared help menu.
 */
#include "room/ui/room_extras_bar.h"

#include <QAction>
#include <QCursor>
#include <QHBoxLayout>

#include "foundation/message_boxes.h"
#include "foundation/session_state.h"
#include "foundation/widget_helpers.h"
#include "room/give_detail.h"
#include "room/room_controller.h"
#include "room/ui/chat_input.h"
#include "room/ui/emotion_picker.h"
#include "room/ui/exchange_windows.h"
#include "room/ui/gift_detail_window.h"

namespace orv::room {

RoomExtrasBar::RoomExtrasBar(RoomController& room, TQvRichEdit& input, QCheckBox& whisper,
                             std::function<void(std::int32_t, std::int32_t)> showBalances, QMenu& helpMenu,
                             QWidget* parent)
    : QWidget(parent), room_(room), input_(input), whisper_(whisper), dice_(room), flowers_(room), exchanges_(room) {
  setObjectName(QStringLiteral("pnl_RoomExtras"));
  // The callback is copied into the dice before it is moved into the exchanges; swapping these two
  // lines would leave the dice with an empty function.
  dice_.SetBalanceShower(showBalances);
  exchanges_.SetBalanceShower(std::move(showBalances));
  dice_.InstallHandlers(room.Dispatcher());
  exchanges_.InstallHandlers(room.Dispatcher());

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  const auto button = [this, row](const char* name, const QString& text, const QString& hint) {
    auto* b = foundation::NamedButton(this, name, text, hint);
    row->addWidget(b);
    return b;
  };
  connect(button("btnEmotion", QStringLiteral("表情"), QStringLiteral("表情")), &QPushButton::clicked, this,
          [this] { OpenEmotions(false, QCursor::pos()); });
  connect(button("btnEmotion2", QStringLiteral("会员表情"), QStringLiteral("会员表情")), &QPushButton::clicked, this,
          [this] { OpenEmotions(true, QCursor::pos()); });
  connect(button("btngFlower", QStringLiteral("鲜花"), QStringLiteral(" 鲜花")), &QPushButton::clicked, this,
          [this] { flowers_.SendFlower(whisper_.isChecked()); });
  // The dice button's tooltip comes from RoomDice rather than a fixed string.
  btn_Dice = button("btn_Dice", QStringLiteral("色子"), dice_.Hint());
  connect(btn_Dice, &QPushButton::clicked, this, [this] { dice_.Throw(); });
  // As wide as its caption and the skin's padding need: a narrower fixed
  // width leaves no room for the caption at all.
  auto* diceSet = button("SB_DiceSet", QStringLiteral("延时"), QStringLiteral("掷骰子设置"));
  pop_dice = new QMenu(this);
  pop_dice->setObjectName(QStringLiteral("pop_dice"));
  // Each entry of RoomDice::kDelays gets one action, named after its seconds and carrying them as
  // data; 10 seconds becomes N_Dice10.
  for (std::int32_t seconds : RoomDice::kDelays) {
    auto* item = pop_dice->addAction(QStringLiteral("延时%1秒").arg(seconds));
    item->setObjectName(QStringLiteral("N_Dice%1").arg(seconds));
    item->setData(seconds);
    // The tick stays where the form put it: it marks the usual delay, not the choice.
    item->setCheckable(seconds == 10);
    item->setChecked(seconds == 10);
    connect(item, &QAction::triggered, this, [this, item, seconds] {
      // Only the 10 second entry is checkable, so picking any other entry calls SetDelay with its
      // seconds and leaves the tick untouched.
      if (item->isCheckable()) item->setChecked(true);
      dice_.SetDelay(seconds);
    });
  }
  connect(diceSet, &QPushButton::clicked, this, [this] { pop_dice->popup(QCursor::pos()); });
  connect(button("btnDetail", QStringLiteral("兑换"), QStringLiteral("积分兑换金币")), &QPushButton::clicked, this,
          [this] { OpenScoreExchange(); });
  connect(button("btnExchangeTick", QStringLiteral("结算"), QStringLiteral("金币申请兑换现金")), &QPushButton::clicked,
          this, [this] { OpenGoldSettlement(); });

  row->addStretch(1);
  // The separator and the log entry go after whatever the help menu holds when this bar is built.
  helpMenu.addSeparator();
  auto* detail = helpMenu.addAction(QStringLiteral("交易记录"));
  detail->setObjectName(QStringLiteral("A_Help_Give_Detail"));
  connect(detail, &QAction::triggered, this, [this] { OpenGiftDetail(); });
}

// The room window frees its room logic before its widgets: the handlers
// installed into its dispatcher are gone with it.
RoomExtrasBar::~RoomExtrasBar() = default;

TEmotionForm* RoomExtrasBar::OpenEmotions(bool member, const QPoint& mouse) {
  const auto& session = room_.Session();
  // Member emotions are refused when userType is 0; the normal picker has no such check.
  if (member && session.CurrentUser.Info.userType == 0) {
    foundation::messageBoxes().show(QStringLiteral("提示"), QStringLiteral("游客不能发送大表情，请及时联系代理升级!"),
                                    foundation::BoxIcon::Information);
    return nullptr;
  }
  // A reference into the cache, so creating the picker below fills its slot for later calls.
  auto*& picker = emotions_[member ? 1 : 0];
  if (!picker) {
    // Made on first use, loaded once, kept for the next use.
    picker = member ? new TfrmbigEmotionForm(session.Emotion2Dir, this) : new TEmotionForm(session.EmotionDir, this);
    picker->LoadEmotions();
    // The picked file is inserted into the room's input box; the index argument is ignored.
    picker->SetOnPick([this](int, const QString& file) { input_.InsertEmotion(file); });
  }
  picker->PopUpAt(mouse);
  return picker;
}

TScore2MoneyForm* RoomExtrasBar::OpenScoreExchange() {
  // Returns null without creating a dialog when RoomExchanges refuses.
  if (!exchanges_.MayExchangePoints()) return nullptr;
  // The dialog hands the entered text to ExchangePoints and gets its result back; settlement below
  // works the same way through SettleGold.
  auto* d = new TScore2MoneyForm([this](const QString& text) { return exchanges_.ExchangePoints(text); }, window());
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->setWindowModality(Qt::WindowModal);
  emit windowCreated(d);
  d->show();
  return d;
}

TfrmBalance* RoomExtrasBar::OpenGoldSettlement() {
  // Unlike the points exchange, settlement opens with no permission check here.
  auto* d = new TfrmBalance([this](const QString& text) { return exchanges_.SettleGold(text); }, window());
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->setWindowModality(Qt::WindowModal);
  emit windowCreated(d);
  d->show();
  return d;
}

TfrmGiftDetail* RoomExtrasBar::OpenGiftDetail() {
  const auto& session = room_.Session();
  // The user id is narrowed to 32 bits for the window. This window is neither modal nor set to
  // delete on close here.
  auto* w = new TfrmGiftDetail(giveDetail(), static_cast<std::int32_t>(session.CurrentUser.Info.userId),
                               QString::fromStdString(session.CurrentUser.Info.nickName), session.AppDir, window());
  emit windowCreated(w);
  w->show();
  return w;
}

}  // namespace orv::room
