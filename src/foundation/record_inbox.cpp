#include "foundation/record_inbox.h"

namespace orv::foundation {

RecordInbox::RecordInbox(std::int32_t capacity, Handler handler, QObject* parent)
    : RecordInbox(ownQueue_, std::move(handler), parent) {
  ownQueue_.Init(capacity);
}

RecordInbox::RecordInbox(transport::ReceiveQueue& queue, Handler handler, QObject* parent)
    : QObject(parent),
      queue_(queue),
      pump_(new PacketPump([this] { return HandleOne(); }, this)),
      handler_(std::move(handler)) {
  queue_.SetWakeUp([pump = pump_] { pump->wake(); });
}

RecordInbox::~RecordInbox() { queue_.SetWakeUp({}); }

RecordInbox::Receiver RecordInbox::MakeReceiver() {
  return [this](std::uint32_t address, std::uint16_t port, const std::uint8_t* data, std::int32_t length) {
    return queue_.Push(0, address, data, length, port);
  };
}

bool RecordInbox::HandleOne() {
  transport::QueueEntry entry;
  if (!queue_.Peek(entry)) return false;
  // The entry lives only until Pop; the handler gets a copy that outlasts a
  // nested event loop of a modal box.
  current_.assign(entry.data, entry.data + entry.length);
  currentAddress_ = entry.address;
  currentPort_ = entry.port;
  queue_.Pop();
  if (!stopped_ && handler_) handler_(wire::view(current_));
  return true;
}

}  // namespace orv::foundation
