/*
 * When a later start asks for the running client, a logged-in hall restores the main window;
 * otherwise the login window is unminimized, raised and activated.
 */
#include "app/bring_to_front.h"

#include <QWidget>

#include "shell/hall_window.h"
#include "shell/login_window.h"
#include "shell/tray_window.h"

namespace orv::app {

void BringClientToFront(shell::TfrmMainForm& mainForm) {
  shell::TfrmHallForm* hall = mainForm.Hall();
  if (!hall) return;
  if (hall->LoggedIn()) {
    mainForm.Restore();
    return;
  }
  QWidget* login = hall->LoginForm();
  if (!login) return;
  login->show();
  if (login->isMinimized()) login->showNormal();
  login->raise();
  login->activateWindow();
}

}  // namespace orv::app
