#pragma once
// A packet client that accepts every record and sends none: for benchmarks
// and demonstrations that drive a window's handlers without a server.
#include "transport/packet_client.h"

namespace orv::transport {

class DroppingPacketClient final : public IPacketClient {
 public:
  void SetActive(int flag) override { active_ = flag != 0; }
  bool IsActive() const override { return active_; }
  void SetReceiveHandler(ReceiveHandler) override {}
  std::int32_t Send(std::uint32_t, std::uint16_t, std::int32_t, const void*, std::int32_t length) override {
    return length;
  }

 private:
  bool active_ = false;
};

}  // namespace orv::transport
