/*
 * Creates the site-wide live video window ("全站直播") on the TVideoWindowFrame base and leaves it
 * hidden until its owner shows it.
 */
#include "room/ui/frmg_mic_rcv_form.h"

namespace orv::room {

TfrmgMicRcvForm::TfrmgMicRcvForm(std::shared_ptr<av::AvEngine> engine, const QPixmap& idle, QWidget* parent)
    : TVideoWindowFrame(std::move(engine), idle, {{202, 207}, {200, 165}}, parent) {
  setObjectName(QStringLiteral("frmgMicRcvForm"));
  setWindowTitle(QStringLiteral("全站直播"));
  hide();
}

}  // namespace orv::room
