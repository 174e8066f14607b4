/*
 * Bridges the manager's receive callback to a queue drained by a pump: Receiver pushes raw data
 * into the queue, the queue's wake-up pokes the pump, and the pump calls HandleOne, which copies
 * and pops the front entry before handing it to the dispatcher.
 */
#include "shell/record_inbox.h"

namespace orv::shell {

RecordInbox::RecordInbox(std::int32_t capacity, Dispatch dispatch, QObject* parent)
    : QObject(parent), pump_(new foundation::PacketPump([this] { return HandleOne(); }, this)), dispatch_(std::move(dispatch)) {
  queue_.Init(capacity);
  // Captures the pump pointer, not this, so the wake-up does not go through the inbox.
  queue_.SetWakeUp([pump = pump_] { pump->wake(); });
}

// Clearing the wake-up keeps a late push from poking the pump once the inbox is going away.
RecordInbox::~RecordInbox() { queue_.SetWakeUp({}); }

protocol::ReceiveFunction RecordInbox::Receiver() {
  return [this](std::uint32_t address, std::uint16_t port, const std::uint8_t* data, std::int32_t length) {
    // Push's result is returned to the caller unchanged.
    return queue_.Push(0, address, data, length, port);
  };
}

bool RecordInbox::HandleOne() {
  transport::QueueEntry entry;
  if (!queue_.Peek(entry)) return false;
  // Copied before Pop, so the record stays valid after its queue slot is released. Entries are
  // still popped after Stop, which drains the queue without dispatching; false only when the queue
  // is empty.
  const wire::Bytes record(entry.data, entry.data + entry.length);
  const std::uint32_t address = entry.address;
  const std::uint16_t port = entry.port;
  queue_.Pop();
  if (!stopped_ && dispatch_) dispatch_(address, port, record);
  return true;
}

}  // namespace orv::shell
