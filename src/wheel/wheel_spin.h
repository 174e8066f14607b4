#pragma once
// The spin of the wheel: the spin timer `Timer_Play` turns the wheel 15° per
// tick until the server's result is in and its sector is under the pointer,
// then the brake timer `Tm_J` turns it 45° further in nine slowing steps.
//
// The client never picks a sector: it only turns until the sector of the
// spin result comes round. Angles are whole degrees, clockwise on screen;
// sector 8 is under the pointer at 0° and 360°, sector 7 at 45°, sector 1 at
// 315°. No widgets here: the window draws and reacts through Events.
#include <functional>
#include <memory>

#include "wheel/animation_clock.h"

namespace orv::wheel {

class TWheelSpin {
 public:
  static constexpr int kIdle = 1;
  static constexpr int kSpinning = 2;
  static constexpr int kSpinIntervalMs = 30;
  static constexpr int kSpinDegrees = 15;
  static constexpr int kTicksWhileWaiting = 100000;  // spins until a result or a stop click
  static constexpr int kTicksAfterResult = 150;
  static constexpr int kTicksAfterStopClick = 5;
  static constexpr int kStopClickSlowdownMs = 30;  // added to the spin interval
  static constexpr int kBrakeIntervalMs = 30;
  static constexpr int kBrakeDegrees = 5;
  static constexpr int kBrakeLastIntervalMs = 81;  // a longer interval ends the brake
  static constexpr int kBrakeFastSteps = 5;
  static constexpr int kBrakeSlowdownMs = 20;

  struct Events {
    std::function<void(int angle)> draw;  // redraw the wheel at this angle
    std::function<void()> braking;        // the spin timer stopped, the brake starts
    std::function<void()> finished;       // the wheel is at rest: the spin is over
  };

  TWheelSpin(AnimationClock& clock, Events events);
  TWheelSpin(const TWheelSpin&) = delete;
  TWheelSpin& operator=(const TWheelSpin&) = delete;

  // A new spin: draws the wheel at 0° (the angle itself keeps its value and
  // wraps on the first tick), then spins until a result and a stop click.
  void Begin();
  // The user asks to stop: five more ticks at a slower pace, then the wheel
  // stops as soon as the target sector is under the pointer.
  void AskToStop();
  // A successful spin result: 150 more ticks, then stop at `sector`.
  void ResultArrived(int sector);
  // A refused spin: the wheel stops wherever it is once the ticks run out.
  void Refused();

  void SpinTick();
  void BrakeTick();

  // The sector under the pointer at `angle`: 8 − angle/45 for multiples of
  // 45 (0 read as 8); 0 when no sector is exactly under it.
  static int SectorAt(int angle);

  int Angle() const { return angle_; }
  int TargetSector() const { return targetSector_; }
  bool HitTarget() const { return hitTarget_; }
  int SpinState() const { return spinState_; }
  int StepCount() const { return stepCount_; }
  int RemainingTicks() const { return remainingTicks_; }
  AnimationTimer& Timer_Play() { return *play_; }
  AnimationTimer& Tm_J() { return *brake_; }

 private:
  void Draw(int angle);

  Events events_;
  std::unique_ptr<AnimationTimer> play_;
  std::unique_ptr<AnimationTimer> brake_;
  int angle_ = 0;
  int targetSector_ = 0;
  bool hitTarget_ = false;
  int spinState_ = kIdle;
  int stepCount_ = 0;
  int remainingTicks_ = 0;  // the spin timer's count-down
};

}  // namespace orv::wheel
