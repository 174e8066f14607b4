#pragma once
// The bus inside one process: what a process publishes reaches its own
// subscribers on one delivery thread, in the order it was published. A
// request is answered on the caller's thread by the first matching
// responder that answers. The queue is bounded: beyond it new messages are
// dropped and counted (a stuck subscriber must not eat the memory).
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "server/bus/bus.h"

namespace orv::server::bus {

class InProcessBus final : public Bus {
 public:
  explicit InProcessBus(std::size_t maxQueued = 65536);
  ~InProcessBus() override;
  InProcessBus(const InProcessBus&) = delete;
  InProcessBus& operator=(const InProcessBus&) = delete;

  void Publish(const std::string& subject, wire::ByteView payload) override;
  std::unique_ptr<Subscription> Subscribe(const std::string& pattern, Handler handler) override;
  std::unique_ptr<Subscription> Serve(const std::string& pattern, Responder responder) override;
  std::optional<wire::Bytes> Request(const std::string& subject, wire::ByteView payload,
                                     std::chrono::milliseconds timeout) override;

  std::uint64_t Dropped() const;

  struct Entry;  // one subscription's pattern and handler

 private:
  struct Message {
    std::shared_ptr<Entry> to;
    std::string subject;
    std::shared_ptr<const wire::Bytes> payload;
  };
  void Deliver();
  void Remove(const std::shared_ptr<Entry>& entry);

  const std::size_t maxQueued_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::list<std::shared_ptr<Entry>> subscribers_;
  std::list<std::shared_ptr<Entry>> responders_;
  std::deque<Message> queue_;
  std::uint64_t dropped_ = 0;
  bool stopping_ = false;
  std::thread thread_;

  friend class InProcessSubscription;
};

}  // namespace orv::server::bus
