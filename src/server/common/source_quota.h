#pragma once
// How many records of one source wait for the room workers at once. A source
// that floods the service fills only its own share; the records beyond it
// are refused (one that wanted acknowledgement is sent again later), so the
// other users' records keep their place in the queues.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace orv::server {

class SourceQuota {
 public:
  explicit SourceQuota(std::size_t perSource) : perSource_(perSource) {}

  bool Take(std::uint64_t source) {
    std::lock_guard lock(mutex_);
    std::size_t& n = waiting_[source];
    if (n >= perSource_) return false;
    ++n;
    return true;
  }
  void Give(std::uint64_t source) {
    std::lock_guard lock(mutex_);
    auto it = waiting_.find(source);
    if (it == waiting_.end()) return;
    if (--it->second == 0) waiting_.erase(it);
  }

 private:
  std::size_t perSource_;
  std::mutex mutex_;
  std::unordered_map<std::uint64_t, std::size_t> waiting_;
};

}  // namespace orv::server
