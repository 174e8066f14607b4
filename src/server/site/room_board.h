#pragma once
// The hall's and the web pages' view of a site's room processes: listens to
// their heartbeats on the bus, keeps the RoomDirectory, and writes the
// rooms' counts into the process's RoomPresence (the hall's full-room check,
// the pages' counts) on every heartbeat and whenever a process is given up.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "server/bus/bus.h"
#include "server/common/room_presence.h"
#include "server/site/room_directory.h"

namespace orv::server::site {

class RoomBoard {
 public:
  RoomBoard(bus::Bus& bus, RoomPresence& presence, std::chrono::milliseconds liveness = kLiveness);
  ~RoomBoard();
  RoomBoard(const RoomBoard&) = delete;
  RoomBoard& operator=(const RoomBoard&) = delete;

  std::optional<ServedRoom> Find(std::int32_t roomId) const { return directory_.Find(roomId); }
  // Called after every heartbeat and every expiry (from the bus's or the
  // watcher's thread), so that what depends on a live room can let go.
  void SetChangedHandler(std::function<void()> handler);

 private:
  void Watch();
  void Changed();

  RoomPresence& presence_;
  std::chrono::milliseconds liveness_;
  RoomDirectory directory_;
  std::mutex update_;        // a change and the counts it leaves go out together
  std::mutex handlerMutex_;  // held while the handler runs: clearing it waits
  std::function<void()> changed_;
  std::unique_ptr<bus::Subscription> heartbeats_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread watcher_;
};

}  // namespace orv::server::site
