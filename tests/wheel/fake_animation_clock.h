#pragma once
// An animation clock the test advances by hand: timers fire in the order of
// their due times, each at its own due time, as the event loop's timers would
// with no delay at all.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "wheel/animation_clock.h"

namespace orv::testing {

class FakeAnimationClock final : public wheel::AnimationClock {
 public:
  std::unique_ptr<wheel::AnimationTimer> CreateTimer(std::function<void()> onTick) override {
    auto t = std::make_unique<Timer>(*this, std::move(onTick));
    timers_.push_back(t.get());
    return t;
  }

  std::int64_t Now() const { return now_; }

  // Runs every tick due within the next `ms` milliseconds.
  void Advance(std::int64_t ms) {
    const std::int64_t end = now_ + ms;
    while (Timer* next = NextDue(end)) {
      now_ = next->due;
      next->due = now_ + next->interval;
      next->onTick();
    }
    now_ = end;
  }
  // Advances tick by tick until `done` holds; false if it did not within `limitMs`.
  bool AdvanceUntil(const std::function<bool()>& done, std::int64_t limitMs = 3600000) {
    const std::int64_t end = now_ + limitMs;
    while (!done()) {
      Timer* next = NextDue(end);
      if (!next) return false;
      now_ = next->due;
      next->due = now_ + next->interval;
      next->onTick();
    }
    return true;
  }

 private:
  struct Timer final : wheel::AnimationTimer {
    Timer(FakeAnimationClock& c, std::function<void()> tick) : clock(c), onTick(std::move(tick)) {}
    ~Timer() override { std::erase(clock.timers_, this); }
    void Start() override {
      active = true;
      due = clock.now_ + interval;
    }
    void Stop() override { active = false; }
    bool Active() const override { return active; }
    void SetInterval(int milliseconds) override {
      interval = std::max(1, milliseconds);
      if (active) due = clock.now_ + interval;
    }
    int Interval() const override { return interval; }

    FakeAnimationClock& clock;
    std::function<void()> onTick;
    bool active = false;
    int interval = 1000;
    std::int64_t due = 0;
  };

  Timer* NextDue(std::int64_t end) {
    Timer* best = nullptr;
    for (Timer* t : timers_)
      if (t->active && t->due <= end && (!best || t->due < best->due)) best = t;
    return best;
  }

  std::int64_t now_ = 0;
  std::vector<Timer*> timers_;
};

}  // namespace orv::testing
