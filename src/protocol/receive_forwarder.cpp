/*
 * Checks each received record, then hands it to the current receiver. Forward drops null or short
 * records and unknown sources before it takes the lock. It then runs the receiver with mutex_
 * held, so SetReceiver and HasReceiver wait for any call already running.
 */
#include "protocol/receive_forwarder.h"

#include <utility>

namespace orv::protocol {

void ReceiveForwarder::SetReceiver(ReceiveFunction receiver) {
  std::lock_guard lock(mutex_);
  receiver_ = std::move(receiver);
}

bool ReceiveForwarder::HasReceiver() const {
  std::lock_guard lock(mutex_);
  return static_cast<bool>(receiver_);
}

bool ReceiveForwarder::Forward(std::uint32_t address, std::uint16_t port, const std::uint8_t* data,
                               std::int32_t length) {
  if (data == nullptr || length < kShortestRecord) return false;
  // The source check needs no mutex_ here because the filter locks itself.
  if (!sources_.Allows(address)) return false;
  std::lock_guard lock(mutex_);
  if (!receiver_) return false;
  try {
    return receiver_(address, port, data, length);
  } catch (...) {
    return false;  // a receiver's failure must not end the packet client's thread
  }
}

}  // namespace orv::protocol
