#pragma once
// TbChatReceiverForm: the video window of one public mic (three of them sit
// stacked in the room window's video column). Idle (caption "空闲", the idle
// picture) until the mic list names a user.
#include "room/ui/video_window_frame.h"

namespace orv::room {

class TbChatReceiverForm final : public TVideoWindowFrame {
 public:
  // `number`: the mic, 1 … 3.
  TbChatReceiverForm(int number, std::shared_ptr<av::AvEngine> engine, const QPixmap& idle, QWidget* parent);
  int Number() const { return number_; }

 private:
  int number_;
};

}  // namespace orv::room
