#pragma once
// One game at a time: a lock file named after the game's mutex in the user's
// runtime folder (or, without one, the temporary folder). A lock left by a
// crashed game is taken over.
#include <QLockFile>
#include <QString>
#include <memory>

namespace orv::rotora {

class SingleInstance {
 public:
  // `folder` empty: the user's runtime folder (the temporary folder when there is none).
  explicit SingleInstance(const QString& name, const QString& folder = QString());
  // False when another running program holds the lock.
  bool Acquired() const { return acquired_; }

 private:
  std::unique_ptr<QLockFile> lock_;
  bool acquired_ = false;
};

}  // namespace orv::rotora
