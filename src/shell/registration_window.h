#pragma once
// TfrmRegForm ("注册新帐号"): the registration agreement and the fields of a
// new account; closes with Accepted once the fields pass the checks.
#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace orv::shell {

class TfrmRegForm final : public QDialog {
  Q_OBJECT
 public:
  // `configDir` holds "注册协议.txt" (GBK), shown when present.
  explicit TfrmRegForm(const QString& configDir, QWidget* parent = nullptr);

  QString NickName() const;
  QString Password() const;
  QString Email() const;

  // The first failed check's text; empty when the fields pass.
  static QString CheckFields(const QString& nick, const QString& pass, const QString& pass2, const QString& email);

 private:
  void OnRegister();

  QPlainTextEdit* Memo1;
  QLineEdit* E_NickName;
  QLineEdit* E_Pass;
  QLineEdit* E_Pass2;
  QLineEdit* E_Email;
  QPushButton* B_Reg;
  QPushButton* B_cancel;
};

}  // namespace orv::shell
