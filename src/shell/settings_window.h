#pragma once
// TfrmSetForm ("个人设置"): the logged-in user's nick name and face picture
// (page "基本资料") and the friend condition (page "基本"). Edits a copy of the
// user block that the hall sends on OK.
#include <QDialog>
#include <QPointer>

#include "wire/records/common.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace orv::foundation {
class TBChatCFG;
}

namespace orv::shell {

class TfrmHeaderForm;

class TfrmSetForm final : public QDialog {
  Q_OBJECT
 public:
  TfrmSetForm(foundation::TBChatCFG& session, QWidget* parent = nullptr);
  ~TfrmSetForm() override;

  void SetUserInfo(const wire::TChatUserInfo& user);
  const wire::TChatUserInfo& UserInfo() const { return user_; }
  // The face handler of the picker.
  void OnFaceChosen(int face);
  // Opens the picker beside "更改"; the picker lives while it is shown.
  TfrmHeaderForm* OpenFacePicker();

  // "yy-mm-dd hh:mm:ss" of a day count since 1899-12-30; empty for 0 (no
  // previous login) and for values no date can have.
  static QString FormatLoginTime(double dayCount);

 private:
  void OnOk();
  void ShowPage(int page);

  foundation::TBChatCFG& session_;
  wire::TChatUserInfo user_;
  QTreeWidget* pnl_Left;
  QStackedWidget* pg;
  QLabel* imgMyFace;
  QLineEdit* E_UserID;
  QLineEdit* E_NickName;
  QLineEdit* E_UserMoney;
  QLineEdit* E_Score;
  QLineEdit* E_LastLoginIP;
  QLineEdit* E_LastLoginTime;
  QPushButton* B_Sel;
  QCheckBox* c_friends;
  QPushButton* B_OK;
  QPushButton* B_Cancel;
  QPointer<TfrmHeaderForm> picker_;
};

}  // namespace orv::shell
