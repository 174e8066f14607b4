#pragma once
// TfrmHallForm: the client's working window after login. Its HallController
// owns the session state, the configuration, the right tables and the hall
// and IM managers and decides; the window shows the server's room-group tree
// and room list in two web views whose "[[[...]]]" links switch groups, start
// a game program or enter a room, keeps the favourite rooms, and holds the
// room window on a fifth tab once the controller's room entry succeeded.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

#include "shell/hall_controller.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTimer;
class QFrame;

namespace orv::im {
class TfrmimMainForm;
}

namespace orv::shell {

class TfrmLoginForm;
class TRoomSaveMng;
class TWebView;

class TfrmHallForm final : public QWidget, public HallWindowSink {
  Q_OBJECT
 public:
  // The room list's page and the group tree (their online counts) are
  // reloaded this often while they are on screen, and never while the hall
  // is hidden, minimised or shows the room.
  static constexpr int kRoomListRefreshMs = 60000;

  explicit TfrmHallForm(QWidget* parent = nullptr);
  ~TfrmHallForm() override;

  // The first showing: opens the login window (not blocking) when nobody is
  // logged in; the hall appears once the login succeeded, a cancelled login
  // ends the program. Shows the hall at once when a session exists.
  void ShowFirst();
  // The hall after the login window's OK: listens to the hall manager, asks
  // for the gift list and the right tables, shows the user, logs in to the IM
  // server and appears.
  void CompleteLogin();

  void StartRoomEntry(std::int32_t roomId, const QString& password, std::uint8_t ticket);
  // The room's "加为好友": the friend request through the IM contact list.
  void AddFriend(std::int32_t userId);
  // The contact list of the "我的好友" tab; nullptr before the login.
  im::TfrmimMainForm* ImWindow() const;
  void ShowRoomTab();
  void LeaveRoomFromHall();
  // Tabs 1 … 5.
  void ShowTab(int tab);

  // The link commands of the two web views; true when the navigation proceeds.
  bool OnGroupLink(const QUrl& url);
  bool OnRoomListLink(const QUrl& url);

  // Opens the dialogs (modal) and sends their requests on OK.
  void ChangeUserInfo();
  void ChangePassword();

  bool LoggedIn() const { return controller_->LoggedIn(); }
  bool CloseLeavesRoom() const { return controller_->CloseLeavesRoom(); }
  bool RoomListEnabled() const;
  bool Entering() const { return controller_->Entering(); }
  QWidget* RoomWindow() const { return roomWindow_; }
  TfrmLoginForm* LoginForm() const;
  HallController& Controller() { return *controller_; }
  foundation::TBChatCFG& Session() { return controller_->Session(); }
  foundation::TCFG& Config() { return controller_->Config(); }
  protocol::THallNetMng& HallNetMng() { return controller_->HallNetMng(); }
  room::TRoomCmd& RoomCmd() { return controller_->RoomCmd(); }
  room::TMngCmd& MngCmd() { return controller_->MngCmd(); }
  TRoomSaveMng& Favorites() { return *favorites_; }
  TWebView* RoomGroupView() const { return web_RoomGroup; }
  TWebView* RoomListView() const { return web_RoomList; }
  const QTimer& RoomListRefresh() const { return *Timer_RoomList; }

 signals:
  // A successful room entry answer: the room window was created.
  void roomWindowCreated(QWidget* roomWindow);
  void loggedIn();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // HallWindowSink
  void EnteringStarted() override;
  void EnteringEnded() override;
  void FreeRoomWindow() override;
  void RoomAdmitted() override;
  bool AskRoomPassword(QString& typed) override;
  bool ConfirmTicket(std::int32_t fee) override;
  void UserChanged() override { RefreshUser(); }
  void RightTablesLoaded() override;

  void BuildWidgets();
  void BuildTopBar();
  // The contact list in place of the friends tab's empty page, after the login.
  void CreateImWindow();
  void OnLoginFinished(int result);
  void RefreshUser();
  void SetTabActive(int tab);
  void QuickEnter();
  // Runs the room list's refresh while its page is on screen; a page older
  // than the period is reloaded as it comes back.
  void UpdateRoomListRefresh();
  // Reloads the room list and the group tree where shown and loaded at
  // least `olderThanMs` ago.
  void ReloadRoomPages(qint64 olderThanMs);

  HallController* controller_ = nullptr;
  std::unique_ptr<TRoomSaveMng> favorites_;
  QPointer<TfrmLoginForm> login_;

  QTimer* Timer1;
  QTimer* Timer_RoomList = nullptr;
  QFrame* pnlTop;
  QPushButton* btnHallTop;
  QPushButton* btnAgent;
  QPushButton* btnExit;
  QFrame* pnlTabs;
  std::array<QLabel*, 5> tabs_{};
  std::array<QLabel*, 5> tabCaptions_{};
  QWidget* pnlHall;
  QFrame* pnlIM;
  QFrame* pnl_Splite;
  QFrame* pnlRoom;
  QFrame* pnl_Left;
  QFrame* pnlRoomList;
  QLabel* imgFace;
  QLabel* imgUserType;
  QLabel* L_UserName;
  QLabel* L_UserMoney;
  QLabel* L_UserScore;
  QPushButton* B_ChangeUserInfo;
  QPushButton* B_ChangePass;
  QLineEdit* E_RoomID;
  QPushButton* B_QGoRoom;
  QPushButton* bttnRefHall;
  TWebView* web_RoomGroup;
  TWebView* web_RoomList;
  QListWidget* List_Room;
  QMenu* pop_Room;
  QWidget* imWindow_;
  QFrame* pnl_Login;
  QPointer<QWidget> roomWindow_;
};

}  // namespace orv::shell
