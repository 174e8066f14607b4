/*
 * Caches one QSoundEffect per path, made on first play and reused afterwards.
 */
#include "im/ui/im_sounds.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace orv::im {

ImSounds::ImSounds() = default;
ImSounds::~ImSounds() = default;

void ImSounds::Play(const QString& path) {
  last_ = path;
  // last_ is recorded even when nothing plays.
  if (path.isEmpty() || !QFileInfo::exists(path) || QMediaDevices::defaultAudioOutput().isNull()) return;
  auto& effect = effects_[path];
  if (!effect) {
    effect = std::make_shared<QSoundEffect>();
    effect->setSource(QUrl::fromLocalFile(path));
  }
  effect->play();
}

}  // namespace orv::im
