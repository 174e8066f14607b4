#pragma once
// The game's sounds: the looping background music "back", the looping wheel
// sound "Wheel" and the end sounds "Over1" and "Over2", played once. Sounds
// go through a backend so that a machine without audio still runs the game
// (its sounds are then silent) and tests can hear what was played.
#include <QString>
#include <map>
#include <memory>

namespace orv::rotora {

class WaveChannel {
 public:
  virtual ~WaveChannel() = default;
  virtual void Play() = 0;  // from the start; a looping channel keeps on
  virtual void Stop() = 0;
};

class WaveBackend {
 public:
  virtual ~WaveBackend() = default;
  // A channel for the wave file; a missing or unreadable file plays nothing.
  virtual std::unique_ptr<WaveChannel> Open(const QString& name, const QString& file, bool loop) = 0;
};

// Qt Multimedia sound effects.
std::unique_ptr<WaveBackend> CreateQtWaveBackend();

class TWheel_Wave {
 public:
  // Loads the four sounds from `soundFolder` ("back.wav", "Wheel.wav",
  // "over_1.wav" for both end sounds).
  TWheel_Wave(const QString& soundFolder, std::unique_ptr<WaveBackend> backend);
  ~TWheel_Wave();
  TWheel_Wave(const TWheel_Wave&) = delete;
  TWheel_Wave& operator=(const TWheel_Wave&) = delete;

  void SetBack(bool on);
  void SetWheel(bool on);
  // true plays "Over1", false "Over2".
  void PlayOver(bool first);

 private:
  void Switch(const char* name, bool on);

  std::unique_ptr<WaveBackend> backend_;
  std::map<QString, std::unique_ptr<WaveChannel>> channels_;
};

}  // namespace orv::rotora
