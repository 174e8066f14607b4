/*
 * Builds the shared amount dialog behind the points-exchange and settlement windows: a prompt, a
 * line edit of at most ten characters, and OK and Cancel buttons. OK hands the edit's text to the
 * submit function given by the owner. The dialog accepts only when that function reports Sent, so
 * any other outcome leaves it open with the typed text. The two subclasses differ only in caption,
 * edit name, button text, prompt and object name.
 */
#include "room/ui/exchange_windows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "foundation/widget_helpers.h"

namespace orv::room {

ExchangeDialog::ExchangeDialog(const QString& caption, const char* editName, const QString& okText,
                               const QString& prompt, Submit submit, QWidget* parent)
    : QDialog(parent), submit_(std::move(submit)) {
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(prompt, this));
  amount_ = new QLineEdit(this);
  amount_->setObjectName(QString::fromLatin1(editName));
  amount_->setMaxLength(10);
  row->addWidget(amount_, 1);
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  ok_ = foundation::NamedButton(this, "B_OK", okText);
  ok_->setDefault(true);
  auto* cancel = foundation::NamedButton(this, "B_Cancel", QStringLiteral("取消"));
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, [this] {
    // Without a submit function a click does nothing, so Cancel is the only way out.
    if (submit_ && submit_(amount_->text()) == ExchangeOutcome::Sent) accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TScore2MoneyForm::TScore2MoneyForm(Submit submit, QWidget* parent)
    : ExchangeDialog(QStringLiteral("积分兑换"), "Edit1", QStringLiteral("兑换"), QStringLiteral("兑换积分："),
                     std::move(submit), parent) {
  setObjectName(QStringLiteral("Score2MoneyForm"));
}

TfrmBalance::TfrmBalance(Submit submit, QWidget* parent)
    : ExchangeDialog(QStringLiteral("结算"), "E_Money", QStringLiteral("确定"), QStringLiteral("结算金币："),
                     std::move(submit), parent) {
  setObjectName(QStringLiteral("frmBalance"));
}

}  // namespace orv::room
