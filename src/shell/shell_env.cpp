#include "shell/shell_env.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QTime>

#include "foundation/utilities.h"

namespace orv::shell {

ShellEnv& shellEnv() {
  static ShellEnv env;
  return env;
}

QString AppDir() {
  QString dir = shellEnv().appDir.isEmpty() ? foundation::sFunction().ModuleDir() : shellEnv().appDir;
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  return dir;
}

int CurrentSecond() {
  if (shellEnv().currentSecond) return shellEnv().currentSecond();
  return QTime::currentTime().second();
}

bool StartProgram(const QString& program, const QStringList& arguments, const QString& workDir) {
  if (shellEnv().startProgram) return shellEnv().startProgram(program, arguments, workDir);
  return QProcess::startDetached(program, arguments, workDir);
}

bool OpenUrl(const QUrl& url) {
  if (!url.isValid() || url.isEmpty()) return false;
  if (shellEnv().openUrl) {
    shellEnv().openUrl(url);
    return true;
  }
  // Only web addresses leave the program; anything else a page could name
  // ("file:", "userid:", custom schemes) is not handed to the desktop.
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
  if (shellEnv().desktopOpener) return shellEnv().desktopOpener(url);
  return QDesktopServices::openUrl(url);
}

void QuitApplication() {
  if (shellEnv().quitApplication) {
    shellEnv().quitApplication();
    return;
  }
  // exit, not quit: quit asks every window to close first, and the hall
  // refuses a close that does not leave (it hides instead).
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

}  // namespace orv::shell
