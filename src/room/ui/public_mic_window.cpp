/*
 * Builds one public mic's video frame and names both the object and the caption after the mic
 * number, so mic 2 becomes bChatReceiverForm2 with caption "2号麦".
 */
#include "room/ui/public_mic_window.h"

namespace orv::room {

TbChatReceiverForm::TbChatReceiverForm(int number, std::shared_ptr<av::AvEngine> engine, const QPixmap& idle,
                                       QWidget* parent)
    : TVideoWindowFrame(VideoWindowKind::PublicMic, std::move(engine), idle, {{178, 186}, {176, 144}}, parent),
      number_(number) {
  setObjectName(QStringLiteral("bChatReceiverForm%1").arg(number));
  setWindowTitle(QStringLiteral("%1号麦").arg(number));
}

}  // namespace orv::room
