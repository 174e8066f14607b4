/*
 * Routes error and information boxes through one replaceable sink. By default this is a modal Qt
 * box over the active window; otherwise it is whatever setMessageBoxes installed. The two Show
 * helpers use it with fixed captions.
 */
#include "foundation/message_boxes.h"

#include <QApplication>
#include <QMessageBox>

namespace orv::foundation {
namespace {

class QtMessageBoxes final : public MessageBoxes {
 public:
  void show(const QString& caption, const QString& text, BoxIcon icon) override {
    // Error maps to Critical, Information to Information, and every other icon to Warning.
    const auto qicon = icon == BoxIcon::Error         ? QMessageBox::Critical
                       : icon == BoxIcon::Information ? QMessageBox::Information
                                                      : QMessageBox::Warning;
    QMessageBox box(qicon, caption, text, QMessageBox::Ok, QApplication::activeWindow());
    // Texts may carry names from the network (a friend's nickname): never markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }
};

QtMessageBoxes& qtBoxes() {
  static QtMessageBoxes boxes;
  return boxes;
}
MessageBoxes* current = nullptr;

}  // namespace

MessageBoxes& messageBoxes() { return current ? *current : qtBoxes(); }

// The installed pointer is not owned; passing null returns to the Qt boxes, and the returned
// previous one lets a caller restore it.
MessageBoxes* setMessageBoxes(MessageBoxes* boxes) {
  MessageBoxes* previous = current;
  current = boxes;
  return previous;
}

}  // namespace orv::foundation

namespace orv::foundation {

void ShowErrorBox(const QString& text) { messageBoxes().show(QStringLiteral("错误"), text, BoxIcon::Error); }

void ShowInfoBox(const QString& text) { messageBoxes().show(QStringLiteral("提示"), text, BoxIcon::Information); }

}  // namespace orv::foundation
