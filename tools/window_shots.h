#pragma once
// What the screenshot tools share: running the event loop until something
// happened or a while has passed, and saving a window as the screen shows it.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <cstdio>
#include <functional>

namespace orv::shots {

// Runs the event loop until `done` (true) or `limitMs` have passed (false).
inline bool RunUntil(const std::function<bool()>& done, int limitMs = 20000) {
  const QDeadlineTimer deadline(limitMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Runs the event loop for `ms` (pictures arrive, web views paint).
inline void Settle(int ms) {
  RunUntil([] { return false; }, ms);
}

// The window as the screen shows it (its own drawing where the screen gives
// nothing), saved to `path`; says so on standard output.
inline bool Save(QWidget* w, const QString& path) {
  QPixmap shot;
  if (QScreen* screen = w->screen()) shot = screen->grabWindow(w->winId());
  if (shot.isNull()) shot = w->grab();
  const bool ok = shot.save(path);
  std::printf("%s %s (%dx%d)\n", ok ? "saved" : "FAILED", qPrintable(path), shot.width(), shot.height());
  return ok;
}

}  // namespace orv::shots
