#pragma once
// The site-wide broadcast ("全站直播") without widgets: asking for it and
// giving it up (through the hall's manager: 6001 / 6003), the answer 6002
// that starts the current user's sending, the stop 6004, and the state 6005
// that every room hears and the broadcast window follows. The room window
// implements BroadcastSink.
#include <QString>
#include <cstdint>
#include <functional>

#include "wire/bytes.h"

namespace orv::room {

class RoomController;
class RoomDispatcher;

class BroadcastSink {
 public:
  virtual ~BroadcastSink() = default;
  // The broadcast window shows `userId` (0: nobody, caption "空闲") and
  // receives from ip:port while he broadcasts.
  virtual void ShowBroadcast(std::int32_t userId, const QString& caption, std::uint32_t ip, std::uint16_t port) = 0;
};

class RoomBroadcast {
 public:
  // `room` outlives the broadcast part.
  explicit RoomBroadcast(RoomController& room);

  void SetSink(BroadcastSink* sink) { sink_ = sink; }
  // The hall's manager sends the request and the release (the room's does not
  // reach the hall port). Without them nothing is sent.
  void SetHallRequests(std::function<void()> request, std::function<void()> release) {
    request_ = std::move(request);
    release_ = std::move(release);
  }
  void InstallHandlers(RoomDispatcher& dispatcher);

  // "全站直播" of the mic menu: asks when the user has the right.
  void RequestBroadcast();
  // "下麦", and the broadcast window's close button while it shows the user:
  // gives the broadcast up.
  void ReleaseOwnBroadcast();
  std::int32_t Broadcaster() const { return broadcaster_; }

  void OnAnswer(wire::ByteView record);
  void OnStopped(wire::ByteView record);
  void OnState(wire::ByteView record);

 private:
  RoomController& room_;
  BroadcastSink* sink_ = nullptr;
  std::function<void()> request_, release_;
  std::int32_t broadcaster_ = 0;
};

}  // namespace orv::room
