#include "shell/start_up.h"

#include <QFileInfo>

#include "shell/shell_env.h"

namespace orv::shell {

bool StartUpdater(const QStringList& parameters, const QString& appDir) {
  if (!parameters.isEmpty()) return false;
  const QFileInfo updater(appDir + QStringLiteral("update"));
  if (!updater.exists() || !updater.isFile() || !updater.isExecutable()) return false;
  return StartProgram(updater.absoluteFilePath(), {}, appDir);
}

}  // namespace orv::shell
