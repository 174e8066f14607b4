/*
 * A broadcast video frame with its own close button; the window starts hidden and is shown by its
 * controls.
 */
#include "room/ui/broadcast_mic_window.h"

namespace orv::room {

TfrmgMicRcvForm::TfrmgMicRcvForm(std::shared_ptr<av::AvEngine> engine, const QPixmap& idle, QWidget* parent)
    : TVideoWindowFrame(VideoWindowKind::Broadcast, std::move(engine), idle, {{202, 207}, {200, 165}}, parent) {
  setObjectName(QStringLiteral("frmgMicRcvForm"));
  setWindowTitle(QStringLiteral("全站直播"));
  bttnClose = new QPushButton(QStringLiteral("×"), this);
  bttnClose->setObjectName(QStringLiteral("bttnClose"));
  bttnClose->setToolTip(QStringLiteral("关闭"));
  bttnClose->setGeometry(182, 2, 18, 17);
  // Closing stops the receiver when there is one, hides the window, then runs the close callback.
  connect(bttnClose, &QPushButton::clicked, this, [this] {
    if (Receiver()) Receiver()->Stop();
    hide();
    if (onClose_) onClose_();
  });
  hide();
}

}  // namespace orv::room
