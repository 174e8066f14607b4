/*
 * Builds the auto-reply dialog over a shared AutoReply. The combo box lists its stored entries and
 * shows its current text, the check box shows its switch, and only BtnOk hands the edited values
 * back through Confirm.
 */
#include "room/ui/auto_reply_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "foundation/widget_helpers.h"

namespace orv::room {

TfrmAutoReply::TfrmAutoReply(AutoReply& reply, QWidget* parent) : QDialog(parent), reply_(reply) {
  setObjectName(QStringLiteral("frmAutoReply"));
  setWindowTitle(QStringLiteral("自动回复"));
  auto* outer = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("消息内容："), this);
  label->setObjectName(QStringLiteral("Label1"));
  row->addWidget(label);
  CbbMsg = new QComboBox(this);
  CbbMsg->setObjectName(QStringLiteral("CbbMsg"));
  CbbMsg->setEditable(true);
  CbbMsg->setInsertPolicy(QComboBox::NoInsert);  // entries are added by BtnOk only
  CbbMsg->setMinimumWidth(260);
  CbbMsg->addItems(reply_.Entries());
  // Set after the items, so the edit field shows the current text rather than the first entry.
  CbbMsg->setEditText(reply_.Text());
  row->addWidget(CbbMsg, 1);
  outer->addLayout(row);
  btZdhf = new QCheckBox(QStringLiteral("使用自动回复"), this);
  btZdhf->setObjectName(QStringLiteral("btZdhf"));
  btZdhf->setChecked(reply_.Enabled());
  outer->addWidget(btZdhf);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  BtnOk = foundation::NamedButton(this, "BtnOk", QStringLiteral("确定"));
  BtnCance = foundation::NamedButton(this, "BtnCance", QStringLiteral("取消"));
  buttons->addWidget(BtnOk);
  buttons->addWidget(BtnCance);
  outer->addLayout(buttons);
  connect(BtnOk, &QPushButton::clicked, this, [this] {
    // The text is trimmed before Confirm; BtnCance leaves the AutoReply untouched.
    reply_.Confirm(CbbMsg->currentText().trimmed(), btZdhf->isChecked());
    accept();
  });
  connect(BtnCance, &QPushButton::clicked, this, &QDialog::reject);
}

}  // namespace orv::room
