#pragma once
// The synthetic camera's picture as the friend's panel shows it (contrast
// raised by 30), taken from a sender of the engine's own, for comparing with
// what a receiver painted.
#include <QImage>
#include <cstdint>

#include "../room_e2e/sent_picture.h"
#include "av/av_engine.h"

namespace orv::testing {

// Connecting starts the sender's local pictures: `ip` and `port` must name a
// place that relays nothing, so the picture reaches nobody.
inline QImage SentImPicture(av::AvEngine& engine, std::int32_t userId, std::uint32_t ip, std::uint16_t port) {
  return FirstSentPicture<av::ImAvSender>(
      engine.CreateImAvSender(), [&](av::ImAvSender& sender) { sender.Connect(userId, ip, port); }, 30);
}

}  // namespace orv::testing
