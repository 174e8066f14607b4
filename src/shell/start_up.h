#pragma once
// The start of the program: the updater rule and Qt's own translations.
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTranslator>

namespace orv::shell {

// The updater beside the executable ("update"; no ".exe" here). Started,
// detached and not waited for, only when the program got no command-line
// parameters and the file exists. Returns whether it was started.
bool StartUpdater(const QStringList& parameters, const QString& appDir);

// Loads Qt's own translations (the texts of its dialogs and message-box
// buttons) for the Chinese interface; the installed translator (owned by
// `app`), or null when none are installed.
QTranslator* InstallQtTranslations(QCoreApplication& app);

}  // namespace orv::shell
