#pragma once
// TbChatSenderForm ("我的视频"): the hidden local video window. It holds the
// camera list (C_VideoDrvList) and an AV sender of its own for the camera's
// settings dialog; the chosen camera's name is kept in the configuration.
#include <QComboBox>
#include <QPushButton>
#include <QWidget>
#include <memory>

#include "av/av_engine.h"

namespace orv::room {

class TbChatSenderForm final : public QWidget {
 public:
  // `videoDriveName`: the saved camera name, read now and written back on destruction.
  TbChatSenderForm(std::shared_ptr<av::AvEngine> engine, QString& videoDriveName, QWidget* parent);
  ~TbChatSenderForm() override;

  QComboBox& CameraList() { return *C_VideoDrvList; }
  av::RoomAvSender* Sender() const { return sender_.get(); }

 private:
  QString& videoDriveName_;
  QString cameraName_;
  std::shared_ptr<av::RoomAvSender> sender_;
  QComboBox* C_VideoDrvList = nullptr;
  QPushButton* B_VideoSet = nullptr;
};

}  // namespace orv::room
