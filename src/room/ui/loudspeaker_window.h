#pragma once
// The two compose dialogs of the room's broadcast texts: TfrmXiaoLaba (the
// paid loudspeaker to every room) and, on the same base, TfrmPlaCardForm in
// placard_window.h. The box is a chat input box; the counter only informs.
// B_OK hands the box's HTML to the owner's send function; the dialog closes
// only when the text went out, so a refused text stays in the box with the
// reason shown under it.
#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <functional>

#include "room/room_loudspeaker.h"
#include "room/ui/chat_input.h"

namespace orv::room {

class TEmotionForm;

// What a compose dialog needs from its room.
struct BroadcastDialogSetup {
  QString appDir;         // the program folder ("[[[APPPATH]]]")
  QString emotionDir;     // AppDir + "Emotion/"
  QString emotion2Dir;    // AppDir + "Emotion2/"
  bool guest = false;     // UserType 0: no member emotions
  QFont font;             // the box's font
  std::size_t limit = 0;  // GBK bytes of HTML that go out
  // Sends the HTML; the dialog closes on Sent and keeps the text otherwise.
  std::function<BroadcastSendOutcome(const QString& html)> send;
  // The refusal box of the member emotions.
  std::function<void(const QString& text)> refusalBox;
};

class BroadcastDialog : public QDialog {
  Q_OBJECT
 public:
  QString Html() const { return html_; }
  TQvRichEdit& Box() { return *box_; }
  QLabel& CharCount() { return *L_CharCount; }
  QLabel& Hint() { return *L_Hint; }
  QPushButton& OkButton() { return *B_OK; }
  // The emotion buttons' action without the mouse: the picker of the folder (nullptr for a guest's member emotions).
  TEmotionForm* OpenEmotions(bool member, const QPoint& at);

 protected:
  BroadcastDialog(BroadcastDialogSetup setup, const QString& caption, const QString& hint, bool memberEmotions,
                  QWidget* parent);

 private:
  void UpdateCount();
  void Confirm();
  void ChooseFont();

  BroadcastDialogSetup setup_;
  QString html_;
  QString hint_;
  TQvRichEdit* box_ = nullptr;
  QLabel* L_CharCount = nullptr;
  QLabel* L_Hint = nullptr;
  QPushButton* B_OK = nullptr;
  QPushButton* B_Cancel = nullptr;
  QPushButton* btn_M_Font = nullptr;
  TEmotionForm* emotions_[2] = {nullptr, nullptr};
};

// TfrmXiaoLaba, caption "小喇叭"; `priceHint` is "(每条%d金币,所有房间能收到)".
class TfrmXiaoLaba final : public BroadcastDialog {
  Q_OBJECT
 public:
  TfrmXiaoLaba(BroadcastDialogSetup setup, const QString& priceHint, QWidget* parent = nullptr);
};

}  // namespace orv::room
