/*
 * Backs each AnimationTimer with its own QTimer and hands out one process-wide QtClock that
 * creates them.
 */
#include "wheel/animation_clock.h"

#include <QTimer>

namespace orv::wheel {
namespace {

class QtTimer final : public AnimationTimer {
 public:
  explicit QtTimer(std::function<void()> onTick) {
    timer_.setTimerType(Qt::PreciseTimer);
    // Meets the AnimationClock rule that a new timer is stopped at 1000 ms; a QTimer does not run
    // until start is called.
    timer_.setInterval(1000);
    QObject::connect(&timer_, &QTimer::timeout, [tick = std::move(onTick)] { tick(); });
  }
  void Start() override { timer_.start(); }
  void Stop() override { timer_.stop(); }
  bool Active() const override { return timer_.isActive(); }
  void SetInterval(int milliseconds) override {
    timer_.setInterval(milliseconds);
    // QTimer::start restarts a running timer, so the next tick comes one full new interval after
    // the change.
    if (timer_.isActive()) timer_.start();  // the period starts anew
  }
  int Interval() const override { return timer_.interval(); }

 private:
  QTimer timer_;
};

class QtClock final : public AnimationClock {
 public:
  std::unique_ptr<AnimationTimer> CreateTimer(std::function<void()> onTick) override {
    return std::make_unique<QtTimer>(std::move(onTick));
  }
};

}  // namespace

AnimationClock& QtAnimationClock() {
  static QtClock clock;
  return clock;
}

}  // namespace orv::wheel
