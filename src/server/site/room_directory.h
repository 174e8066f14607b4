#pragma once
// Which process serves which room, as their heartbeats say, and how many
// users each room holds. A process not heard for the liveness time is
// forgotten with its rooms; a heartbeat without rooms (a process stopping)
// forgets it at once. When two live processes claim a room, the one heard
// last serves it. Bounded: at most kMaxProcesses processes are remembered.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "server/site/site_messages.h"

namespace orv::server::site {

// The rooms of `ours` that another process's heartbeat claims as well (two
// processes given overlapping room lists); none for our own heartbeat.
std::vector<std::int32_t> ContestedRooms(const Heartbeat& heard, std::uint64_t self,
                                         const std::vector<std::int32_t>& ours);

class RoomDirectory {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::size_t kMaxProcesses = 4096;

  explicit RoomDirectory(std::chrono::milliseconds liveness = kLiveness, Clock clock = {});

  void Heard(const Heartbeat& h);
  // Forgets the processes silent for the liveness time; true when any went.
  bool Expire();

  std::optional<ServedRoom> Find(std::int32_t roomId) const;
  // Users per room of every live process.
  std::map<std::int32_t, std::int32_t> Online() const;

 private:
  struct Process {
    std::chrono::steady_clock::time_point heard;
    std::vector<ServedRoom> rooms;
  };
  std::chrono::steady_clock::time_point Now() const;

  std::chrono::milliseconds liveness_;
  Clock clock_;
  mutable std::mutex mutex_;
  std::unordered_map<std::uint64_t, Process> processes_;
};

}  // namespace orv::server::site
