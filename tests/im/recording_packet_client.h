#pragma once
// A packet client for the network-manager tests: it records every Send with
// its destination and resend count and either passes it on to a real packet
// client (so that a peer on loopback sees the datagrams too) or stands alone,
// where the test switches it on and off and delivers datagrams from any
// address it likes.
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "transport/packet_client.h"

namespace orv::testing {

struct SentRecord {
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  std::int32_t resendCount = 0;
  std::vector<std::uint8_t> bytes;
};

class RecordingPacketClient final : public transport::IPacketClient {
 public:
  explicit RecordingPacketClient(std::shared_ptr<transport::IPacketClient> inner = nullptr)
      : inner_(std::move(inner)) {}

  void SetActive(int flag) override {
    if (inner_) {
      inner_->SetActive(flag);
      return;
    }
    std::lock_guard lock(mutex_);
    active_ = flag != 0;
  }
  bool IsActive() const override {
    if (inner_) return inner_->IsActive();
    std::lock_guard lock(mutex_);
    return active_;
  }
  void SetReceiveHandler(ReceiveHandler handler) override {
    {
      std::lock_guard lock(mutex_);
      handler_ = handler;
    }
    if (inner_) inner_->SetReceiveHandler(std::move(handler));
  }
  std::int32_t Send(std::uint32_t address, std::uint16_t port, std::int32_t resendCount, const void* data,
                    std::int32_t length) override {
    {
      std::lock_guard lock(mutex_);
      const auto* p = static_cast<const std::uint8_t*>(data);
      sent_.push_back(SentRecord{address, port, resendCount, std::vector<std::uint8_t>(p, p + length)});
    }
    if (inner_) return inner_->Send(address, port, resendCount, data, length);
    return IsActive() ? length : -1;
  }

  // Offers a datagram to the registered handler as if it came from address:port.
  bool Deliver(std::uint32_t address, std::uint16_t port, const std::vector<std::uint8_t>& bytes) {
    ReceiveHandler handler;
    {
      std::lock_guard lock(mutex_);
      handler = handler_;
    }
    return handler && handler(address, port, bytes.data(), static_cast<std::int32_t>(bytes.size()));
  }
  bool HasHandler() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(handler_);
  }
  std::vector<SentRecord> Sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
  }
  void ClearSent() {
    std::lock_guard lock(mutex_);
    sent_.clear();
  }

 private:
  std::shared_ptr<transport::IPacketClient> inner_;
  mutable std::mutex mutex_;
  bool active_ = false;
  ReceiveHandler handler_;
  std::vector<SentRecord> sent_;
};

}  // namespace orv::testing
