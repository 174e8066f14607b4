#pragma once
// Whether the room still answers. The room server acknowledges the room's
// records (the presence every 10 s among them); when it has acknowledged
// nothing for `kSilenceLimit` the room is taken as gone: the server is down,
// the way to it is cut, or it no longer knows the user. Pure logic on the
// caller's clock; it says so once.
#include <chrono>
#include <optional>

namespace orv::room {

class RoomLiveness {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  // Four presences in a row without an answer (the server lets a member go
  // after 30 s without one).
  static constexpr std::chrono::seconds kSilenceLimit{45};

  // The room login was answered: the watch starts.
  void Start() {
    watching_ = true;
    reported_ = false;
  }
  void Stop() { watching_ = false; }
  // True exactly once, when the latest acknowledgement is older than the
  // limit. A packet client that keeps no acknowledgement times (none seen
  // ever) is never taken as gone.
  bool Lost(TimePoint now, std::optional<TimePoint> lastAcknowledged) {
    if (!watching_ || reported_ || !lastAcknowledged) return false;
    if (now - *lastAcknowledged < kSilenceLimit) return false;
    reported_ = true;
    return true;
  }

 private:
  bool watching_ = false;
  bool reported_ = false;
};

}  // namespace orv::room
