// OrvellaClient: the chat client. One per user session: a later start brings
// the running client to the front and ends. Starts the updater when run
// without parameters, builds the program (ClientApplication: the audio/video
// engine, the hidden main window with data module, hall and tray) and runs
// the event loop; the hall's login window appears first.
//
//   --version        prints the version
//   --test-devices   the test picture and tone stand in for camera and
//                    microphone (the per-user value TestDevices=true does too)
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/bring_to_front.h"
#include "app/client_application.h"
#include "app/control_socket.h"
#include "app/single_instance.h"
#include "foundation/client_log.h"
#include "foundation/configuration.h"
#include "foundation/login_again.h"
#include "foundation/message_boxes.h"
#include "shell/hall_window.h"
#include "shell/login_window.h"
#include "shell/shell_env.h"
#include "shell/start_up.h"
#include "shell/tray_window.h"
#include "shell/web_view.h"

int main(int argc, char** argv) {
  bool testDevices = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("OrvellaClient %s\n", ORV_VERSION);
      return 0;
    }
    if (std::strcmp(argv[i], "--test-devices") == 0) testDevices = true;
  }
  QElapsedTimer started;
  started.start();
  orv::shell::PrepareWindowDrawing();
  orv::shell::PrepareWebEngine();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  orv::app::SingleInstance instance(orv::app::ClientInstancePath());
  if (instance.HandOverToRunningClient()) return 0;
  // The log for bug reports: lives to the end of the process (standard error
  // is copied into it from a thread of its own).
  auto* log = new orv::foundation::ClientLog(orv::foundation::ClientStateFolder());
  orv::foundation::InstallClientLog(log);
  orv::foundation::CopyStandardErrorToLog(log);
  orv::foundation::LogEvent(QStringLiteral("start"), QStringLiteral("OrvellaClient " ORV_VERSION));
  static orv::foundation::LoggingMessageBoxes loggedBoxes(orv::foundation::messageBoxes());
  orv::foundation::setMessageBoxes(&loggedBoxes);
  orv::shell::StartUpdater(app.arguments().mid(1), orv::shell::AppDir());
  orv::app::ClientOptions options;
  options.testDevices = testDevices || orv::foundation::ReadTestDevicesSetting(orv::shell::shellEnv().places);
  orv::app::ClientApplication client(std::move(options));
  orv::shell::TfrmMainForm& mainForm = client.MainForm();
  QObject::connect(&instance, &orv::app::SingleInstance::raiseRequested, &mainForm,
                   [&mainForm] { orv::app::BringClientToFront(mainForm); });
  // The acceptance tests' control socket, only where ORV_TEST_CONTROL names one.
  const auto control = orv::app::ControlSocket::FromEnvironment(client);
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
  const int status = app.exec();
  if (orv::foundation::RestartRequested()) {
    // Logging in again: the successor must find no running client to hand
    // itself over to. The parameters are passed on so that the updater rule
    // stays as it was.
    instance.StopListening();
    QProcess::startDetached(QCoreApplication::applicationFilePath(), app.arguments().mid(1));
  }
  return status;
}
