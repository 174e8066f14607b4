#pragma once
// The timers of the wheel's animation behind an interface, so that tests can
// run the spin and the brake on a clock they advance themselves.
//
// A timer ticks every Interval() ms while active. Setting the interval of an
// active timer starts its period anew from that moment, as a window timer
// whose interval changes does.
#include <functional>
#include <memory>

namespace orv::wheel {

class AnimationTimer {
 public:
  virtual ~AnimationTimer() = default;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual bool Active() const = 0;
  virtual void SetInterval(int milliseconds) = 0;
  virtual int Interval() const = 0;
};

class AnimationClock {
 public:
  virtual ~AnimationClock() = default;
  // A stopped timer with an interval of 1000 ms that calls `onTick`.
  virtual std::unique_ptr<AnimationTimer> CreateTimer(std::function<void()> onTick) = 0;
};

// Timers of the Qt event loop (precise timers: the brake runs at 1 ms steps).
AnimationClock& QtAnimationClock();

}  // namespace orv::wheel
