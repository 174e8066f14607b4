#pragma once
// While it lives, whispers to a room window in the background are shown as
// desktop notifications through the main window's tray icon.
class QSystemTrayIcon;

namespace orv::app {

class TrayNotifications {
 public:
  explicit TrayNotifications(QSystemTrayIcon* tray);
  ~TrayNotifications();
  TrayNotifications(const TrayNotifications&) = delete;
  TrayNotifications& operator=(const TrayNotifications&) = delete;
};

}  // namespace orv::app
