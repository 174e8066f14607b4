#pragma once
// A real UDP packet client on 127.0.0.1 whose server probes, always sent to
// the fixed probe port, go to another port instead: a reference server on a
// free port (tests, tools that start one in the same process).
#include <memory>

#include "protocol/hall_net_mng.h"
#include "transport/pack_udp_client.h"

namespace orv::protocol {

class ProbePortMapping final : public transport::IPacketClient {
 public:
  explicit ProbePortMapping(std::uint16_t probePort) : probePort_(probePort) {}
  void SetActive(int flag) override { inner_->SetActive(flag); }
  bool IsActive() const override { return inner_->IsActive(); }
  void SetReceiveHandler(ReceiveHandler handler) override { inner_->SetReceiveHandler(std::move(handler)); }
  std::int32_t Send(std::uint32_t address, std::uint16_t port, std::int32_t resendCount, const void* data,
                    std::int32_t length) override {
    if (port == THallNetMng::kProbePort) port = probePort_;
    return inner_->Send(address, port, resendCount, data, length);
  }

 private:
  std::uint16_t probePort_;
  std::shared_ptr<transport::PackUdpClient> inner_ = std::make_shared<transport::PackUdpClient>([] {
    transport::PacketClientOptions o;
    o.bindAddress = "127.0.0.1";
    return o;
  }());
};

}  // namespace orv::protocol
