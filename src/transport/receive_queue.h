#pragma once
// The receive queue a talking window owns: the packet client's thread pushes
// received records, the window's thread takes them oldest first.
//
// One producer and one consumer at a time (pushes are serialised by a short
// lock, so two packet clients feeding one queue stay safe; the consumer side
// takes no lock). The producer never waits for the consumer.
//
// Capacity is a number of records; the records' bytes are bounded too. A
// full queue refuses the NEWEST record (the one being pushed) and counts it
// in Dropped(): the records already queued stay in order, and a refused
// record that asked for acknowledgement is not acknowledged, so its sender
// transmits it again.
//
// Wake-up: SetWakeUp registers a callback that the queue calls when it goes
// from empty to non-empty, on the pushing thread. After a wake-up the consumer
// owns the queue until Peek returns false: no further wake-up comes while
// records remain, so it must keep taking (one per turn if it likes) until
// Peek says the queue is empty. A false Peek re-arms the wake-up; a record
// pushed at that very moment either shows in that Peek or calls the callback,
// so no wake-up is lost. Spurious wake-ups (an empty queue) can happen.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace orv::transport {

struct QueueEntry {
  std::int32_t kind = 0;
  std::uint32_t address = 0;  // sender, network order
  std::uint16_t port = 0;
  const std::uint8_t* data = nullptr;  // valid until Pop
  std::int32_t length = 0;
};

class ReceiveQueue {
 public:
  static constexpr std::size_t kDefaultMaxBytes = std::size_t{64} << 20;

  ReceiveQueue() = default;
  ReceiveQueue(const ReceiveQueue&) = delete;
  ReceiveQueue& operator=(const ReceiveQueue&) = delete;

  // Called once, before the first Push: room for `capacity` records (at least
  // one) holding at most `maxBytes` together.
  void Init(std::int32_t capacity, std::size_t maxBytes = kDefaultMaxBytes);

  // Copies the record in; false when it does not fit (counted in Dropped())
  // or is no record at all (negative length, no data).
  bool Push(std::int32_t kind, std::uint32_t address, const void* data, std::int32_t length, std::uint16_t port);
  // The oldest record, or false when the queue is empty.
  bool Peek(QueueEntry& entry);
  // Removes the oldest record (nothing when empty).
  void Pop();

  // Replaces the wake-up callback. A callback that is running finishes before
  // this returns; a queue that already holds records calls the new one at
  // once. The callback must not call SetWakeUp.
  void SetWakeUp(std::function<void()> wakeUp);

  std::int32_t Capacity() const { return static_cast<std::int32_t>(slots_.size()); }
  std::int32_t Size() const;
  std::uint64_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  struct Slot {
    std::vector<std::uint8_t> data;
    std::int32_t kind = 0;
    std::uint32_t address = 0;
    std::uint16_t port = 0;
  };

  void WakeConsumer();

  std::vector<Slot> slots_;
  std::size_t maxBytes_ = kDefaultMaxBytes;
  // Monotonic positions: slot = position % capacity.
  std::atomic<std::size_t> head_{0};  // next to take (consumer)
  std::atomic<std::size_t> tail_{0};  // next to fill (producer)
  std::atomic<std::size_t> bytes_{0};
  std::atomic<std::uint64_t> dropped_{0};
  // Set by the producer that found the consumer idle; cleared by a Peek that
  // finds the queue empty.
  std::atomic<bool> wakePending_{false};
  std::mutex pushMutex_;
  std::mutex wakeMutex_;
  std::function<void()> wakeUp_;
};

}  // namespace orv::transport
