/*
 * Keeps the hall's view of live room processes current from two threads. The bus's thread feeds
 * each heartbeat into the directory, and a watcher thread expires silent processes. Both rewrite
 * the presence counts while holding update_, then call the changed handler after releasing it.
 */
#include "server/site/room_board.h"

namespace orv::server::site {

RoomBoard::RoomBoard(bus::Bus& bus, RoomPresence& presence, std::chrono::milliseconds liveness)
    : presence_(presence), liveness_(liveness), directory_(liveness) {
  heartbeats_ = bus.Subscribe(subjects::kHeartbeat, [this](const std::string&, wire::ByteView payload) {
    if (const auto h = DecodeHeartbeat(payload)) {
      {
        std::lock_guard lock(update_);
        directory_.Heard(*h);
        presence_.Replace(directory_.Online());
      }
      // The handler runs after update_ is released, so a slow handler does not hold back the next
      // change and its counts.
      Changed();
    }
  });
  watcher_ = std::thread([this] { Watch(); });
}

RoomBoard::~RoomBoard() {
  // Unsubscribing first means no heartbeat callback runs while the watcher is being stopped.
  heartbeats_.reset();
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  watcher_.join();
}

void RoomBoard::Watch() {
  // A dead process is given up within a quarter of the liveness time after it expired.
  const auto step = std::max(std::chrono::milliseconds(50), liveness_ / 4);
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, step, [this] { return stopping_; })) {
    bool expired = false;
    {
      std::lock_guard update(update_);
      expired = directory_.Expire();
      if (expired) presence_.Replace(directory_.Online());
    }
    if (expired) {
      // mutex_ is released while the handler runs, so the destructor can set stopping_ in the
      // meantime.
      lock.unlock();
      Changed();
      lock.lock();
    }
  }
}

void RoomBoard::SetChangedHandler(std::function<void()> handler) {
  std::lock_guard lock(handlerMutex_);
  changed_ = std::move(handler);
}

void RoomBoard::Changed() {
  std::lock_guard lock(handlerMutex_);
  if (changed_) changed_();
}

}  // namespace orv::server::site
