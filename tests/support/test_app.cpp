#include "support/test_app.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <cstdio>
#include <cstdlib>

namespace orv::testing {
namespace {

// The application object lives to the end of the program, and the web
// engine's threads with it: an ordinary exit destroys the libraries' static
// objects while those threads still run, which now and then corrupts the
// heap after every test has passed. A test program with a display therefore
// ends as soon as its results are known and printed, with their status.
class EndWithTheResults final : public ::testing::EmptyTestEventListener {
  void OnTestProgramEnd(const ::testing::UnitTest& unit) override {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(unit.Passed() ? 0 : 1);
  }
};

}  // namespace

QApplication& EnsureApp() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if (!flags.contains("--disable-gpu")) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --disable-gpu").trimmed());
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  static int argc = 1;
  static char name[] = "orv_tests";
  static char* argv[] = {name, nullptr};
  ::testing::UnitTest::GetInstance()->listeners().Append(new EndWithTheResults);
  return *new QApplication(argc, argv);
}

bool RunUntil(const std::function<bool()>& done, int limitMs) {
  const QDeadlineTimer deadline(limitMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents();
  }
  return true;
}

}  // namespace orv::testing
