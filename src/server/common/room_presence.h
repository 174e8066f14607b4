#pragma once
// How many users each room holds now. The room service keeps it current;
// the hall reads it for full rooms and the web pages for their counts.
#include <cstdint>
#include <map>
#include <mutex>

namespace orv::server {

class RoomPresence {
 public:
  void Set(std::int32_t roomId, std::int32_t online) {
    std::lock_guard lock(mutex_);
    if (online > 0) {
      online_[roomId] = online;
    } else {
      online_.erase(roomId);
    }
  }
  std::int32_t Online(std::int32_t roomId) const {
    std::lock_guard lock(mutex_);
    auto it = online_.find(roomId);
    return it == online_.end() ? 0 : it->second;
  }
  // All counts at once (a site's other processes report theirs).
  void Replace(std::map<std::int32_t, std::int32_t> online) {
    std::erase_if(online, [](const auto& e) { return e.second <= 0; });
    std::lock_guard lock(mutex_);
    online_ = std::move(online);
  }
  std::map<std::int32_t, std::int32_t> Snapshot() const {
    std::lock_guard lock(mutex_);
    return online_;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::int32_t, std::int32_t> online_;
};

}  // namespace orv::server
