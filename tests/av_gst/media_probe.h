#pragma once
// What a test sees of a sender or receiver: the frames its handler got (the
// count and the latest one), and waits on them with generous time limits.
#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <thread>

#include "av/frame.h"

namespace orv::av::testing {

class FrameProbe {
 public:
  FrameHandler handler() {
    return [this](const Frame& f) {
      std::lock_guard lock(mutex_);
      last_ = f;
      ++count_;
    };
  }
  int count() const { return count_.load(); }
  Frame last() const {
    std::lock_guard lock(mutex_);
    return last_;
  }

 private:
  mutable std::mutex mutex_;
  Frame last_;
  std::atomic<int> count_{0};
};

// Polls `condition` until it holds or `limit` passes.
inline bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

// Waits until the probe got no frame for `quiet` in a row (within `limit`):
// proof that a delivery ended, as far as a test can have one.
inline bool WaitQuiet(const FrameProbe& probe, std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int seen = probe.count();
  auto since = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (probe.count() != seen) {
      seen = probe.count();
      since = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - since >= quiet) {
      return true;
    }
  }
  return false;
}

// Peak signal-to-noise ratio of two pictures of equal size, in dB.
inline double Psnr(const Frame& a, const Frame& b) {
  const auto x = a.image(), y = b.image();
  if (x.size() != y.size() || x.empty()) return 0.0;
  double sum = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double d = double(x[i]) - double(y[i]);
    sum += d * d;
  }
  const double mse = sum / double(x.size());
  return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// 127.0.0.1 as the records carry addresses.
inline std::uint32_t LoopbackValue() { return htonl(INADDR_LOOPBACK); }

}  // namespace orv::av::testing
