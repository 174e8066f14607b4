#pragma once
// The start of the program: the updater rule.
#include <QString>
#include <QStringList>

namespace orv::shell {

// The updater beside the executable ("update"; no ".exe" here). Started,
// detached and not waited for, only when the program got no command-line
// parameters and the file exists. Returns whether it was started.
bool StartUpdater(const QStringList& parameters, const QString& appDir);

}  // namespace orv::shell
