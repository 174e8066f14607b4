#pragma once
// TIMChatForm: the chat window with one friend. The conversation in an HTML
// view (received HTML reduced first, no page scripts, no remote pictures),
// the input box with font and emotions, the gift panel, and the video
// signalling with the request panel; the video itself is the video part the
// factory makes (without one the signalling still runs and the window says
// that no video can be shown). The logic is ImChat's; this is its sink.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <memory>

#include "im/im_chat.h"
#include "im/im_video_part.h"
#include "im/ui/im_dialogs.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;
class QWebEngineView;

namespace orv::foundation {
class TBChatCFG;
class TCFG;
}  // namespace orv::foundation

namespace orv::room {
class TEwebView;
class TQvRichEdit;
class TEmotionForm;
}  // namespace orv::room

namespace orv::im {

class ImController;
class ImSounds;

// What a chat window takes from its surroundings.
struct ImChatWindowSetup {
  const foundation::TBChatCFG* session = nullptr;  // gift table, templates; may be null
  const foundation::TCFG* cfg = nullptr;           // gift groups and counts; may be null
  ImVideoPartFactory videoFactory;                 // empty: no video part
  ImDialogs dialogs;
  ImSounds* sounds = nullptr;  // may be null: silent
  ImChat::Clock clock;         // empty: the wall clock
  ImSkinHook skin;             // empty: Qt's own look
};

class TIMChatForm final : public QWidget, public ImChatSink {
  Q_OBJECT
 public:
  static constexpr int kGiftButtons = 40;

  TIMChatForm(ImController& im, std::int32_t friendId, const ImChatWindowSetup& setup, QWidget* parent = nullptr);
  ~TIMChatForm() override;

  ImChat& Chat() { return *chat_; }
  std::int32_t FriendId() const { return chat_->FriendId(); }
  room::TEwebView& View() { return *view_; }
  room::TQvRichEdit& Input() { return *input_; }
  // The send action (the "发送" button and Enter).
  void SendText();
  // A gift button's click.
  void GiveGift(int giftNumber);

  // ImChatSink
  void AppendHtml(const QString& html) override;
  void SetVideoPanel(VideoPanel panel) override;
  void PlaySound(const QString& path) override;
  void Flash() override;
  void BalancesChanged() override;
  bool StartVideo(const wire::TIMVideoStart& start) override;
  void StopVideo() override;
  bool VideoRunning() const override;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void BuildWidgets();
  void BuildGiftPanel();
  void ShowLabels();

  ImController& im_;
  ImChatWindowSetup setup_;
  std::unique_ptr<ImChat> chat_;
  std::unique_ptr<room::TEwebView> view_;
  std::unique_ptr<ImVideoPart> videoPart_;

  QFrame* pnlTop = nullptr;
  QPushButton* btnVideoChat = nullptr;
  QFrame* pnl_Hint = nullptr;
  QLabel* L_Hint = nullptr;
  QFrame* pnl_View = nullptr;
  QWebEngineView* EmbeddedWB1 = nullptr;
  QFrame* bsSkinPanel2 = nullptr;
  QPushButton* B_Font = nullptr;
  QPushButton* B_Emotion = nullptr;
  QPushButton* B_Gift = nullptr;
  QFrame* pnl_Chat = nullptr;
  room::TQvRichEdit* input_ = nullptr;
  QFrame* Panel2 = nullptr;
  QPushButton* SendMsg = nullptr;
  QFrame* pnl_Right = nullptr;
  QFrame* pnl_l = nullptr;
  QLabel* L_L = nullptr;
  QFrame* pnl_d = nullptr;
  QLabel* L_D = nullptr;
  QFrame* pnl_Ctrl = nullptr;
  QFrame* pnl_Req = nullptr;
  QLabel* L_Set = nullptr;
  QPushButton* B_Accept = nullptr;
  QPushButton* B_Stop = nullptr;
  QPushButton* B_Cancel = nullptr;
  QFrame* pnl_Gift = nullptr;
  QTabWidget* pg_Gift = nullptr;
  std::array<QPushButton*, kGiftButtons> giftButtons_{};
  QComboBox* E_Count = nullptr;
  QLabel* L_UserMoney = nullptr;
  QLabel* L_Score = nullptr;
  QTimer* Timer1 = nullptr;
  QPointer<room::TEmotionForm> emotions_;
  bool closingConfirmed_ = false;
};

}  // namespace orv::im
