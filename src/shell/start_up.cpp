/*
 * Start-up helpers: launch the updater, install Qt's Chinese translations, and set the X11 drawing
 * variable. Each one stands alone.
 */
#include "shell/start_up.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "shell/shell_env.h"

namespace orv::shell {

bool StartUpdater(const QStringList& parameters, const QString& appDir) {
  // Any command-line parameter at all suppresses the updater.
  if (!parameters.isEmpty()) return false;
  const QFileInfo updater(appDir + QStringLiteral("update"));
  if (!updater.exists() || !updater.isFile() || !updater.isExecutable()) return false;
  // The updater runs in the program folder, with no arguments, through the environment's program
  // starter.
  return StartProgram(updater.absoluteFilePath(), {}, appDir);
}

QTranslator* InstallQtTranslations(QCoreApplication& app) {
  // The interface is Chinese whatever the desktop's language is.
  auto* translator = new QTranslator(&app);
  // The locale is fixed at Chinese (China), so "qt_zh_CN" is looked for in Qt's translation
  // folder.
  if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator)) {
    // Both a failed load and a failed install free the translator, so the caller only ever holds
    // an installed one.
    delete translator;
    return nullptr;
  }
  return translator;
}

void PrepareWindowDrawing() {
  // A value already in the environment, "0" included, is left as it is.
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
}

}  // namespace orv::shell
