/*
 * Connects desktop notifications to the given tray icon by installing a message sender and a
 * presence check through foundation::SetTrayMessenger, then clears both with empty callables on
 * destruction.
 */
#include "app/tray_notifications.h"

#include <QPointer>
#include <QSystemTrayIcon>

#include "foundation/desktop_attention.h"

namespace orv::app {

TrayNotifications::TrayNotifications(QSystemTrayIcon* tray) {
  // A QPointer becomes null if the icon is destroyed first; both lambdas then send nothing and
  // report no visible tray.
  QPointer<QSystemTrayIcon> icon(tray);
  foundation::SetTrayMessenger(
      [icon](const QString& title, const QString& text) {
        if (icon) icon->showMessage(title, text, QSystemTrayIcon::Information, 10000);
      },
      [icon] {
        return foundation::TrayPresence{icon && QSystemTrayIcon::isSystemTrayAvailable() && icon->isVisible(),
                                        QSystemTrayIcon::supportsMessages()};
      });
}

TrayNotifications::~TrayNotifications() { foundation::SetTrayMessenger({}, {}); }

}  // namespace orv::app
