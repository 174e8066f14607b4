#pragma once
// The start of the program: the updater rule, how the windows reach the
// display, and Qt's own translations.
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTranslator>

namespace orv::shell {

// The updater beside the executable ("update"; no ".exe" here). Started,
// detached and not waited for, only when the program got no command-line
// parameters and the file exists. Returns whether it was started.
bool StartUpdater(const QStringList& parameters, const QString& appDir);

// How the windows reach an X display; call before the application object.
// The window contents go to the X server in the request itself rather than
// through shared memory: with shared memory, every repaint first waits for
// the server to answer that it has read the previous one, and the scrolling
// room message and animated emotions repaint small areas several times a
// second. An environment that names QT_XCB_NO_MITSHM itself decides.
void PrepareWindowDrawing();

// Loads Qt's own translations (the texts of its dialogs and message-box
// buttons) for the Chinese interface; the installed translator (owned by
// `app`), or null when none are installed.
QTranslator* InstallQtTranslations(QCoreApplication& app);

}  // namespace orv::shell
