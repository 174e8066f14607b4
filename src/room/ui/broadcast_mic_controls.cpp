/*
 * Ties the broadcast window to the room. The room's broadcast state reaches it through
 * ShowBroadcast, the btngMovie button toggles it, and the owner's resize events keep it placed.
 * wanted_ remembers whether the user closed the window, so a new broadcast reopens it only if he
 * did not.
 */
#include "room/ui/broadcast_mic_controls.h"

#include <QEvent>

#include "foundation/session_state.h"
#include "foundation/widget_helpers.h"
#include "room/room_controller.h"
#include "room/ui/room_mic_controls.h"

namespace orv::room {

namespace {
constexpr int kWindowTop = 90;
constexpr int kWindowGap = 8;
}  // namespace

BroadcastMicControls::BroadcastMicControls(RoomController& room, TfrmgMicRcvForm& window, QWidget& rightPanel,
                                           QWidget& owner)
    : QObject(&owner), room_(room), window_(window), rightPanel_(rightPanel), owner_(owner) {
  btngMovie = foundation::NamedButton(&owner, "btngMovie", QStringLiteral("全站直播"));
  connect(btngMovie, &QPushButton::clicked, this, [this] { Toggle(); });
  window_.AttachSession(&room_.Session());
  window_.SetUserActions(UserActions(room_.Mics()));
  window_.CreateReceiver();
  window_.SetOnClose([this] {
    wanted_ = false;
    // A broadcaster who closes his own picture gives the broadcast up, so
    // that nobody waits for pictures that no longer come.
    room_.Broadcast().ReleaseOwnBroadcast();
  });
  room_.Broadcast().SetSink(this);
  // The window keeps its place beside the lists when the room window resizes.
  owner_.installEventFilter(this);
}

bool BroadcastMicControls::eventFilter(QObject* watched, QEvent* event) {
  // Returns the base result, so the resize still reaches the owner.
  if (watched == &owner_ && event->type() == QEvent::Resize && window_.isVisible()) Place();
  return QObject::eventFilter(watched, event);
}

void BroadcastMicControls::Place() {
  // Example: an owner 1000 wide, lists 250 wide and a window 200 wide give x = 1000 - 250 - 200 -
  // 8 = 542.
  window_.move(owner_.width() - rightPanel_.width() - window_.width() - kWindowGap, kWindowTop);
  window_.raise();
}

void BroadcastMicControls::Toggle() {
  wanted_ = !window_.isVisible();
  window_.setVisible(wanted_);
  if (wanted_) Place();
  // Receiving resumes at the last address that ShowBroadcast gave.
  if (wanted_ && window_.UserId() != 0)
    window_.StartReceive(ip_, port_);
  else
    window_.StopReceive();
}

void BroadcastMicControls::ShowBroadcast(std::int32_t userId, const QString& caption, std::uint32_t ip,
                                         std::uint16_t port) {
  window_.SetCaption(caption);
  window_.SetMicUser(userId);
  // User 0 means no broadcast: reception stops and the window repaints, but it stays shown or
  // hidden as it was.
  if (userId == 0) {
    window_.StopReceive();
    window_.update();
    return;
  }
  ip_ = ip;
  port_ = port;
  window_.StartReceive(ip, port);
  if (wanted_ && !window_.isVisible()) {
    Place();
    window_.show();
  }
}

}  // namespace orv::room
