#include "rotora/single_instance.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace orv::rotora {

SingleInstance::SingleInstance(const QString& name, const QString& folder) {
  QString dir = folder;
  QString file = name + QStringLiteral(".lock");
  if (dir.isEmpty()) {
    // The runtime folder is the user's own; the shared temporary folder
    // gets the user's id in the name so that users do not block each other.
    dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) {
      dir = QDir::tempPath();
      file = QStringLiteral("%1-%2.lock").arg(name).arg(::getuid());
    }
  }
  lock_ = std::make_unique<QLockFile>(QDir(dir).filePath(file));
  lock_->setStaleLockTime(0);  // a lock is stale only when its process is gone
  acquired_ = lock_->tryLock(0);
}

}  // namespace orv::rotora
