#include "transport/receive_queue.h"

#include <algorithm>

namespace orv::transport {
namespace {
// Slot buffers above this are given back on Pop, so a burst of large records
// does not keep its memory for the life of the queue.
constexpr std::size_t kKeptSlotBytes = 2048;
}  // namespace

void ReceiveQueue::Init(std::int32_t capacity, std::size_t maxBytes) {
  slots_.clear();
  slots_.resize(static_cast<std::size_t>(std::max<std::int32_t>(capacity, 1)));
  maxBytes_ = maxBytes;
  head_ = 0;
  tail_ = 0;
  bytes_ = 0;
  wakePending_ = false;
}

bool ReceiveQueue::Push(std::int32_t kind, std::uint32_t address, const void* data, std::int32_t length,
                        std::uint16_t port) {
  if (length < 0 || (length > 0 && data == nullptr)) return false;  // not a record
  const auto size = static_cast<std::size_t>(length);
  {
    std::lock_guard lock(pushMutex_);
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    const std::size_t head = head_.load(std::memory_order_acquire);
    if (slots_.empty() || tail - head >= slots_.size() || bytes_.load(std::memory_order_relaxed) + size > maxBytes_) {
      dropped_.fetch_add(1, std::memory_order_relaxed);
      return false;
    }
    Slot& slot = slots_[tail % slots_.size()];
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    slot.data.assign(bytes, bytes + size);
    slot.kind = kind;
    slot.address = address;
    slot.port = port;
    bytes_.fetch_add(size, std::memory_order_relaxed);
    tail_.store(tail + 1, std::memory_order_seq_cst);
  }
  // Pairs with Peek: publish the record, then look whether the consumer went
  // idle; Peek clears the flag, then looks for a record. One of the two sees
  // the other.
  if (!wakePending_.exchange(true, std::memory_order_seq_cst)) WakeConsumer();
  return true;
}

bool ReceiveQueue::Peek(QueueEntry& entry) {
  const std::size_t head = head_.load(std::memory_order_relaxed);
  if (tail_.load(std::memory_order_acquire) == head) {
    wakePending_.store(false, std::memory_order_seq_cst);
    if (tail_.load(std::memory_order_seq_cst) == head) return false;
  }
  const Slot& slot = slots_[head % slots_.size()];
  entry.kind = slot.kind;
  entry.address = slot.address;
  entry.port = slot.port;
  entry.data = slot.data.data();
  entry.length = static_cast<std::int32_t>(slot.data.size());
  return true;
}

void ReceiveQueue::Pop() {
  const std::size_t head = head_.load(std::memory_order_relaxed);
  if (tail_.load(std::memory_order_acquire) == head) return;
  Slot& slot = slots_[head % slots_.size()];
  bytes_.fetch_sub(slot.data.size(), std::memory_order_relaxed);
  if (slot.data.capacity() > kKeptSlotBytes)
    std::vector<std::uint8_t>().swap(slot.data);
  else
    slot.data.clear();
  head_.store(head + 1, std::memory_order_release);
}

void ReceiveQueue::SetWakeUp(std::function<void()> wakeUp) {
  std::lock_guard lock(wakeMutex_);
  wakeUp_ = std::move(wakeUp);
  // Start over from the queue's state: records that arrived before there was
  // anyone to wake call the new callback now (the same pairing as in Peek).
  wakePending_.store(false, std::memory_order_seq_cst);
  if (wakeUp_ && tail_.load(std::memory_order_seq_cst) != head_.load()) {
    wakePending_ = true;
    wakeUp_();
  }
}

void ReceiveQueue::WakeConsumer() {
  std::lock_guard lock(wakeMutex_);
  if (wakeUp_) wakeUp_();
}

std::int32_t ReceiveQueue::Size() const { return static_cast<std::int32_t>(tail_.load() - head_.load()); }

}  // namespace orv::transport
