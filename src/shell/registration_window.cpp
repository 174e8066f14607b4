/*
 * Registration dialog: it shows the agreement text from the configuration folder, converted from
 * GBK to UTF-8, above four fields. Register runs the static CheckFields and accepts only when it
 * returns an empty text; the caller then reads NickName, Password and Email and sends the request
 * itself.
 */
#include "shell/registration_window.h"

#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/deploy_path.h"
#include "foundation/message_boxes.h"
#include "shell/data_module.h"
#include "wire/gbk.h"

namespace orv::shell {

TfrmRegForm::TfrmRegForm(const QString& configDir, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TfrmRegForm"));
  setWindowTitle(QStringLiteral("注册新帐号"));
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  // The file name is looked up with findPathIgnoringCase; when it cannot be opened the memo stays
  // empty and the dialog still works.
  QFile agreement(foundation::findPathIgnoringCase(configDir + QStringLiteral("注册协议.txt")));
  if (agreement.open(QIODevice::ReadOnly)) {
    // At most 1 MiB is read; a longer file is cut before conversion, possibly inside a character.
    const QByteArray bytes = agreement.read(1 << 20);  // an agreement, not a book
    Memo1->setPlainText(QString::fromStdString(
        wire::gbkToUtf8(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))));
  }
  // Each of the four fields holds at most 16 characters; only the two password fields are masked.
  const auto edit = [this](const char* name, bool password) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(16);
    if (password) e->setEchoMode(QLineEdit::Password);
    return e;
  };
  E_NickName = edit("E_NickName", false);
  E_Pass = edit("E_Pass", true);
  E_Pass2 = edit("E_Pass2", true);
  E_Email = edit("E_Email", false);
  B_Reg = new QPushButton(QStringLiteral("注册"), this);
  B_Reg->setObjectName(QStringLiteral("B_Reg"));
  B_cancel = new QPushButton(QStringLiteral("取消"), this);
  B_cancel->setObjectName(QStringLiteral("B_cancel"));

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("昵称："), E_NickName);
  form->addRow(QStringLiteral("密码："), E_Pass);
  form->addRow(QStringLiteral("重复密码："), E_Pass2);
  form->addRow(QStringLiteral("电子邮箱："), E_Email);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(B_Reg);
  buttons->addWidget(B_cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Memo1, 1);
  layout->addLayout(form);
  layout->addLayout(buttons);
  resize(420, 420);
  connect(B_Reg, &QPushButton::clicked, this, &TfrmRegForm::OnRegister);
  connect(B_cancel, &QPushButton::clicked, this, &QDialog::reject);
  if (dm()) dm()->ApplySkin(this);
}

QString TfrmRegForm::NickName() const { return E_NickName->text(); }
QString TfrmRegForm::Password() const { return E_Pass->text(); }
QString TfrmRegForm::Email() const { return E_Email->text(); }

// Checks run in order and the first failure wins: blank nickname or password, then an address
// needing both '@' and '.' anywhere ("a.b@c" passes), then the untrimmed password comparison. A
// bad address is therefore reported before a mismatch.
QString TfrmRegForm::CheckFields(const QString& nick, const QString& pass, const QString& pass2, const QString& email) {
  if (nick.trimmed().isEmpty() || pass.trimmed().isEmpty()) return QStringLiteral("昵称和密码不能为空");
  if (!email.contains(QLatin1Char('@')) || !email.contains(QLatin1Char('.')))
    return QStringLiteral("请输入你真实的邮箱地址");
  if (pass != pass2) return QStringLiteral("重复密码不一致");
  return {};
}

void TfrmRegForm::OnRegister() {
  const QString error = CheckFields(E_NickName->text(), E_Pass->text(), E_Pass2->text(), E_Email->text());
  if (!error.isEmpty()) {
    foundation::ShowErrorBox(error);
    // Focus is chosen by matching CheckFields' text, so both strings must change together.
    if (error == QLatin1String("重复密码不一致")) E_Pass->setFocus();
    return;
  }
  accept();
}

}  // namespace orv::shell
