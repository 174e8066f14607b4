/*
 * Change-password dialog with three masked fields of at most 16 characters. OK runs the static
 * CheckFields and accepts only when it returns an empty text; the caller reads OldPassword and
 * NewPassword after Accepted, since nothing is sent from here.
 */
#include "shell/password_window.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/message_boxes.h"
#include "shell/data_module.h"

namespace orv::shell {

TfrmChangePassForm::TfrmChangePassForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TfrmChangePassForm"));
  setWindowTitle(QStringLiteral("更改密码"));
  // Gives the three fields the same length limit and masking.
  const auto edit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(16);
    e->setEchoMode(QLineEdit::Password);
    return e;
  };
  E_oldPass = edit("E_oldPass");
  E_NewPass = edit("E_NewPass");
  E_NewPass2 = edit("E_NewPass2");
  B_OK = new QPushButton(QStringLiteral("更改"), this);
  B_OK->setObjectName(QStringLiteral("B_OK"));
  B_Cancel = new QPushButton(QStringLiteral("取消"), this);
  B_Cancel->setObjectName(QStringLiteral("B_Cancel"));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("原密码："), E_oldPass);
  form->addRow(QStringLiteral("新密码："), E_NewPass);
  form->addRow(QStringLiteral("重复新密码："), E_NewPass2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(B_OK);
  buttons->addWidget(B_Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  connect(B_OK, &QPushButton::clicked, this, &TfrmChangePassForm::OnOk);
  connect(B_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  if (dm()) dm()->ApplySkin(this);
}

QString TfrmChangePassForm::OldPassword() const { return E_oldPass->text(); }
QString TfrmChangePassForm::NewPassword() const { return E_NewPass->text(); }

QString TfrmChangePassForm::CheckFields(const QString& oldPass, const QString& newPass, const QString& newPass2) {
  // Checks run in order and the first failure wins. Blank-only counts as empty for the old and
  // first new password; the repeat field is only compared, untrimmed, so "ab " against "ab" is a
  // mismatch.
  if (oldPass.trimmed().isEmpty() || newPass.trimmed().isEmpty()) return QStringLiteral("密码不能为空");
  if (newPass != newPass2) return QStringLiteral("重复密码不一致");
  return {};
}

void TfrmChangePassForm::OnOk() {
  const QString error = CheckFields(E_oldPass->text(), E_NewPass->text(), E_NewPass2->text());
  if (!error.isEmpty()) {
    foundation::ShowErrorBox(error);
    // Focus is chosen by matching CheckFields' text, so both strings must change together; on any
    // error the dialog stays open.
    if (error == QLatin1String("重复密码不一致")) E_NewPass->setFocus();
    return;
  }
  accept();
}

}  // namespace orv::shell
