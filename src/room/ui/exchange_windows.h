#pragma once
// The two exchange dialogs of the room: `TScore2MoneyForm` ("积分兑换",
// points for gold: `Edit1` and "兑换") and `TfrmBalance` ("结算", gold for
// cash: `E_Money` and "确定"). Each hands its amount text to the room's
// exchanges and closes only when the request went out; a refused amount
// keeps the dialog open with its text.
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

#include "room/room_exchanges.h"

namespace orv::room {

class ExchangeDialog : public QDialog {
  Q_OBJECT
 public:
  using Submit = std::function<ExchangeOutcome(const QString& amountText)>;

  QLineEdit& AmountEdit() { return *amount_; }
  QPushButton& OkButton() { return *ok_; }

 protected:
  ExchangeDialog(const QString& caption, const char* editName, const QString& okText, const QString& prompt,
                 Submit submit, QWidget* parent);

 private:
  QLineEdit* amount_ = nullptr;
  QPushButton* ok_ = nullptr;
  Submit submit_;
};

class TScore2MoneyForm final : public ExchangeDialog {
  Q_OBJECT
 public:
  TScore2MoneyForm(Submit submit, QWidget* parent = nullptr);
};

class TfrmBalance final : public ExchangeDialog {
  Q_OBJECT
 public:
  TfrmBalance(Submit submit, QWidget* parent = nullptr);
};

}  // namespace orv::room
