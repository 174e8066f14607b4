#pragma once
// TfrmHallForm: the client's working window after login. Owns the session
// state, the configuration, the two right tables, the hall network manager,
// the IM placeholder and the favourite rooms. Shows the server's room-group
// tree and room list in two web views whose "[[[...]]]" links switch groups,
// start a game program or enter a room; entering is a two-step exchange with
// the hall service (lookup 905/906, entry 911/912 or the ticket question
// 913), after which the room window is created on a fifth tab.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

#include "wire/bytes.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTimer;
class QFrame;

namespace orv::foundation {
class TCFG;
class TBChatCFG;
}  // namespace orv::foundation
namespace orv::protocol {
class THallNetMng;
}
namespace orv::im {
class TIMNetMng;
struct TIMCFG;
}  // namespace orv::im
namespace orv::room {
class TMngCmd;
class TRoomCmd;
}  // namespace orv::room

namespace orv::shell {

class RecordInbox;
class TfrmLoginForm;
class TRoomSaveMng;
class TWebView;

class TfrmHallForm final : public QWidget {
  Q_OBJECT
 public:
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

  bool LoggedIn() const { return LoggedIn_ != 0; }
  bool CloseLeavesRoom() const { return CloseLeavesRoom_ != 0; }
  bool RoomListEnabled() const;
  bool Entering() const;
  QWidget* RoomWindow() const { return roomWindow_; }
  TfrmLoginForm* LoginForm() const;
  foundation::TBChatCFG& Session() { return *session_; }
  foundation::TCFG& Config() { return *cfg_; }
  protocol::THallNetMng& HallNetMng() { return *mng_; }
  room::TRoomCmd& RoomCmd() { return *roomCmd_; }
  room::TMngCmd& MngCmd() { return *mngCmd_; }
  TRoomSaveMng& Favorites() { return *favorites_; }
  TWebView* RoomGroupView() const { return web_RoomGroup; }
  TWebView* RoomListView() const { return web_RoomList; }

 signals:
  // A successful room entry answer: the room window was created.
  void roomWindowCreated(QWidget* roomWindow);
  void loggedIn();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildWidgets();
  void BuildTopBar();
  void OnLoginFinished(int result);
  void RefreshUser();
  void Dispatch(const wire::Bytes& record);
  void OnRoomLookup(const wire::Bytes& record);
  void OnRoomEntry(const wire::Bytes& record);
  void OnTicket(const wire::Bytes& record);
  void OnPrepareTimeout();
  void OnUserInfo(const wire::Bytes& record);
  void OnChangePassword(const wire::Bytes& record);
  void OnGiftList(const wire::Bytes& record);
  void OnRightTable(const wire::Bytes& record);
  void EndEntering();
  void FreeRoomWindow();
  void StartGame(const QString& program);
  void SetTabActive(int tab);
  void QuickEnter();

  std::unique_ptr<foundation::TBChatCFG> session_;
  std::unique_ptr<foundation::TCFG> cfg_;
  std::unique_ptr<room::TRoomCmd> roomCmd_;
  std::unique_ptr<room::TMngCmd> mngCmd_;
  std::unique_ptr<protocol::THallNetMng> mng_;
  std::unique_ptr<im::TIMCFG> imCfg_;
  std::unique_ptr<im::TIMNetMng> imMng_;
  RecordInbox* inbox_ = nullptr;
  std::unique_ptr<TRoomSaveMng> favorites_;
  QPointer<TfrmLoginForm> login_;

  std::uint8_t LoggedIn_ = 0;
  std::uint8_t CloseLeavesRoom_ = 0;
  std::uint8_t AnswerArrived = 0;
  std::int32_t PendingRoomId = 0;
  QString PendingPassword;
  std::uint8_t PendingTicket = 0;

  QTimer* Timer1;
  QTimer* Timer_Prepare;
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
