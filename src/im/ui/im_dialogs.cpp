/*
 * Each question goes to its hook when one is set, and otherwise to a plain Qt box.
 */
#include "im/ui/im_dialogs.h"

#include <QInputDialog>
#include <QMessageBox>

namespace orv::im {

bool ImDialogs::Confirm(QWidget* parent, const QString& caption, const QString& text) const {
  if (confirm) return confirm(parent, caption, text);
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
  box.setTextFormat(Qt::PlainText);  // names from the network are never markup
  return box.exec() == QMessageBox::Yes;
}

// value supplies the initial text and is replaced only when confirmed; Cancel leaves it unchanged.
bool ImDialogs::Input(QWidget* parent, const QString& caption, const QString& prompt, QString& value) const {
  if (input) return input(parent, caption, prompt, value);
  bool ok = false;
  const QString typed = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, value, &ok);
  if (ok) value = typed;
  return ok;
}

}  // namespace orv::im
