#pragma once
// TfrmPrivateRcvForm: the floating video window of one watched private mic
// (one per owner). It stays on top of the room window; its close button
// "关闭" tells the room window, which sends the close notice and frees it.
#include <QPushButton>
#include <functional>

#include "room/ui/video_window_frame.h"

namespace orv::room {

class TfrmPrivateRcvForm final : public TVideoWindowFrame {
 public:
  TfrmPrivateRcvForm(std::int32_t ownerId, std::shared_ptr<av::AvEngine> engine, const QPixmap& idle, QWidget* parent);

  std::int32_t OwnerId() const { return ownerId_; }
  // Called once by the close button, before the window hides.
  void SetOnClose(std::function<void()> onClose) { onClose_ = std::move(onClose); }
  bool Closed() const { return closed_; }

 private:
  std::int32_t ownerId_;
  bool closed_ = false;
  std::function<void()> onClose_;
  QPushButton* bttnClose = nullptr;
};

}  // namespace orv::room
