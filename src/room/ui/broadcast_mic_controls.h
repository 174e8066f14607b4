#pragma once
// The room window's broadcast parts: the broadcast window following the
// broadcast state (BroadcastSink), its place beside the user lists, and the
// button `btngMovie` ("全站直播") that shows or hides it.
#include <QObject>
#include <QPushButton>

#include "room/room_broadcast.h"
#include "room/ui/broadcast_mic_window.h"

namespace orv::room {

class RoomController;

class BroadcastMicControls final : public QObject, public BroadcastSink {
 public:
  // The window, `rightPanel` (the user lists) and `owner` outlive the controls.
  BroadcastMicControls(RoomController& room, TfrmgMicRcvForm& window, QWidget& rightPanel, QWidget& owner);

  QPushButton& MovieButton() { return *btngMovie; }
  // Left of the user lists, 90 pixels from the top of the room window.
  void Place();

  bool eventFilter(QObject* watched, QEvent* event) override;

  // BroadcastSink
  void ShowBroadcast(std::int32_t userId, const QString& caption, std::uint32_t ip, std::uint16_t port) override;

 private:
  void Toggle();

  RoomController& room_;
  TfrmgMicRcvForm& window_;
  QWidget& rightPanel_;
  QWidget& owner_;
  QPushButton* btngMovie = nullptr;
  std::uint32_t ip_ = 0;
  std::uint16_t port_ = 0;
  bool wanted_ = true;  // the user has not closed the window
};

}  // namespace orv::room
