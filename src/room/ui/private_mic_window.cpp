/*
 * Sets up the floating window for one watched private mic: a tool window kept above its parent,
 * with a marker label and a close button at fixed pixel spots, whose click handler runs the
 * window's shutdown.
 */
#include "room/ui/private_mic_window.h"

#include <QLabel>

namespace orv::room {

TfrmPrivateRcvForm::TfrmPrivateRcvForm(std::int32_t ownerId, std::shared_ptr<av::AvEngine> engine, const QPixmap& idle,
                                       QWidget* parent)
    : TVideoWindowFrame(VideoWindowKind::PrivateMic, std::move(engine), idle, {{178, 186}, {176, 144}}, parent),
      ownerId_(ownerId) {
  setObjectName(QStringLiteral("frmPrivateRcvForm%1").arg(ownerId));
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
  setWindowTitle(QStringLiteral("私麦"));
  auto* mark = new QLabel(QStringLiteral("(私麦)"), this);
  mark->setObjectName(QStringLiteral("L_Private"));
  mark->setGeometry(112, 2, 40, 17);
  bttnClose = new QPushButton(QStringLiteral("×"), this);
  bttnClose->setObjectName(QStringLiteral("bttnClose"));
  bttnClose->setToolTip(QStringLiteral("关闭"));
  bttnClose->setGeometry(158, 2, 18, 17);
  connect(bttnClose, &QPushButton::clicked, this, [this] {
    // A second click does nothing, so StopReceive, hiding and the close callback run at most once
    // per window.
    if (closed_) return;
    closed_ = true;
    StopReceive();
    hide();
    if (onClose_) onClose_();
  });
}

}  // namespace orv::room
