#pragma once
// A network manager's packet client together with its receiving half: sends
// records to the servers, remembering every address it sends to as one whose
// records may come in.
#include <cstdint>
#include <memory>

#include "protocol/receive_forwarder.h"
#include "transport/packet_client.h"
#include "wire/bytes.h"

namespace orv::protocol {

class PacketLink {
 public:
  // Registers the forwarder as the client's handler and activates the
  // client. An empty client: a new UDP packet client.
  explicit PacketLink(std::shared_ptr<transport::IPacketClient> client);
  // Unregisters the handler and deactivates the client, which still sends
  // what it was handed (final logouts and leaves do leave).
  ~PacketLink();
  PacketLink(const PacketLink&) = delete;
  PacketLink& operator=(const PacketLink&) = delete;

  // Hands the record to the packet client for address:port (address in
  // network order). Nothing is sent to address 0 (an unresolved host) or
  // port 0. False when nothing will leave.
  bool Send(std::uint32_t address, std::uint16_t port, std::int32_t resendCount, const wire::Bytes& record);

  void SetActive(int flag);
  const transport::IPacketClient& Client() const { return *client_; }
  ReceiveForwarder& Inbound() { return inbound_; }
  const ReceiveForwarder& Inbound() const { return inbound_; }

 private:
  ReceiveForwarder inbound_;  // outlives every call of the client's handler
  std::shared_ptr<transport::IPacketClient> client_;
};

}  // namespace orv::protocol
