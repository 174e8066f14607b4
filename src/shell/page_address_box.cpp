/*
 * Shows a web address that the desktop's browser could not open, in a non-modal box whose
 * read-only field holds the address, with copy and close buttons. OpenPageOrShowAddress tries the
 * browser first and creates the box only when that fails; the box deletes itself when closed, so
 * no caller keeps it.
 */
#include "shell/page_address_box.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "foundation/widget_helpers.h"
#include "shell/shell_env.h"

namespace orv::shell {

PageAddressBox::PageAddressBox(const QString& what, const QString& address, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("PageAddressBox"));
  // The box is created with new and never stored, so closing it is what frees it.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(what);
  auto* layout = new QVBoxLayout(this);
  auto* hint = new QLabel(
      QStringLiteral("没有可以打开网页的浏览器。“%1”的网页在下面的地址，请复制后在浏览器中打开：").arg(what), this);
  hint->setObjectName(QStringLiteral("L_Hint"));
  hint->setWordWrap(true);
  layout->addWidget(hint);
  E_Address = new QLineEdit(address, this);
  E_Address->setObjectName(QStringLiteral("E_Address"));
  E_Address->setReadOnly(true);
  E_Address->setMinimumWidth(360);
  // Preselected so the address can be copied by keyboard at once.
  E_Address->selectAll();
  layout->addWidget(E_Address);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  QPushButton* copy = foundation::NamedButton(this, "B_Copy", QStringLiteral("复制地址"));
  QPushButton* close = foundation::NamedButton(this, "B_Close", QStringLiteral("关闭"));
  buttons->addWidget(copy);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  connect(copy, &QPushButton::clicked, this, [this] {
    QApplication::clipboard()->setText(E_Address->text());
    // Reselecting after the copy shows what went to the clipboard.
    E_Address->selectAll();
  });
  connect(close, &QPushButton::clicked, this, &QDialog::close);
}

void OpenPageOrShowAddress(const QString& what, const QString& address, QWidget* parent) {
  // The trimmed address is both opened and shown; an empty or blank one does nothing.
  const QString trimmed = address.trimmed();
  if (trimmed.isEmpty()) return;
  // The box appears only when OpenUrl reports the page was not opened.
  if (OpenUrl(QUrl(trimmed))) return;
  auto* box = new PageAddressBox(what, trimmed, parent);
  box->show();
  box->raise();
  box->activateWindow();
}

}  // namespace orv::shell
