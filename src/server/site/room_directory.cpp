/*
 * Remembers each room process's last heartbeat, keyed by its instance id, with the time it was
 * heard from an injectable clock. Lookups scan every remembered process, and a room claimed by
 * several processes resolves to the one heard most recently. Heard, Expire, Find and Online all
 * take the one mutex, so heartbeats from the bus and expiry from a watcher thread can interleave.
 */
#include "server/site/room_directory.h"

#include <algorithm>

namespace orv::server::site {

std::vector<std::int32_t> ContestedRooms(const Heartbeat& heard, std::uint64_t self,
                                         const std::vector<std::int32_t>& ours) {
  std::vector<std::int32_t> both;
  // A heartbeat carrying our own instance id contests nothing.
  if (heard.instance == self) return both;
  for (const ServedRoom& r : heard.rooms)
    if (std::find(ours.begin(), ours.end(), r.roomId) != ours.end()) both.push_back(r.roomId);
  return both;
}

RoomDirectory::RoomDirectory(std::chrono::milliseconds liveness, Clock clock)
    : liveness_(liveness), clock_(std::move(clock)) {}

std::chrono::steady_clock::time_point RoomDirectory::Now() const {
  return clock_ ? clock_() : std::chrono::steady_clock::now();
}

void RoomDirectory::Heard(const Heartbeat& h) {
  std::lock_guard lock(mutex_);
  // An empty room list means the process is stopping, so it is dropped at once rather than at
  // expiry.
  if (h.rooms.empty()) {
    processes_.erase(h.instance);
    return;
  }
  // Once 4096 processes are remembered, a new instance is ignored, while known ones still refresh.
  if (!processes_.count(h.instance) && processes_.size() >= kMaxProcesses) return;
  processes_[h.instance] = Process{Now(), h.rooms};
}

bool RoomDirectory::Expire() {
  const auto now = Now();
  std::lock_guard lock(mutex_);
  // With a 3000 ms liveness, a process last heard at t=0 goes at the first Expire run at or after
  // t=3000.
  return std::erase_if(processes_, [&](const auto& p) { return now - p.second.heard >= liveness_; }) > 0;
}

std::optional<ServedRoom> RoomDirectory::Find(std::int32_t roomId) const {
  std::lock_guard lock(mutex_);
  std::optional<ServedRoom> found;
  std::chrono::steady_clock::time_point latest{};
  for (const auto& [id, p] : processes_)
    for (const ServedRoom& r : p.rooms)
      if (r.roomId == roomId && (!found || p.heard > latest)) {
        found = r;
        latest = p.heard;
      }
  return found;
}

std::map<std::int32_t, std::int32_t> RoomDirectory::Online() const {
  std::lock_guard lock(mutex_);
  std::map<std::int32_t, std::chrono::steady_clock::time_point> heard;
  std::map<std::int32_t, std::int32_t> online;
  for (const auto& [id, p] : processes_)
    for (const ServedRoom& r : p.rooms) {
      auto at = heard.find(r.roomId);
      // Uses the same latest-heard rule as Find, so each count comes from the process that serves
      // the room.
      if (at != heard.end() && at->second >= p.heard) continue;
      heard[r.roomId] = p.heard;
      online[r.roomId] = r.online;
    }
  return online;
}

}  // namespace orv::server::site
