#pragma once
// The receiving half every network manager shares: the packet client's
// handler checks where a record came from and hands it to the window that
// currently listens.
#include <cstdint>
#include <functional>
#include <mutex>

#include "protocol/source_filter.h"
#include "transport/packet_client.h"

namespace orv::protocol {

// The listening window's receive handler: the sender's address (network
// order), its port and the record, valid only during the call. Returns
// whether it took the record (typically a receive queue's Push).
using ReceiveFunction =
    std::function<bool(std::uint32_t address, std::uint16_t port, const std::uint8_t* data, std::int32_t length)>;

class ReceiveForwarder {
 public:
  // Every hall and room record starts with Cmd, ServerId and RoomId.
  static constexpr std::int32_t kShortestRecord = 12;

  ReceiveForwarder() = default;
  ReceiveForwarder(const ReceiveForwarder&) = delete;
  ReceiveForwarder& operator=(const ReceiveForwarder&) = delete;

  SourceFilter& Sources() { return sources_; }
  const SourceFilter& Sources() const { return sources_; }

  // Replaces the receiver; empty: records are dropped. A call of the old
  // receiver that is running finishes first, so once this returns the old
  // receiver's owner may go away. Must not be called from a receiver.
  void SetReceiver(ReceiveFunction receiver);
  bool HasReceiver() const;

  // The packet client's handler (runs on its thread). Refuses records from
  // a source the manager does not talk to, records too short to carry the
  // packet header, and everything while no receiver is set.
  bool Forward(std::uint32_t address, std::uint16_t port, const std::uint8_t* data, std::int32_t length);

  transport::IPacketClient::ReceiveHandler Handler() {
    return [this](std::uint32_t address, std::uint16_t port, const std::uint8_t* data, std::int32_t length) {
      return Forward(address, port, data, length);
    };
  }

 private:
  SourceFilter sources_;
  mutable std::mutex mutex_;  // held while the receiver runs
  ReceiveFunction receiver_;
};

}  // namespace orv::protocol
