#pragma once
// What the reliability logic needs from its surroundings: a way to put a
// datagram on the wire and a way to hand a record to the receiver. The Asio
// packet client implements it over a socket; tests implement it in memory.
#include "transport/transport_types.h"

namespace orv::transport {

class ChannelSink {
 public:
  virtual ~ChannelSink() = default;
  // Sends one complete datagram (envelope included).
  virtual void Transmit(const Endpoint& to, ByteSpan datagram) = 0;
  // Offers a received record; true when it was accepted (queued). A refused
  // record is not acknowledged, so its sender transmits it again.
  virtual bool Deliver(const RecordOrigin& origin, ByteSpan record) = 0;
};

}  // namespace orv::transport
