#include "protocol/packet_link.h"

#include <utility>

namespace orv::protocol {

PacketLink::PacketLink(std::shared_ptr<transport::IPacketClient> client)
    : client_(client ? std::move(client) : transport::CreatePackUdpClient()) {
  client_->SetReceiveHandler(inbound_.Handler());
  client_->SetActive(1);
}

PacketLink::~PacketLink() {
  // No new calls of the handler, then wait for a running one to return.
  client_->SetReceiveHandler({});
  client_->SetActive(0);
}

bool PacketLink::Send(std::uint32_t address, std::uint16_t port, std::int32_t resendCount, const wire::Bytes& record) {
  if (address == 0 || port == 0 || record.empty()) return false;
  // Before sending: the answer may come back at once.
  inbound_.Sources().Allow(address);
  const auto length = static_cast<std::int32_t>(record.size());
  return client_->Send(address, port, resendCount, record.data(), length) == length;
}

void PacketLink::SetActive(int flag) { client_->SetActive(flag); }

}  // namespace orv::protocol
