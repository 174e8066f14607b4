#pragma once
// The room window's sound and camera settings without widgets: sending sound
// on or off (`B_Mic`), the sound quality ("音质": chat or CD quality), the
// sound input devices with their volume and the output volume, the camera
// choice, the local preview ("预览本地视频") and "禁用视频"/"禁用声音". The
// settings live in the session and the engine; the camera's name is kept in
// the configuration by the local video window.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "av/av_engine.h"

namespace orv::foundation {
class TBChatCFG;
}

namespace orv::room {

class RoomAvSettings {
 public:
  // The input volume bar's range is 0 … 100; the output bar's as well.
  static constexpr int kOutputStep = 600;      // one output step, of 65535
  static constexpr int kOutputReadStep = 650;  // what one step reads as at start

  struct InputDevice {
    QString name;
    bool inUse = false;
  };

  // `session` outlives the settings.
  explicit RoomAvSettings(foundation::TBChatCFG& session);

  // `B_Mic`: sound is sent or not; returns whether it now is.
  bool ToggleSound();
  bool SoundSent() const;
  // "禁用视频" / "启用视频": returns whether the picture is now sent.
  bool ToggleVideo();
  // The menu captions for the present state.
  QString VideoMenuCaption() const;
  QString SoundMenuCaption() const;

  // "音质": CD quality (true) or chat quality; choosing the current one does nothing.
  void SetSongMode(bool song);
  bool SongMode() const;

  // "预览本地视频": the own camera is sent towards the broadcast port, which
  // forwards nothing without the broadcast grant, so that the local picture shows.
  void PreviewLocalVideo();
  // The camera of that name becomes the one sent.
  void SelectCamera(const QString& name);
  QStringList Cameras() const;

  // The sound input devices as the engine reports them (re-read every call).
  std::vector<InputDevice> InputDevices();
  // A tick changed: every device whose tick differs from the engine's flag
  // takes the tick; `AudioInputIndex` follows the last device in use.
  void SetInputDevices(const std::vector<bool>& ticks);
  // The input volume bar (0 … 100) of the device `AudioInputIndex`.
  int InputVolume();
  void SetInputVolume(int value);
  // The output volume bar (0 … 100).
  int OutputVolume();
  void SetOutputVolume(int value);

 private:
  av::AudioChannelList* Channels();

  foundation::TBChatCFG& session_;
  std::shared_ptr<av::AudioChannelList> channels_;
};

}  // namespace orv::room
