#pragma once
// TfrmgMicRcvForm: the site-wide broadcast window ("全站直播"), a floating
// child of the room window. Created hidden and idle (caption "空闲"); the
// broadcast state decides when it shows and whom.
#include "room/ui/video_window_frame.h"

namespace orv::room {

class TfrmgMicRcvForm final : public TVideoWindowFrame {
 public:
  TfrmgMicRcvForm(std::shared_ptr<av::AvEngine> engine, const QPixmap& idle, QWidget* parent);
};

}  // namespace orv::room
