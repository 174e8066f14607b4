#pragma once
// pnl_AvSet: the device settings of an IM video call, opened by "音视频设置"
// and closed by B_CloseSetPanel "关闭". The sound input channels with their
// ticks (cbAudioIn, "选择录音通道"), the input and output volume bars
// (tbWaveIn, tbWaveOut) and the cameras (cbVideoDrv). What they change is
// decided by ImAvSettings; a new camera goes to the sender through the
// callback.
#include <QComboBox>
#include <QFrame>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <functional>

#include "im/av/im_av_settings.h"

namespace orv::im {

class TAvSettingsPanel final : public QFrame {
  Q_OBJECT

 public:
  TAvSettingsPanel(ImAvSettings& settings, QWidget* parent);

  // Reads the channels and their volumes (once per window: the list object
  // stays) and the cameras again.
  void Refresh();
  // Called with the name of a newly chosen camera.
  void SetCameraChanged(std::function<void(const QString&)> changed) { cameraChanged_ = std::move(changed); }

 private:
  void ShowChannels(const std::vector<ImAvSettings::InputChannel>& channels);
  void ShowCameras();

  ImAvSettings& settings_;
  std::function<void(const QString&)> cameraChanged_;
  bool filling_ = false;

  QListWidget* cbAudioIn = nullptr;
  QSlider* tbWaveIn = nullptr;
  QSlider* tbWaveOut = nullptr;
  QComboBox* cbVideoDrv = nullptr;
  QPushButton* B_CloseSetPanel = nullptr;
};

}  // namespace orv::im
