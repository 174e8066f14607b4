#include "room/ui/broadcast_mic_window.h"

namespace orv::room {

TfrmgMicRcvForm::TfrmgMicRcvForm(std::shared_ptr<av::AvEngine> engine, const QPixmap& idle, QWidget* parent)
    : TVideoWindowFrame(VideoWindowKind::Broadcast, std::move(engine), idle, {{202, 207}, {200, 165}}, parent) {
  setObjectName(QStringLiteral("frmgMicRcvForm"));
  setWindowTitle(QStringLiteral("全站直播"));
  hide();
}

}  // namespace orv::room
