#include "foundation/guarded_timer.h"

#include <stdexcept>

namespace orv::foundation {

TsTimer::TsTimer() {
  QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
}

TsTimer::~TsTimer() {
  *alive_ = false;
  enabled_ = false;
  timer_.stop();
}

void TsTimer::SetInterval(int milliseconds) {
  interval_ = milliseconds;
  restart();
}

void TsTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  restart();
}

void TsTimer::SetOnTimer(std::function<void()> handler) {
  onTimer_ = std::move(handler);
  restart();
}

void TsTimer::restart() {
  timer_.stop();
  if (interval_ <= 0 || !enabled_ || !onTimer_) return;
  timer_.start(interval_);
  // A refused timer still reads as active; its id tells.
  if (timer_.timerId() <= 0) throw std::runtime_error("Not enough timers available");
}

void TsTimer::tick() {
  if (busy_ || !onTimer_) return;
  busy_ = true;
  const std::shared_ptr<bool> alive = alive_;
  // A copy, so that the handler may replace itself while it runs.
  const std::function<void()> handler = onTimer_;
  try {
    handler();
  } catch (...) {
    // A failing tick must not end the program; the next tick runs as usual.
  }
  if (*alive) busy_ = false;
}

}  // namespace orv::foundation
