#pragma once
// Where a web page is, for a user whose desktop has no browser to open it:
// the address in a read-only box, selected, with a button that copies it.
// Not modal; it closes itself.
#include <QDialog>
#include <QString>

class QLineEdit;

namespace orv::shell {

class PageAddressBox final : public QDialog {
 public:
  // `what` names the page ("找回密码").
  PageAddressBox(const QString& what, const QString& address, QWidget* parent);

  QLineEdit* Address() const { return E_Address; }

 private:
  QLineEdit* E_Address;
};

// Opens `address` in the desktop's browser; where none opens it, shows the
// address in a PageAddressBox on `parent`. Nothing for an empty address.
void OpenPageOrShowAddress(const QString& what, const QString& address, QWidget* parent);

}  // namespace orv::shell
