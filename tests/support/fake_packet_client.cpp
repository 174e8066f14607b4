/*
 * Records every record handed to Send or SendTracked, then either forwards the call to the inner
 * client or acts as a client alone, keeping activity, the receive handler and delivery outcomes
 * itself. SetActive and SetReceiveHandler update both the local copy and the inner client. When
 * alone, a responder runs on a later event-loop turn, and tracked outcomes wait in outcomes_ until
 * SettleDeliveries tells them. Deliver hands the test's datagrams to the stored handler outside
 * the lock.
 */
#include "support/fake_packet_client.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace orv::testing {

void FakePacketClient::SetActive(int flag) {
  {
    std::lock_guard lock(mutex_);
    active_ = flag != 0;
  }
  if (inner_) inner_->SetActive(flag);
}

bool FakePacketClient::IsActive() const {
  // With an inner client, activity is whatever the inner client reports, and active_ is not read.
  if (inner_) return inner_->IsActive();
  std::lock_guard lock(mutex_);
  return active_;
}

void FakePacketClient::SetReceiveHandler(ReceiveHandler handler) {
  {
    std::lock_guard lock(mutex_);
    // The handler is copied here before the move below, so Deliver can still reach it when there
    // is an inner client.
    handler_ = handler;
  }
  if (inner_) inner_->SetReceiveHandler(std::move(handler));
}

std::int32_t FakePacketClient::Send(std::uint32_t address, std::uint16_t port, std::int32_t resendCount,
                                    const void* data, std::int32_t length) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // The record is stored even when the send then fails, so Sent() also lists refused sends.
  SentRecord sent{address, port, resendCount, wire::Bytes(bytes, bytes + length)};
  {
    std::lock_guard lock(mutex_);
    sent_.push_back(sent);
  }
  // With an inner client, SendTracked records the record itself and never calls this Send, so each
  // record is stored once.
  if (inner_) return inner_->Send(address, port, resendCount, data, length);
  // When alone, a send while inactive or to address 0 or port 0 returns -1 and starts no
  // responder.
  if (!IsActive() || address == 0 || port == 0) return -1;
  if (acknowledgeAtOnce && resendCount > 1) lastAcknowledged = std::chrono::steady_clock::now();
  if (responder && QCoreApplication::instance()) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, sent = std::move(sent), alive = std::weak_ptr<bool>(alive_)] {
          // alive.lock() gives null once the client and its alive_ are destroyed, so a queued call
          // never touches a dead client. responder is read again at run time, so clearing it
          // before that turn cancels the answer.
          if (alive.lock() && responder) responder(*this, sent);
        },
        Qt::QueuedConnection);
  }
  return length;
}

std::int32_t FakePacketClient::SendTracked(std::uint32_t address, std::uint16_t port, std::int32_t resendCount,
                                           const void* data, std::int32_t length, transport::DeliveryOutcome outcome) {
  if (inner_) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    {
      std::lock_guard lock(mutex_);
      sent_.push_back(SentRecord{address, port, resendCount, wire::Bytes(bytes, bytes + length)});
    }
    return inner_->SendTracked(address, port, resendCount, data, length, std::move(outcome));
  }
  const std::int32_t sent = Send(address, port, resendCount, data, length);
  // Without tellsDelivery or a callable outcome, the outcome is dropped untold.
  if (!tellsDelivery || !outcome) return sent;
  if (sent <= 0 || acknowledgeAtOnce) {
    // Nothing went (told before returning, like a real client), or the peer took it at once.
    outcome(sent > 0 && resendCount > 1);
    return sent;
  }
  std::lock_guard lock(mutex_);
  // The outcome is kept for SettleDeliveries. For example, two such sends leave two outcomes, and
  // SettleDeliveries(true) tells both and returns 2.
  outcomes_.push_back(std::move(outcome));
  return sent;
}

int FakePacketClient::SettleDeliveries(bool acknowledged) {
  std::vector<transport::DeliveryOutcome> outcomes;
  {
    std::lock_guard lock(mutex_);
    // The outcomes are swapped out under the lock and called outside it, so an outcome may send
    // again without deadlocking. Any outcome added meanwhile waits for the next call.
    outcomes.swap(outcomes_);
  }
  for (auto& o : outcomes) o(acknowledged);
  return static_cast<int>(outcomes.size());
}

bool FakePacketClient::Deliver(std::uint32_t address, std::uint16_t port, const void* data, std::size_t length) {
  ReceiveHandler handler;
  {
    std::lock_guard lock(mutex_);
    handler = handler_;
  }
  // Returns false when no handler is set, and otherwise whatever the handler answers. The handler
  // runs unlocked and may call back into this client.
  return handler && handler(address, port, static_cast<const std::uint8_t*>(data), static_cast<std::int32_t>(length));
}

bool FakePacketClient::HasHandler() const {
  std::lock_guard lock(mutex_);
  return static_cast<bool>(handler_);
}

std::vector<SentRecord> FakePacketClient::Sent() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

std::vector<SentRecord> FakePacketClient::SentWith(std::int32_t cmd) const {
  std::lock_guard lock(mutex_);
  std::vector<SentRecord> found;
  for (const auto& s : sent_)
    if (wire::peekCmd(wire::view(s.record)) == cmd) found.push_back(s);
  return found;
}

void FakePacketClient::ClearSent() {
  std::lock_guard lock(mutex_);
  sent_.clear();
}

}  // namespace orv::testing
