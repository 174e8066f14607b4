/*
 * Builds the shared compose dialog for room broadcasts: a rich chat box, emotion and font buttons,
 * a remaining-characters counter, a hint line, and send and cancel buttons. Confirm takes the
 * box's HTML and hands it to the setup's send function. The outcome decides whether the dialog
 * accepts, rejects, stays silently open, or stays open with a red reason in the hint line. Any
 * text change restores the normal hint. Emotion pickers are created on first use and reused.
 */
#include "room/ui/loudspeaker_window.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "foundation/widget_helpers.h"
#include "room/chat_send.h"
#include "room/ui/chat_font_dialog.h"
#include "room/ui/emotion_picker.h"
#include "wire/gbk.h"

namespace orv::room {

namespace {
// The largest point size the font dialog may set; larger choices are clipped to it.
constexpr int kMaxFontPoints = 28;
}

BroadcastDialog::BroadcastDialog(BroadcastDialogSetup setup, const QString& caption, const QString& hint,
                                 bool memberEmotions, QWidget* parent)
    : QDialog(parent), setup_(std::move(setup)), hint_(hint) {
  setWindowTitle(caption);
  resize(420, 240);
  auto* outer = new QVBoxLayout(this);
  auto* pnl_Msg = foundation::NamedPanel(this, "pnl_Msg");
  auto* msgLayout = new QVBoxLayout(pnl_Msg);
  msgLayout->setContentsMargins(0, 0, 0, 0);
  box_ = new TQvRichEdit(pnl_Msg);
  box_->setObjectName(QStringLiteral("E_Msg"));
  box_->SetModuleDir(setup_.appDir);
  box_->EmotionDir = setup_.emotionDir;
  box_->setFrameStyle(QFrame::NoFrame);
  box_->SetChatFont(setup_.font, Qt::black);
  msgLayout->addWidget(box_);
  outer->addWidget(pnl_Msg, 1);

  auto* tools = new QHBoxLayout;
  auto* emotion = foundation::NamedButton(this, "btn_M_Emotion", QStringLiteral("表情"), QStringLiteral("表情"));
  tools->addWidget(emotion);
  // The picker opens at the mouse position at the time of the click.
  connect(emotion, &QPushButton::clicked, this, [this] { OpenEmotions(false, QCursor::pos()); });
  if (memberEmotions) {
    auto* emotion2 =
        foundation::NamedButton(this, "btn_M_Emotion2", QStringLiteral("会员表情"), QStringLiteral("会员表情"));
    tools->addWidget(emotion2);
    connect(emotion2, &QPushButton::clicked, this, [this] { OpenEmotions(true, QCursor::pos()); });
  }
  btn_M_Font = foundation::NamedButton(this, "btn_M_Font", QStringLiteral("字体"), QStringLiteral("字体"));
  tools->addWidget(btn_M_Font);
  connect(btn_M_Font, &QPushButton::clicked, this, &BroadcastDialog::ChooseFont);
  tools->addStretch(1);
  L_CharCount = new QLabel(this);
  L_CharCount->setObjectName(QStringLiteral("L_CharCount"));
  tools->addWidget(L_CharCount);
  outer->addLayout(tools);

  L_Hint = new QLabel(hint_, this);
  L_Hint->setObjectName(QStringLiteral("L_Hint"));
  L_Hint->setWordWrap(true);
  outer->addWidget(L_Hint);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  B_OK = foundation::NamedButton(this, "B_OK", QStringLiteral("发  送"));
  B_Cancel = foundation::NamedButton(this, "B_Cancel", QStringLiteral("取  消"));
  buttons->addWidget(B_OK);
  buttons->addWidget(B_Cancel);
  outer->addLayout(buttons);
  connect(B_OK, &QPushButton::clicked, this, &BroadcastDialog::Confirm);
  connect(B_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Enter in the box sends, as in the room's own box.
  connect(box_, &TQvRichEdit::sendRequested, this, &BroadcastDialog::Confirm);
  connect(box_, &QTextEdit::textChanged, this, &BroadcastDialog::UpdateCount);
  // Fills the counter once for the empty box, because textChanged has not fired yet.
  UpdateCount();
}

void BroadcastDialog::UpdateCount() {
  L_CharCount->setText(RemainingCharactersText(box_->toPlainText()));
  // A refusal's reason stays until the text is changed.
  if (L_Hint->text() != hint_) {
    L_Hint->setText(hint_);
    L_Hint->setStyleSheet({});
  }
}

void BroadcastDialog::Confirm() {
  html_ = box_->GetHtml();
  // A missing send function counts as NotSent, so the failure text is shown instead of the dialog
  // closing.
  const BroadcastSendOutcome outcome = setup_.send ? setup_.send(html_) : BroadcastSendOutcome::NotSent;
  switch (outcome) {
    case BroadcastSendOutcome::Sent: accept(); return;
    // NoRight closes the dialog as rejected. Cancelled keeps it open and leaves the hint line as
    // it is.
    case BroadcastSendOutcome::NoRight: reject(); return;
    case BroadcastSendOutcome::Cancelled: return;
    case BroadcastSendOutcome::Empty: L_Hint->setText(QStringLiteral("内容不能为空")); break;
    case BroadcastSendOutcome::TooLong:
      // The reason shows the HTML's GBK byte length against the limit, which is the same measure
      // setup_.limit uses.
      L_Hint->setText(OverLimitText(wire::gbkLength(html_.toStdString()), setup_.limit));
      break;
    case BroadcastSendOutcome::NotSent: L_Hint->setText(QStringLiteral("发送失败，请稍后再试")); break;
  }
  // Only the three refusal cases reach this line; UpdateCount clears the colour again.
  L_Hint->setStyleSheet(QStringLiteral("color: #c00000"));
}

void BroadcastDialog::ChooseFont() {
  ChatFontDialog dialog(box_->font(), box_->ChatColor(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  QFont f = dialog.SelectedFont();
  // A 36-point choice becomes 28; the box's colour is kept as it was.
  if (f.pointSize() > kMaxFontPoints) f.setPointSize(kMaxFontPoints);
  box_->SetChatFont(f, box_->ChatColor());
}

TEmotionForm* BroadcastDialog::OpenEmotions(bool member, const QPoint& at) {
  // A guest asking for member emotions gets the refusal box, if one is set, and no picker.
  if (member && setup_.guest) {
    if (setup_.refusalBox) setup_.refusalBox(QStringLiteral("游客不能发送大表情，请及时联系代理升级!"));
    return nullptr;
  }
  // Slot 0 holds the normal picker and slot 1 the member one. The reference lets a new picker be
  // stored in place.
  auto*& picker = emotions_[member ? 1 : 0];
  if (!picker) {
    // Created on first use and kept with the dialog.
    picker = member ? new TfrmbigEmotionForm(setup_.emotion2Dir, this) : new TEmotionForm(setup_.emotionDir, this);
    picker->LoadEmotions();
    // A pick inserts the emotion's file into the box.
    picker->SetOnPick([this](int, const QString& file) { box_->InsertEmotion(file); });
  }
  picker->PopUpAt(at);
  return picker;
}

TfrmXiaoLaba::TfrmXiaoLaba(BroadcastDialogSetup setup, const QString& priceHint, QWidget* parent)
    : BroadcastDialog(std::move(setup), QStringLiteral("小喇叭"), priceHint, true, parent) {
  setObjectName(QStringLiteral("frmXiaoLaba"));
}

}  // namespace orv::room
