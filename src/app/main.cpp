// OrvellaClient: the chat client. Starts the updater when run without
// parameters, creates the hidden main window (data module, hall, tray) and
// runs the event loop; the hall's login window appears first.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

#include "app/room_window_factory.h"
#include "shell/data_module.h"
#include "shell/hall_window.h"
#include "shell/login_window.h"
#include "shell/shell_env.h"
#include "shell/start_up.h"
#include "shell/tray_window.h"
#include "shell/web_view.h"

int main(int argc, char** argv) {
  QElapsedTimer started;
  started.start();
  orv::shell::PrepareWebEngine();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  orv::shell::Tdm::InstallFontSubstitutions();
  orv::shell::InstallQtTranslations(app);
  orv::shell::StartUpdater(app.arguments().mid(1), orv::shell::AppDir());
  orv::shell::TfrmMainForm mainForm;
  orv::shell::shellEnv().createRoomWindow = orv::app::RoomWindowFactory([&mainForm] { return mainForm.Hall(); });
  // ORVELLA_STARTUP_REPORT=1 prints the time from start to the login window
  // on the screen.
  QTimer report;
  if (std::getenv("ORVELLA_STARTUP_REPORT")) {
    QObject::connect(&report, &QTimer::timeout, [&] {
      const QWidget* login = mainForm.Hall() ? mainForm.Hall()->LoginForm() : nullptr;
      if (!login || !login->windowHandle() || !login->windowHandle()->isExposed()) return;
      report.stop();
      std::fprintf(stderr, "login window shown after %lld ms\n", static_cast<long long>(started.elapsed()));
    });
    report.start(2);
  }
  return app.exec();
}
