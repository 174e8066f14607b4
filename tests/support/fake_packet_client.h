#pragma once
// The packet client of the client-side tests: it keeps every record handed to
// Send with its destination and resend count, and either passes it on to a
// real packet client (so that a peer on loopback sees it too) or stands
// alone, where a scripted responder may answer on a later turn of the event
// loop and the test delivers datagrams from any address it likes.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "transport/packet_client.h"
#include "wire/bytes.h"
#include "wire/record.h"

namespace orv::testing {

struct SentRecord {
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  std::int32_t resendCount = 0;
  wire::Bytes record;
};

class FakePacketClient final : public transport::IPacketClient {
 public:
  using Responder = std::function<void(FakePacketClient& client, const SentRecord& sent)>;

  explicit FakePacketClient(std::shared_ptr<transport::IPacketClient> inner = {}) : inner_(std::move(inner)) {}

  void SetActive(int flag) override;
  bool IsActive() const override;
  void SetReceiveHandler(ReceiveHandler handler) override;
  // Without an inner client, a record "goes out" while active and addressed.
  std::int32_t Send(std::uint32_t address, std::uint16_t port, std::int32_t resendCount, const void* data,
                    std::int32_t length) override;

  // With an inner client, its outcomes; alone, the outcome is kept until the
  // test settles it (only when `tellsDelivery` is set: otherwise the record
  // goes out untracked, like a client that keeps no acknowledgements).
  std::int32_t SendTracked(std::uint32_t address, std::uint16_t port, std::int32_t resendCount, const void* data,
                           std::int32_t length, transport::DeliveryOutcome outcome) override;
  bool TellsDelivery() const override { return inner_ ? inner_->TellsDelivery() : tellsDelivery; }
  // Tells every kept outcome whether its record was acknowledged, on the
  // caller's thread; returns how many were told.
  int SettleDeliveries(bool acknowledged);

  // A datagram arriving from address:port, on the caller's thread.
  bool Deliver(std::uint32_t address, std::uint16_t port, const void* data, std::size_t length);
  bool Deliver(std::uint32_t address, std::uint16_t port, const wire::Bytes& record) {
    return Deliver(address, port, record.data(), record.size());
  }
  bool Deliver(std::uint32_t address, std::uint16_t port, const std::string& record) {
    return Deliver(address, port, record.data(), record.size());
  }
  // Answers a sent record from where it went.
  template <class R>
  bool Answer(const SentRecord& to, const R& record) {
    return Deliver(to.address, to.port, wire::encode(record));
  }

  bool HasHandler() const;
  std::vector<SentRecord> Sent() const;
  std::vector<SentRecord> SentWith(std::int32_t cmd) const;
  void ClearSent();

  // What LastAcknowledged says for every destination (set by the test).
  std::optional<std::chrono::steady_clock::time_point> lastAcknowledged;
  std::optional<std::chrono::steady_clock::time_point> LastAcknowledged(std::uint32_t, std::uint16_t) const override {
    return lastAcknowledged;
  }

  // Called for each sent record on a later turn of the event loop.
  Responder responder;
  // Whether the client alone keeps outcomes of tracked records for SettleDeliveries.
  bool tellsDelivery = false;
  // A peer that acknowledges every record wanting it before Send returns
  // (a server on loopback can be that quick): lastAcknowledged moves to that
  // moment and a tracked record's outcome is told at once.
  bool acknowledgeAtOnce = false;

 private:
  std::shared_ptr<transport::IPacketClient> inner_;
  mutable std::mutex mutex_;
  bool active_ = false;
  ReceiveHandler handler_;
  std::vector<SentRecord> sent_;
  std::vector<transport::DeliveryOutcome> outcomes_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orv::testing
