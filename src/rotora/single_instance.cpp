#include "rotora/single_instance.h"

#include <QDir>
#include <QStandardPaths>

namespace orv::rotora {

SingleInstance::SingleInstance(const QString& name, const QString& folder) {
  QString dir = folder;
  if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) dir = QDir::tempPath();
  lock_ = std::make_unique<QLockFile>(QDir(dir).filePath(name + QStringLiteral(".lock")));
  lock_->setStaleLockTime(0);  // a lock is stale only when its process is gone
  acquired_ = lock_->tryLock(0);
}

}  // namespace orv::rotora
