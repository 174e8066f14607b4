#pragma once
// A room service stand-in for the media relay: who is in which room, at which
// address with which session key, holding which microphone. Thread-safe like
// the real one.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "server/common/media_grants.h"

namespace orv::server {

class FakeMediaGrants : public MediaGrants {
 public:
  static constexpr std::uint32_t kLoopback = 0x7F000001;  // 127.0.0.1, host order
  // The session key every user of the stand-in has.
  static constexpr std::int32_t KeyOf(std::int32_t user) { return user * 7919 + 13; }

  void Enter(std::int32_t user, std::int32_t room, std::uint32_t ip = kLoopback) {
    std::lock_guard lock(mutex_);
    rooms_[user] = room;
    ips_[user] = ip;
  }
  void Leave(std::int32_t user) {
    std::lock_guard lock(mutex_);
    rooms_.erase(user);
  }
  void Grant(std::int32_t user, std::uint16_t port) {
    std::lock_guard lock(mutex_);
    holders_.insert({user, port});
  }
  void Revoke(std::int32_t user, std::uint16_t port) {
    std::lock_guard lock(mutex_);
    holders_.erase({user, port});
  }

  // From now on only `viewers` (and the publisher) receive on `port`.
  void Restrict(std::uint16_t port, std::set<std::int32_t> viewers) {
    std::lock_guard lock(mutex_);
    viewers_[port] = std::move(viewers);
  }

  std::optional<std::int32_t> RoomOfUser(std::int32_t user) const override {
    std::lock_guard lock(mutex_);
    auto it = rooms_.find(user);
    if (it == rooms_.end()) return std::nullopt;
    return it->second;
  }
  bool MayPublish(std::int32_t user, std::uint16_t port) const override {
    std::lock_guard lock(mutex_);
    return holders_.count({user, port}) > 0;
  }
  bool MayReceive(std::int32_t user, std::uint16_t port, std::int32_t publisher) const override {
    std::lock_guard lock(mutex_);
    auto it = viewers_.find(port);
    return user == publisher || it == viewers_.end() || it->second.count(user) > 0;
  }
  bool HoldsRoomSession(std::int32_t user, std::int32_t key, std::uint32_t ip) const override {
    std::lock_guard lock(mutex_);
    auto it = ips_.find(user);
    return it != ips_.end() && it->second == ip && key == KeyOf(user);
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::int32_t, std::int32_t> rooms_;
  std::map<std::int32_t, std::uint32_t> ips_;
  std::set<std::pair<std::int32_t, std::uint16_t>> holders_;
  std::map<std::uint16_t, std::set<std::int32_t>> viewers_;
};

}  // namespace orv::server
