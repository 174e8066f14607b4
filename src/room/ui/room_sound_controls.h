#pragma once
// The room window's sound and camera controls, under the video column:
// `B_Mic` (send sound or not), `B_Speaker` (the public windows' sound),
// `cbAudioIn` ("选择录音通道"), the input and output volume bars `tbWaveIn` and
// `tbWaveOut`, `B_AudioSet` ("音质") with `pop_AudioSet`, and `B_LocalVideo`
// ("视频设置") with `VideoAudioSet` (the cameras "视频设备", "预览本地视频",
// "禁用视频", "禁用声音"). What they change is decided by RoomAvSettings.
#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QWidget>
#include <array>

#include "room/room_av_settings.h"
#include "room/ui/broadcast_mic_window.h"
#include "room/ui/local_video_window.h"
#include "room/ui/public_mic_window.h"

namespace orv::room {

class RoomSoundControls final : public QWidget {
 public:
  // The windows outlive the controls.
  RoomSoundControls(foundation::TBChatCFG& session, std::array<TbChatReceiverForm*, 3> mics, TfrmgMicRcvForm& broadcast,
                    TbChatSenderForm& localVideo, QWidget* parent);

  RoomAvSettings& Settings() { return settings_; }
  QMenu& SoundQualityMenu() { return *pop_AudioSet; }
  QMenu& VideoMenu() { return *VideoAudioSet; }

 private:
  void BuildSoundRow();
  void BuildMenus();
  // The ticks of `cbAudioIn` as the engine reports them.
  void ReadInputDevices();
  void ShowMicState();
  void ShowSpeakerState();

  RoomAvSettings settings_;
  std::array<TbChatReceiverForm*, 3> mics_;
  TfrmgMicRcvForm& broadcast_;
  TbChatSenderForm& localVideo_;
  bool readingDevices_ = false;

  QPushButton* B_Mic = nullptr;
  QPushButton* B_Speaker = nullptr;
  QListWidget* cbAudioIn = nullptr;
  QSlider* tbWaveIn = nullptr;
  QSlider* tbWaveOut = nullptr;
  QPushButton* B_AudioSet = nullptr;
  QMenu* pop_AudioSet = nullptr;
  QAction* A_AudioSet_Chat = nullptr;
  QAction* A_AudioSet_Song = nullptr;
  QPushButton* B_LocalVideo = nullptr;
  QMenu* VideoAudioSet = nullptr;
  QMenu* Nspsb = nullptr;
  QAction* N25 = nullptr;
  QAction* Njysp = nullptr;
  QAction* Njysy = nullptr;
};

}  // namespace orv::room
