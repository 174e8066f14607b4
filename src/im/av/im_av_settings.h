#pragma once
// The device settings of an IM video call without widgets: the sound input
// channels (read once per chat window; the list object stays with it), the
// input volume of the channel in use, the playback volume, and the camera
// the own panel sends. Engine failures leave the settings partly filled;
// nothing here throws.
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "av/av_engine.h"

namespace orv::im {

class ImAvSettings {
 public:
  // The volume bars run 0 … 100.
  static constexpr int kOutputStep = 600;      // one step of tbWaveOut, of 65535
  static constexpr int kOutputReadStep = 650;  // what one step reads as

  struct InputChannel {
    QString name;
    bool enabled = false;
  };

  explicit ImAvSettings(std::shared_ptr<av::AvEngine> engine);

  // The channels as the engine reports them now; the list object is asked
  // for on the first call only. Remembers the last enabled channel.
  std::vector<InputChannel> InputChannels();
  // tbWaveIn: the remembered channel's input volume, 0 … 100 (0 without one).
  int InputVolume();
  void SetInputVolume(int position);
  // tbWaveOut: the playback volume / 650, and position × 600 back.
  int OutputVolume();
  void SetOutputVolume(int position);
  // A click in cbAudioIn: every channel whose tick differs from the engine's
  // state takes the tick. Returns the engine's states afterwards.
  std::vector<InputChannel> ApplyTicks(const std::vector<bool>& ticks);
  int RememberedChannel() const { return channel_; }

  // cbVideoDrv: the camera names now. When none has been chosen yet and there
  // is one, the first becomes the chosen camera.
  QStringList Cameras();
  // The camera the own panel sends; empty while none is chosen.
  const QString& ChosenCamera() const { return camera_; }
  // Choosing a name: true when it is a camera of the list and another than
  // the chosen one (the sender is then switched to it).
  bool ChooseCamera(const QString& name);

 private:
  av::AudioChannelList* Channels();

  std::shared_ptr<av::AvEngine> engine_;
  std::shared_ptr<av::AudioChannelList> channels_;
  QStringList cameras_;
  QString camera_;
  int channel_ = -1;
};

}  // namespace orv::im
