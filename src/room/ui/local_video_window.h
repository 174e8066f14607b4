#pragma once
// TbChatSenderForm ("我的视频"): the hidden local video window. It holds the
// camera list (C_VideoDrvList) and an AV sender of its own for the camera's
// settings dialog; the chosen camera's name is kept in the configuration.
#include <QComboBox>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <memory>

#include "av/av_engine.h"

namespace orv::room {

class TbChatSenderForm final : public QWidget {
 public:
  // `videoDriveName`: the saved camera name, read now and written back on destruction.
  TbChatSenderForm(std::shared_ptr<av::AvEngine> engine, QString& videoDriveName, QWidget* parent);
  ~TbChatSenderForm() override;

  QComboBox& CameraList() { return *C_VideoDrvList; }
  // Registers with the session's sender for the own camera's pictures and
  // hands each one, on this window's thread, to `relay` (the windows that
  // show the user himself). The registration ends with the window.
  void RelayLocalPictures(std::shared_ptr<av::RoomAvSender> sessionSender, std::function<void(const av::Frame&)> relay);
  av::RoomAvSender* Sender() const { return sender_.get(); }

 private:
  QString& videoDriveName_;
  QString cameraName_;
  std::shared_ptr<av::RoomAvSender> sender_;
  std::shared_ptr<av::RoomAvSender> sessionSender_;
  std::function<void(const av::Frame&)> relay_;
  QComboBox* C_VideoDrvList = nullptr;
  QPushButton* B_VideoSet = nullptr;
};

}  // namespace orv::room
