#pragma once
// The hook through which the hall creates the room window after a successful
// room entry answer: the room window gets the hall's configuration, session
// and right tables and the data module's pictures, and its room login goes
// out at once. A room that ends itself (login refused, kicked) is freed by
// the hall on the next event-loop turn.
#include <functional>

class QWidget;

namespace orv::shell {
class TfrmHallForm;
}

namespace orv::app {

// `hall` returns the hall window at the time of the call (it may not exist yet
// when the hook is installed).
std::function<QWidget*(QWidget* parent)> RoomWindowFactory(std::function<shell::TfrmHallForm*()> hall);

}  // namespace orv::app
