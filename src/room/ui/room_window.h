#pragma once
// TfrmbMainForm: the chat room window. It takes its collaborators by
// constructor (configuration, session, right tables, the network parts) so
// that the hall can embed it in its room tab; it owns the room logic
// (RoomController), the five HTML views, the chat input box, the user lists
// and the target lists, the menus and the window's timers, and the video
// windows (three public mics, the hidden local video window, the broadcast).
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QWebEngineView>
#include <QWidget>
#include <functional>
#include <memory>

#include "room/room_controller.h"
#include "room/ui/broadcast_mic_controls.h"
#include "room/ui/broadcast_mic_window.h"
#include "room/ui/chat_input.h"
#include "room/ui/chat_view.h"
#include "room/ui/gift_panel.h"
#include "room/ui/local_video_window.h"
#include "room/ui/private_mic_controls.h"
#include "room/ui/public_mic_window.h"
#include "room/ui/room_action_bar.h"
#include "room/ui/room_mic_controls.h"
#include "room/ui/room_sound_controls.h"
#include "room/ui/runway_strips.h"
#include "room/ui/user_item_delegate.h"

namespace orv::room {

class TBChatRoomSetForm;
class RoomExtrasBar;
class RoomMessageLabel;

class TfrmbMainForm final : public QWidget, public RoomWindowSink, public AdminWindowSink, public GiftWindowSink {
  Q_OBJECT
 public:
  // Pixels between the scrolling room message and the balances beside it.
  static constexpr int kRoomMsgGap = 16;

  TfrmbMainForm(foundation::TCFG& cfg, foundation::TBChatCFG& session, const TRoomCmd& roomRights,
                const TMngCmd& mngRights, protocol::RoomNetParts parts = {}, UserListArt art = {},
                QWidget* parent = nullptr);
  ~TfrmbMainForm() override;

  // The hall calls it right after creating the window: the room login goes out.
  void StartRoom();
  void ExitRoom();

  RoomController& Room() { return *room_; }
  TEwebView& PublicView() { return *views_[0]; }
  TEwebView& PrivateView() { return *views_[1]; }
  TQvRichEdit& InputBox() { return *input_; }
  QComboBox& ChatTargetBox() { return *E_Targert; }
  QCheckBox& WhisperBox() { return *E_Silent; }
  QMenu& UserMenu() { return *pop_User; }
  // Public mic window 1 … 3.
  TbChatReceiverForm& PublicMic(int number) { return *mics_.at(static_cast<std::size_t>(number - 1)); }
  TbChatSenderForm& LocalVideo() { return *bChatSenderForm; }
  TfrmgMicRcvForm& BroadcastWindow() { return *frmgMicRcvForm; }
  RoomMicControls& MicControls() { return *micControls_; }
  // The loudspeaker, placard, auto reply, favourite, game and help buttons.
  RoomActionBar& Actions() { return *actions_; }
  // Emotions, flowers, dice and the two exchanges.
  RoomExtrasBar& Extras() { return *extras_; }
  TEwebView& LoudspeakerView() { return *views_[2]; }
  // The gift panel (group box "礼物").
  GiftPanel& Gifts() { return *giftPanel_; }
  QComboBox& GiftTargetBox() { return *C_Give_T; }
  QLabel& UserMoneyLabel() { return *L_UserMoney; }
  PrivateMicControls& PrivateMicWindows() { return *privateMicControls_; }
  BroadcastMicControls& BroadcastControls() { return *broadcastControls_; }
  RoomSoundControls& SoundControls() { return *soundControls_; }
  // The window's timers, as they stand (tests).
  const QTimer& RankAnimationTimer() const { return Timer_Ani; }
  const QTimer& FlashTimer() const { return Timer1; }
  const QTimer& ScrollTimer() const { return Timer_Scroll; }
  // Runs the send action with the input box's content.
  ChatSendOutcome SendChat();
  // The user menu's enabled states for SelectedUserId, as before it opens.
  void UpdateUserMenu();
  // Algorithm of a followed "userid:" link in the public or private view.
  void OnUserLink(const QString& address, const QPoint& globalPos);

  // RoomWindowSink
  void AppendPublic(const QString& html) override;
  void AppendPrivate(const QString& html) override;
  void ClearChatViews() override;
  void RoomEntered() override;
  void UsersChanged() override;
  // The program's auto reply answers the sender.
  void AutoReplyTo(std::int32_t userId) override;
  void CloseRoom() override;
  void SuspendRoom() override;
  bool IsRoomActive() const override;
  void FlashRequested() override;
  void BalancesChanged(std::int32_t gold, std::uint32_t score) override;

  // GiftWindowSink
  void ShowBalances(std::int32_t gold, std::int32_t score) override;
  void ShowGiftNotice(GiftRunway runway, const QString& html) override;
  TEwebView& GiftRunwayView() { return *views_[3]; }
  TEwebView& GiftRunway2View() { return *views_[4]; }

