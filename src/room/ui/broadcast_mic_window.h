#pragma once
// TfrmgMicRcvForm: the site-wide broadcast window ("全站直播"), a floating
// child of the room window. Created hidden and idle (caption "空闲"); the
// broadcast state decides whom it shows. Its close button "关闭" stops and
// hides it (BroadcastMicControls decides what else).
#include <QPushButton>
#include <functional>

#include "room/ui/video_window_frame.h"

namespace orv::room {

class TfrmgMicRcvForm final : public TVideoWindowFrame {
 public:
  TfrmgMicRcvForm(std::shared_ptr<av::AvEngine> engine, const QPixmap& idle, QWidget* parent);
  void SetOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }

 private:
  std::function<void()> onClose_;
  QPushButton* bttnClose = nullptr;
};

}  // namespace orv::room
