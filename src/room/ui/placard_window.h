#pragma once
// TfrmPlaCardForm: the placard dialog (caption "房间公告"), the loudspeaker
// dialog's layout without the member emotions.
#include "room/ui/loudspeaker_window.h"

namespace orv::room {

class TfrmPlaCardForm final : public BroadcastDialog {
  Q_OBJECT
 public:
  explicit TfrmPlaCardForm(BroadcastDialogSetup setup, QWidget* parent = nullptr);
};

}  // namespace orv::room
