#pragma once
// TfrmLoginForm ("登陆"): finds a working server among those configured,
// logs in with a user id and password or as a guest, registers new accounts
// and remembers user ids and the password. Ends with Accepted (logged in) or
// Rejected (closed, no server, or three failed attempts).
#include <QDialog>
#include <QString>

#include "wire/bytes.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace orv::foundation {
class RecordInbox;
class TCFG;
class TBChatCFG;
}  // namespace orv::foundation
namespace orv::protocol {
class THallNetMng;
}

namespace orv::shell {

class TfrmLoginForm final : public QDialog {
  Q_OBJECT
 public:
  TfrmLoginForm(foundation::TCFG& cfg, foundation::TBChatCFG& session, protocol::THallNetMng& mng,
                QWidget* parent = nullptr);
  ~TfrmLoginForm() override;

  int Failures() const { return Failures_; }

 private:
  void Dispatch(wire::ByteView record);
  void OnProbeAnswer(std::uint32_t address, wire::ByteView record);
  void OnLoginAnswer(wire::ByteView record);
  void OnRegisterAnswer(wire::ByteView record);
  void OnCountdown();
  // Timer2 (false) and Timer1 (true).
  void OnSearchTimer(bool final);
  bool ChooseServer();
  void Login();
  void GuestLogin();
  void Register();
  void ClearLog();
  void StopTimers();

  foundation::TCFG& cfg_;
  foundation::TBChatCFG& session_;
  protocol::THallNetMng& mng_;
  foundation::RecordInbox* inbox_;

  QLabel* img_Login;
  QComboBox* E_No;
  QLineEdit* E_PassWord;
  QCheckBox* C_SavePassword;
  QPushButton* btnLogin;
  QPushButton* btnGuest;
  QPushButton* btnRegNo;
  QPushButton* btnCancel;
  QLabel* L_Reg;
  QLabel* HotLable1;
  QLabel* L_ClearLog;
  QLabel* L_State;
  QTimer* Timer1;
  QTimer* Timer2;
  QTimer* Timer3;
  int Countdown = 3;
  int Failures_ = 0;
  QString RegPassword;
};

}  // namespace orv::shell
