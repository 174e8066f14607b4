#pragma once
// The synthetic camera's picture as the friend's panel shows it (contrast
// raised by 30), taken from a sender of the engine's own, for comparing with
// what a receiver painted.
#include <QImage>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <span>

#include "av/av_engine.h"
#include "room/video_picture.h"
#include "support/test_app.h"

namespace orv::testing {

// Connecting starts the sender's local pictures: `ip` and `port` must name a
// place that relays nothing, so the picture reaches nobody.
inline QImage SentImPicture(av::AvEngine& engine, std::int32_t userId, std::uint32_t ip, std::uint16_t port) {
  struct Local {
    std::mutex mutex;
    av::Frame frame;
  } local;
  auto sender = engine.CreateImAvSender();
  sender->SetFrameHandler([&local](const av::Frame& f) {
    std::lock_guard lock(local.mutex);
    local.frame = f;
  });
  sender->Connect(userId, ip, port);
  EXPECT_TRUE(RunUntil([&] {
    std::lock_guard lock(local.mutex);
    return local.frame.isComplete();
  }));
  sender.reset();
  std::lock_guard lock(local.mutex);
  const av::Frame& f = local.frame;
  QImage image(f.width(), f.height(), QImage::Format_RGB888);
  for (int y = 0; y < f.height(); ++y)
    std::memcpy(image.scanLine(y), f.image().data() + std::size_t(y) * f.width() * 3, std::size_t(f.width()) * 3);
  room::RaiseContrast(std::span<std::uint8_t>(image.bits(), std::size_t(image.sizeInBytes())), 30);
  return image;
}

}  // namespace orv::testing
