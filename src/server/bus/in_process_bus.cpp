/*
 * Delivers published messages to subscribers and servers in the same process through one bounded
 * queue, drained by a single thread started in the constructor. Subscribe and Serve register an
 * Entry whose pattern is matched against subjects with SubjectMatches. Publish queues one Message
 * per matching entry, and Deliver pops them in order and calls the handler, or the responder with
 * its answer discarded. Request skips the queue and calls matching responders on the caller's
 * thread. Each entry's running mutex and alive flag let a subscription's end wait for a call in
 * progress and stop later ones.
 */
#include "server/bus/in_process_bus.h"

#include <algorithm>

namespace orv::server::bus {

// Shared by the bus lists, queued Messages and the owning subscription; Subscribe fills handler,
// Serve fills responder, and the other stays empty.
struct InProcessBus::Entry {
  std::string pattern;
  Handler handler;
  Responder responder;
  // Held while the handler runs: the subscription's end waits for it.
  std::mutex running;
  // Cleared only under running, so a call that checks it under that lock never starts after the
  // subscription has ended.
  bool alive = true;
};

class InProcessSubscription final : public Subscription {
 public:
  InProcessSubscription(InProcessBus& bus, std::shared_ptr<InProcessBus::Entry> entry)
      : bus_(bus), entry_(std::move(entry)) {}
  // Remove first drops the entry from the lists and the queue so nothing new reaches it; locking
  // running then waits out a delivery or Request already inside it.
  ~InProcessSubscription() override {
    bus_.Remove(entry_);
    std::lock_guard lock(entry_->running);
    entry_->alive = false;
  }

 private:
  InProcessBus& bus_;
  std::shared_ptr<InProcessBus::Entry> entry_;
};

InProcessBus::InProcessBus(std::size_t maxQueued) : maxQueued_(maxQueued) {
  thread_ = std::thread([this] { Deliver(); });
}

InProcessBus::~InProcessBus() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void InProcessBus::Publish(const std::string& subject, wire::ByteView payload) {
  auto shared = std::make_shared<const wire::Bytes>(payload.begin(), payload.end());
  {
    std::lock_guard lock(mutex_);
    // Servers hear what is published on their subjects too, as on NATS.
    for (const auto* list : {&subscribers_, &responders_})
      for (const auto& entry : *list) {
        if (!SubjectMatches(entry->pattern, subject)) continue;
        // The bound counts messages, not publishes: a publish matching three entries with two free
        // slots queues two messages and drops one.
        if (queue_.size() >= maxQueued_) {
          ++dropped_;
          continue;
        }
        queue_.push_back(Message{entry, subject, shared});
      }
  }
  wake_.notify_one();
}

std::unique_ptr<Subscription> InProcessBus::Subscribe(const std::string& pattern, Handler handler) {
  auto entry = std::make_shared<Entry>();
  entry->pattern = pattern;
  entry->handler = std::move(handler);
  std::lock_guard lock(mutex_);
  subscribers_.push_back(entry);
  return std::make_unique<InProcessSubscription>(*this, entry);
}

std::unique_ptr<Subscription> InProcessBus::Serve(const std::string& pattern, Responder responder) {
  auto entry = std::make_shared<Entry>();
  entry->pattern = pattern;
  entry->responder = std::move(responder);
  std::lock_guard lock(mutex_);
  responders_.push_back(entry);
  return std::make_unique<InProcessSubscription>(*this, entry);
}

std::optional<wire::Bytes> InProcessBus::Request(const std::string& subject, wire::ByteView payload,
                                                 std::chrono::milliseconds) {
  std::vector<std::shared_ptr<Entry>> matching;
  {
    std::lock_guard lock(mutex_);
    for (const auto& entry : responders_)
      if (SubjectMatches(entry->pattern, subject)) matching.push_back(entry);
  }
  // Responders run without the bus mutex, so they may publish; the first one that answers wins,
  // and the responders after it are not called.
  for (const auto& entry : matching) {
    std::lock_guard running(entry->running);
    if (!entry->alive) continue;
    if (std::optional<wire::Bytes> answer = entry->responder(subject, payload)) return answer;
  }
  return std::nullopt;
}

std::uint64_t InProcessBus::Dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

void InProcessBus::Remove(const std::shared_ptr<Entry>& entry) {
  std::lock_guard lock(mutex_);
  subscribers_.remove(entry);
  responders_.remove(entry);
  std::erase_if(queue_, [&](const Message& m) { return m.to == entry; });
}

void InProcessBus::Deliver() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    // Once stopping is set, messages still in the queue are not delivered.
    if (stopping_) return;
    Message m = std::move(queue_.front());
    queue_.pop_front();
    // Released while the handler runs, so Publish, Subscribe and Remove from other threads, or
    // from the handler itself, do not wait on the call.
    lock.unlock();
    {
      std::lock_guard running(m.to->running);
      const wire::ByteView payload(m.payload->data(), m.payload->size());
      if (m.to->alive) {
        if (m.to->handler)
          m.to->handler(m.subject, payload);
        else
          m.to->responder(m.subject, payload);  // published, not asked: the answer goes nowhere
      }
    }
    lock.lock();
  }
}

}  // namespace orv::server::bus