  // AdminWindowSink
  void RoomInfoChanged() override;
  bool Confirm(const QString& text) override;
  // Replaces the question box of the management actions (tests answer it themselves).
  void SetConfirm(std::function<bool(const QString&)> confirm) { confirm_ = std::move(confirm); }
  // "房间管理" (`A_Master_EditRoom`, button `B_RoomManager`): the latest settings dialog, or nullptr.
  TBChatRoomSetForm* OpenRoomSettings();
  QAction& RoomSettingsAction() { return *A_Master_EditRoom; }

 signals:
  // The window wants to be closed and freed (login error, ban).
  void closeRequested();
  // "查看用户详细资料" for a selected user (never 0): the hall opens its user information window.
  void userInfoRequested(int userId);
  // "加为好友" for a selected user other than the current one: the hall sends
  // the friend request through its IM manager.
  void addFriendRequested(int userId);
  // The room login was answered with a welcome: the user is in the room.
  void roomEntered();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void BuildWidgets();
  void BuildMenus();
  void BuildViews();
  void BuildVideoWindows(const QPixmap& idle, const QImage& logo);
  void SelectUser(QListView* list, const QModelIndex& index, bool rightButton, const QPoint& globalPos);
  void ViewIp();
  void ViewMoney();
  void ScrollRoomMessage();
  // Timer_Ani runs after the room login answer while List_user shows a user
  // whose type has an animated rank icon.
  void UpdateRankAnimation();

  foundation::TCFG& cfg_;
  foundation::TBChatCFG& session_;
  std::unique_ptr<RoomController> room_;
  std::unique_ptr<UserItemDelegate> delegate_;
  std::array<std::unique_ptr<TEwebView>, 5> views_;
  bool viewsBuilt_ = false;

  QWidget* pnl_Room = nullptr;
  QWidget* pnl_Video = nullptr;
  QWidget* pnl_Msg_back = nullptr;
  QWidget* pnl_RoomMsg = nullptr;
  RoomMessageLabel* L_RoomMsg = nullptr;
  QLabel* L_UserMoney = nullptr;
  QLabel* L_Score = nullptr;
  QTabWidget* pg = nullptr;
  QListView* List_user = nullptr;
  QListView* List_Mng = nullptr;
  QListView* List_Mic = nullptr;
  QComboBox* E_Targert = nullptr;
  QComboBox* C_Give_T = nullptr;
  QCheckBox* E_Silent = nullptr;
  QPushButton* SendMsg = nullptr;
  QPushButton* btnFont = nullptr;
  QPushButton* btnClear = nullptr;
  QPushButton* btnTools = nullptr;
  TQvRichEdit* input_ = nullptr;
  std::array<QWebEngineView*, 5> browsers_{};
  RunwayStrips* runways_ = nullptr;  // `web_Gift` and `web_Gift2`
  QMenu* pop_User = nullptr;
  QMenu* pop_Tools = nullptr;
  QAction* A_SelByChat = nullptr;
  QAction* A_SelByGive = nullptr;
  QAction* A_AddFriend = nullptr;
  QAction* A_Conn = nullptr;
  QAction* A_Mng_AddMic = nullptr;
  QAction* A_Mng_CancelMic = nullptr;
  QAction* A_Mng_SetTempMng = nullptr;
  QAction* A_Mng_unSetTempMng = nullptr;
  QAction* A_Mng_Drop = nullptr;
  QAction* A_Mng_DropWithIP = nullptr;
  QAction* A_Mng_DropWithNo = nullptr;
  QAction* A_View_IP = nullptr;
  QAction* A_View_Money = nullptr;
  QAction* N_LookUserMsg = nullptr;
  QAction* N27 = nullptr;
  QAction* N28 = nullptr;
  QAction* A_CopyNickName = nullptr;
  QAction* A_Master_EditRoom = nullptr;
  QPushButton* B_RoomManager = nullptr;
  std::function<bool(const QString&)> confirm_;
  std::array<TbChatReceiverForm*, 3> mics_{};
  TbChatSenderForm* bChatSenderForm = nullptr;
  TfrmgMicRcvForm* frmgMicRcvForm = nullptr;
  RoomMicControls* micControls_ = nullptr;
  RoomActionBar* actions_ = nullptr;
  RoomExtrasBar* extras_ = nullptr;
  GiftPanel* giftPanel_ = nullptr;
  PrivateMicControls* privateMicControls_ = nullptr;
  BroadcastMicControls* broadcastControls_ = nullptr;
  RoomSoundControls* soundControls_ = nullptr;
  QAction* A_T_D_ViewSilent = nullptr;
  QTimer Timer_Scroll;
  QTimer Timer_Ani;
  QTimer Timer1;
  int aniTick_ = 0;
  bool rankAnimationAllowed_ = false;  // the room login answer arrived
  bool flashing_ = false;              // a flash waits for the window to become active
  bool closed_ = false;                // closed: nothing may start its timers again
};

}  // namespace orv::room
