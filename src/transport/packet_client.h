#pragma once
// The packet client every network manager owns: records over UDP, each in one
// datagram, with optional acknowledgement and retransmission (see envelope.h).
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "transport/transport_types.h"

namespace orv::transport {

class IPacketClient {
 public:
  // Receives one record: the sender's IPv4 address (network order), its port,
  // and the record, valid only during the call. Runs on the packet client's
  // own thread, so it should only copy the record away (the receive queue's
  // Push). Returns whether the record was accepted: a refused record that
  // wanted an acknowledgement is not acknowledged, and its sender sends it again.
  using ReceiveHandler =
      std::function<bool(std::uint32_t address, std::uint16_t port, const std::uint8_t* data, std::int32_t length)>;

  virtual ~IPacketClient() = default;

  // 1 opens the socket and starts receiving; 0 first sends every record
  // already handed to Send at least once, waits for a running receive handler
  // to return, stops all retransmission and closes the socket. Neither this
  // nor the release of the last reference may happen inside the receive
  // handler (the handler's thread cannot wait for itself).
  virtual void SetActive(int flag) = 0;
  virtual bool IsActive() const = 0;
  // Replaces the handler; without one every record is refused.
  virtual void SetReceiveHandler(ReceiveHandler handler) = 0;
  // Sends `length` bytes from `data` (copied before returning) to
  // address:port. A resend count of 1 or less sends once without
  // acknowledgement; a larger one asks for acknowledgement and transmits up
  // to that many times. Never blocks. Returns `length`, or -1 when nothing
  // will be sent: inactive, address or port 0, or a record that is empty or
  // larger than a datagram can carry.
  virtual std::int32_t Send(std::uint32_t address, std::uint16_t port, std::int32_t resendCount, const void* data,
                            std::int32_t length) = 0;
  // When address:port last acknowledged a record sent to it with a resend
  // count above 1, if ever: the sign that a server is still there and taking
  // records. Clients that do not keep it say never.
  virtual std::optional<std::chrono::steady_clock::time_point> LastAcknowledged(std::uint32_t /*address*/,
                                                                                std::uint16_t /*port*/) const {
    return std::nullopt;
  }
  // Send, and tell `outcome` once whether the record was acknowledged (true)
  // or given up (false; also a record that could not be sent, then before
  // returning). It is told on the packet client's thread, or on the thread
  // that deactivates the client, so it should only hand the news on.
  // Clients that keep no acknowledgements send the record and never tell
  // (TellsDelivery says which).
  virtual std::int32_t SendTracked(std::uint32_t address, std::uint16_t port, std::int32_t resendCount,
                                   const void* data, std::int32_t length, DeliveryOutcome /*outcome*/) {
    return Send(address, port, resendCount, data, length);
  }
  virtual bool TellsDelivery() const { return false; }
};

// A new packet client bound to an ephemeral port on every interface.
std::shared_ptr<IPacketClient> CreatePackUdpClient();

}  // namespace orv::transport
