/*
 * Builds the game's four named sound channels through a backend and switches them on and off by
 * name. The Qt backend wraps each wave file in a sound effect that either loops or plays once. A
 * sound whose file is missing gets no channel, and switching it then does nothing.
 */
#include "rotora/wheel_sounds.h"

#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

#include "foundation/deploy_path.h"

namespace orv::rotora {
namespace {

class EffectChannel final : public WaveChannel {
 public:
  EffectChannel(const QString& file, bool loop) {
    effect_.setSource(QUrl::fromLocalFile(file));
    // A looping channel repeats until Stop; a one-shot channel plays once for each Play.
    effect_.setLoopCount(loop ? QSoundEffect::Infinite : 1);
  }
  void Play() override { effect_.play(); }
  void Stop() override { effect_.stop(); }

 private:
  QSoundEffect effect_;
};

class QtWaveBackend final : public WaveBackend {
 public:
  std::unique_ptr<WaveChannel> Open(const QString&, const QString& file, bool loop) override {
    if (!QFileInfo::exists(file)) return nullptr;
    return std::make_unique<EffectChannel>(file, loop);
  }
};

}  // namespace

std::unique_ptr<WaveBackend> CreateQtWaveBackend() { return std::make_unique<QtWaveBackend>(); }

TWheel_Wave::TWheel_Wave(const QString& soundFolder, std::unique_ptr<WaveBackend> backend)
    : backend_(std::move(backend)) {
  struct Sound {
    const char* name;
    const char* file;
    bool loop;
  };
  // Both end sounds come from the same file.
  const Sound sounds[] = {{"back", "back.wav", true},
                          {"Wheel", "Wheel.wav", true},
                          {"Over1", "over_1.wav", false},
                          {"Over2", "over_1.wav", false}};
  for (const Sound& s : sounds) {
    const QString file = foundation::findPathIgnoringCase(soundFolder + QLatin1String(s.file));
    if (auto channel = backend_->Open(QLatin1String(s.name), file, s.loop))
      channels_[QLatin1String(s.name)] = std::move(channel);
  }
}

TWheel_Wave::~TWheel_Wave() {
  // Stops every open channel so that looping sounds do not outlive the object that owns them.
  for (auto& [name, channel] : channels_) channel->Stop();
}

void TWheel_Wave::Switch(const char* name, bool on) {
  const auto it = channels_.find(QLatin1String(name));
  // Names that are unknown or were never loaded are ignored, so a machine without the wave files
  // plays nothing and does not fail.
  if (it == channels_.end()) return;
  if (on)
    it->second->Play();
  else
    it->second->Stop();
}

void TWheel_Wave::SetBack(bool on) { Switch("back", on); }
void TWheel_Wave::SetWheel(bool on) { Switch("Wheel", on); }
void TWheel_Wave::PlayOver(bool first) { Switch(first ? "Over1" : "Over2", true); }

}  // namespace orv::rotora
