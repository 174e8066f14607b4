#pragma once
// The application of the room's widget tests: offscreen, with the browser
// engine's sandbox off and software rendering (these machines run as root).
#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <functional>

namespace orv::room::testing {

inline QApplication& ensureUiApp() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  static int argc = 1;
  static char name[] = "orv_room_ui_tests";
  static char* argv[] = {name, nullptr};
  return *new QApplication(argc, argv);
}

// Turns the event loop until `done` holds; false after `limitMs` (a safety
// net against a hang, not a timing assertion).
inline bool runUntil(const std::function<bool()>& done, int limitMs = 30000) {
  const QDeadlineTimer deadline(limitMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}

}  // namespace orv::room::testing
