#include "wheel/game_client_base.h"

#include <utility>

namespace orv::wheel {

TGameClientBase::TGameClientBase(std::shared_ptr<transport::IPacketClient> client) : client_(std::move(client)) {
  queue_.Init(kQueueCapacity);
  client_->SetReceiveHandler([this](std::uint32_t address, std::uint16_t port, const std::uint8_t* data,
                                    std::int32_t length) { return OnDatagram(address, port, data, length); });
  client_->SetActive(1);
}

TGameClientBase::~TGameClientBase() {
  // Deactivation waits for a running receive call, so none reaches the queue
  // once the handler is gone.
  client_->SetActive(0);
  client_->SetReceiveHandler(nullptr);
}

void TGameClientBase::SetServer(std::uint32_t address, std::uint16_t port) {
  serverAddress_ = address;
  serverPort_ = port;
}

bool TGameClientBase::OnDatagram(std::uint32_t address, std::uint16_t port, const std::uint8_t* data,
                                 std::int32_t length) {
  if (!sources_.Allows(address)) return false;
  return queue_.Push(1, address, data, length, port);
}

bool TGameClientBase::Send(const void* record, std::int32_t length) {
  // On Linux a datagram to address 0 reaches this host: before the login
  // names the server nothing goes out.
  if (serverAddress_ == 0 || serverPort_ == 0) return false;
  sources_.Allow(serverAddress_);
  return client_->Send(serverAddress_, serverPort_, kResendCount, record, length) == length;
}

}  // namespace orv::wheel
