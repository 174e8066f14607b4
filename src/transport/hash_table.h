#pragma once
// Integer keys to shared objects (the room's users by user ID). Walking by
// index visits the entries in the order they were added; a key added again
// replaces its object in place.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orv::transport {

template <class T>
class HashTable {
 public:
  using Value = std::shared_ptr<T>;

  void Init(std::int32_t capacity) {
    Clear();
    if (capacity > 0) {
      entries_.reserve(static_cast<std::size_t>(capacity));
      index_.reserve(static_cast<std::size_t>(capacity));
    }
  }

  // True when the key is new; an existing key gets the new object.
  bool Add(std::int32_t key, Value value) {
    auto [it, inserted] = index_.try_emplace(key, entries_.size());
    if (!inserted) {
      entries_[it->second].second = std::move(value);
      return false;
    }
    entries_.emplace_back(key, std::move(value));
    return true;
  }

  bool Remove(std::int32_t key) {
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    const std::size_t at = it->second;
    index_.erase(it);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
    for (std::size_t i = at; i < entries_.size(); ++i) index_[entries_[i].first] = i;
    return true;
  }

  bool Find(std::int32_t key, Value& out) const {
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    out = entries_[it->second].second;
    return true;
  }

  std::int32_t Count() const { return static_cast<std::int32_t>(entries_.size()); }

  bool GetByIndex(std::int32_t index, Value& out) const {
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return false;
    out = entries_[static_cast<std::size_t>(index)].second;
    return true;
  }

  void Clear() {
    entries_.clear();
    index_.clear();
  }

 private:
  std::vector<std::pair<std::int32_t, Value>> entries_;
  std::unordered_map<std::int32_t, std::size_t> index_;
};

}  // namespace orv::transport
