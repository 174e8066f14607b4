#pragma once
// TfrmChangePassForm ("更改密码"): the old password and the new one twice;
// closes with Accepted once they pass the checks. The hall sends the change.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace orv::shell {

class TfrmChangePassForm final : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmChangePassForm(QWidget* parent = nullptr);
  QString OldPassword() const;
  QString NewPassword() const;
  // The first failed check's text; empty when the fields pass.
  static QString CheckFields(const QString& oldPass, const QString& newPass, const QString& newPass2);

 private:
  void OnOk();
  QLineEdit* E_oldPass;
  QLineEdit* E_NewPass;
  QLineEdit* E_NewPass2;
  QPushButton* B_OK;
  QPushButton* B_Cancel;
};

}  // namespace orv::shell
