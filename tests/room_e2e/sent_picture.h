#pragma once
// The synthetic camera's picture as a receiving window shows it (contrast
// raised), taken from a sender of the engine's own, for comparing with what a
// receiver painted.
#include <QImage>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <span>

#include "av/av_engine.h"
#include "room/video_picture.h"
#include "support/test_app.h"

namespace orv::testing {

// The first whole picture `sender` hands its frame handler once `start` has
// started it, with the contrast step `contrast` applied. The sender is ended
// before the picture is read.
template <class Sender>
QImage FirstSentPicture(std::shared_ptr<Sender> sender, const std::function<void(Sender&)>& start, int contrast) {
  struct Local {
    std::mutex mutex;
    av::Frame frame;
  } local;
  sender->SetFrameHandler([&local](const av::Frame& f) {
    std::lock_guard lock(local.mutex);
    local.frame = f;
  });
  start(*sender);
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
  room::RaiseContrast(std::span<std::uint8_t>(image.bits(), std::size_t(image.sizeInBytes())), contrast);
  return image;
}

}  // namespace orv::testing
