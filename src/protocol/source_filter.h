#pragma once
// The addresses a network manager talks to. A manager hands on only records
// whose source is one of them, so that datagrams forged by other hosts reach
// no window. Every address a manager sends to is added; servers it expects to
// hear from first can be added up front.
//
// Added on the user-interface thread, checked on the packet client's thread.
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

namespace orv::protocol {

class SourceFilter {
 public:
  // Bounded so that a manager sending to many addresses cannot grow it
  // without end: the oldest address is forgotten first.
  static constexpr std::size_t kMaxAddresses = 64;

  void Allow(std::uint32_t address) {
    if (address == 0) return;
    std::lock_guard lock(mutex_);
    auto it = std::find(addresses_.begin(), addresses_.end(), address);
    if (it != addresses_.end()) return;
    if (addresses_.size() == kMaxAddresses) addresses_.erase(addresses_.begin());
    addresses_.push_back(address);
  }

  bool Allows(std::uint32_t address) const {
    std::lock_guard lock(mutex_);
    return std::find(addresses_.begin(), addresses_.end(), address) != addresses_.end();
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    addresses_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::uint32_t> addresses_;
};

}  // namespace orv::protocol
