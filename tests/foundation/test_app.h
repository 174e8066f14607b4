#pragma once
// The one application object of the foundation tests (timers, settings and
// boxes need one). Widgets run on the offscreen platform.
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <functional>

namespace orv::foundation::testing {

inline QCoreApplication& ensureApp() {
  if (QCoreApplication* existing = QCoreApplication::instance()) return *existing;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "orv_foundation_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: it must outlive every static of the tests and of Qt.
  return *new QApplication(argc, argv);
}

// Turns the event loop until `done` holds; false when it still does not after
// `limitMs` (a safety net against a hang, not a timing assertion).
inline bool runUntil(const std::function<bool()>& done, int limitMs = 10000) {
  const QDeadlineTimer deadline(limitMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}

}  // namespace orv::foundation::testing
