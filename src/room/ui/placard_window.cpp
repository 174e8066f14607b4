/*
 * Creates the room placard dialog on the broadcast base, with a fixed hint and no member-emotion
 * button.
 */
#include "room/ui/placard_window.h"

namespace orv::room {

TfrmPlaCardForm::TfrmPlaCardForm(BroadcastDialogSetup setup, QWidget* parent)
    : BroadcastDialog(std::move(setup), QStringLiteral("房间公告"), QStringLiteral("本房间所有用户均可收到"), false,
                      parent) {
  setObjectName(QStringLiteral("frmPlaCardForm"));
}

}  // namespace orv::room
