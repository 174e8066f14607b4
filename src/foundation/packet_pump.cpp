#include "foundation/packet_pump.h"

#include <QCoreApplication>
#include <QEvent>

namespace orv::foundation {
namespace {
const QEvent::Type kTurnEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
}

PacketPump::PacketPump(HandleOne handleOne, QObject* parent) : QObject(parent), handleOne_(std::move(handleOne)) {}

void PacketPump::wake() {
  if (!posted_.exchange(true)) QCoreApplication::postEvent(this, new QEvent(kTurnEvent));
}

bool PacketPump::event(QEvent* e) {
  if (e->type() != kTurnEvent) return QObject::event(e);
  posted_.store(false);
  turn();
  return true;
}

void PacketPump::turn() {
  if (busy_) {
    // A handler is still running (it opened a modal box): hold the records
    // until it returns, without losing this wake-up.
    wokenWhileBusy_ = true;
    return;
  }
  busy_ = true;
  bool handled = false;
  try {
    handled = handleOne_ && handleOne_();
  } catch (...) {
    handled = true;  // the record is gone; look for the next one
  }
  busy_ = false;
  // One record per turn: come back for the next one on a later turn.
  if (handled || wokenWhileBusy_) {
    wokenWhileBusy_ = false;
    wake();
  }
}

}  // namespace orv::foundation
