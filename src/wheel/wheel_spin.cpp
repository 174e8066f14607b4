/*
 * Animates the wheel on two clock timers: play_ turns it in fixed steps until a result is due,
 * then brake_ slows it to a stop and reports finished. AskToStop, ResultArrived and Refused only
 * change what SpinTick checks.
 */
#include "wheel/wheel_spin.h"

#include <cstdlib>
#include <utility>

namespace orv::wheel {

TWheelSpin::TWheelSpin(AnimationClock& clock, Events events)
    : events_(std::move(events)),
      play_(clock.CreateTimer([this] { SpinTick(); })),
      brake_(clock.CreateTimer([this] { BrakeTick(); })) {
  play_->SetInterval(kSpinIntervalMs);
  brake_->SetInterval(kBrakeIntervalMs);
}

void TWheelSpin::Draw(int angle) {
  if (events_.draw) events_.draw(angle);
}

int TWheelSpin::SectorAt(int angle) {
  // Only multiples of 45 name a sector: 0 gives 8, 45 gives 7 and 315 gives 1; any other angle
  // gives 0.
  if (angle % 45 != 0) return 0;
  int sector = 8 - angle / 45;
  if (sector == 0) sector = 8;
  return sector >= 1 && sector <= 8 ? sector : 0;
}

void TWheelSpin::Begin() {
  Draw(0);
  hitTarget_ = false;
  stepCount_ = 0;
  remainingTicks_ = kTicksWhileWaiting;
  play_->SetInterval(kSpinIntervalMs);
  play_->Start();
  spinState_ = kSpinning;
}

void TWheelSpin::AskToStop() {
  remainingTicks_ = kTicksAfterStopClick;
  play_->SetInterval(play_->Interval() + kStopClickSlowdownMs);
}

void TWheelSpin::ResultArrived(int sector) {
  targetSector_ = sector;
  remainingTicks_ = kTicksAfterResult;
}

void TWheelSpin::Refused() { hitTarget_ = true; }

void TWheelSpin::SpinTick() {
  --remainingTicks_;
  if (remainingTicks_ <= 0) {
    const int sector = SectorAt(angle_);
    if (sector != 0 && sector == targetSector_) hitTarget_ = true;
  }
  // The spin stops only when the tick budget is spent and either the target sector is under the
  // pointer or Refused was called.
  if (remainingTicks_ <= 0 && hitTarget_) {
    play_->Stop();
    if (events_.braking) events_.braking();
    brake_->Start();
    return;
  }
  if (std::abs(angle_) >= 360) angle_ = 0;
  angle_ += kSpinDegrees;
  Draw(angle_);
}

void TWheelSpin::BrakeTick() {
  if (brake_->Interval() <= kBrakeLastIntervalMs) {
    angle_ += kBrakeDegrees;
    Draw(angle_);
    ++stepCount_;
    // Until kBrakeFastSteps steps are done, the next one comes after 1 ms. After that each wait
    // grows by kBrakeSlowdownMs, and once it passes kBrakeLastIntervalMs the next tick ends the
    // brake.
    brake_->SetInterval(stepCount_ >= kBrakeFastSteps ? brake_->Interval() + kBrakeSlowdownMs : 1);
    return;
  }
  brake_->Stop();
  brake_->SetInterval(kBrakeIntervalMs);
  spinState_ = kIdle;
  if (events_.finished) events_.finished();
}

}  // namespace orv::wheel
