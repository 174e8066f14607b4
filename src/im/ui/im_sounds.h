#pragma once
// Plays the IM sounds ("Login.wav", "Msg.wav", "Videocall.wav") without
// waiting; silent without the file or without a sound output.
#include <QHash>
#include <QString>
#include <memory>

class QSoundEffect;

namespace orv::im {

class ImSounds {
 public:
  ImSounds();
  ~ImSounds();
  void Play(const QString& path);
  // The last file asked for (tests).
  const QString& LastPlayed() const { return last_; }

 private:
  QHash<QString, std::shared_ptr<QSoundEffect>> effects_;
  QString last_;
};

}  // namespace orv::im
