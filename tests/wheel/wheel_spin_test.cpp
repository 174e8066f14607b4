// The spin and the brake of the wheel on a clock the test advances: where the
// wheel stops for each sector, the pace after a stop click, the brake's nine
// steps, and a refused spin.
#include "wheel/wheel_spin.h"

#include <gtest/gtest.h>

#include <vector>

#include "wheel/fake_animation_clock.h"

namespace orv::wheel {
namespace {

using orv::testing::FakeAnimationClock;

struct Drawn {
  std::int64_t at = 0;
  int angle = 0;
};

class WheelSpinTest : public ::testing::Test {
 protected:
  // Spin ticks so far (the draw calls of the spin timer, not of the brake).
  int SpinTicks() const { return spinTicks; }
  // Ticks until `n` further spin ticks have run (or the brake started).
  void Ticks(int n) {
    const int target = spinTicks + n;
    ASSERT_TRUE(clock.AdvanceUntil([&] { return spinTicks >= target || brakes > 0; }));
  }

  FakeAnimationClock clock;
  std::vector<Drawn> drawn;
  int spinTicks = 0;
  int brakes = 0;
  int finishes = 0;
  std::int64_t brakeStartedAt = -1;
  int angleAtBrake = -1;
  int ticksAtBrake = -1;
  TWheelSpin spin{clock, TWheelSpin::Events{[this](int angle) {
                                              drawn.push_back({clock.Now(), angle});
                                              if (spin.Timer_Play().Active() &&
                                                  spin.SpinState() == TWheelSpin::kSpinning && !spin.Tm_J().Active())
                                                ++spinTicks;
                                            },
                                            [this] {
                                              ++brakes;
                                              ++spinTicks;  // the tick that found the sector
                                              brakeStartedAt = clock.Now();
                                              angleAtBrake = spin.Angle();
                                              ticksAtBrake = spinTicks;
                                            },
                                            [this] { ++finishes; }}};
};

TEST(WheelSectorTest, SectorUnderThePointerForEachAngle) {
  const struct {
    int angle, sector;
  } cases[] = {{0, 8},   {45, 7},  {90, 6}, {135, 5}, {180, 4}, {225, 3}, {270, 2},
               {315, 1}, {360, 8}, {15, 0}, {30, 0},  {100, 0}, {405, 0}, {-45, 0}};
  for (const auto& c : cases) EXPECT_EQ(TWheelSpin::SectorAt(c.angle), c.sector) << c.angle;
}

TEST_F(WheelSpinTest, StartsAtAngleZeroAndTurnsFifteenDegreesEvery30Ms) {
  spin.Begin();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].angle, 0);
  EXPECT_EQ(spin.SpinState(), TWheelSpin::kSpinning);
  clock.Advance(30 * 30);
  ASSERT_EQ(drawn.size(), 31u);
  for (std::size_t i = 1; i < drawn.size(); ++i) {
    EXPECT_EQ(drawn[i].at, static_cast<std::int64_t>(30 * i));
    EXPECT_EQ(drawn[i].angle, static_cast<int>((15 * i - 1) % 360 + 1)) << "angles stay within 15..360";
  }
  clock.Advance(3600000);
  EXPECT_EQ(brakes, 0) << "without a result the wheel keeps turning";
}

// For every sector and several moments of arrival: the wheel stops the first
// time, after the result and 150 ticks, that the sector is under the pointer,
// then brakes 45° further.
TEST_F(WheelSpinTest, AResultStopsTheWheelAtItsSectorAfter150TicksThenBrakes45Degrees) {
  for (int sector = 1; sector <= 8; ++sector) {
    for (int ticksBefore : {0, 1, 7, 23, 40}) {
      SCOPED_TRACE(::testing::Message() << "sector " << sector << " after " << ticksBefore << " ticks");
      brakes = finishes = 0;
      spin.Begin();
      Ticks(ticksBefore);
      spin.ResultArrived(sector);
      const int ticksAtResult = spinTicks;
      ASSERT_TRUE(clock.AdvanceUntil([&] { return finishes > 0; }));
      const int stopAngle = sector == 8 ? 360 : 360 - 45 * sector;
      EXPECT_EQ(angleAtBrake, stopAngle);
      const int ticksAfterResult = ticksAtBrake - ticksAtResult;
      EXPECT_GE(ticksAfterResult, 150);
      EXPECT_LT(ticksAfterResult, 150 + 24) << "not the first time the sector came round";
      EXPECT_EQ(spin.Angle(), stopAngle + 45);
      EXPECT_EQ(spin.SpinState(), TWheelSpin::kIdle);
      EXPECT_FALSE(spin.Timer_Play().Active());
      EXPECT_FALSE(spin.Tm_J().Active());
    }
  }
}

TEST_F(WheelSpinTest, SectorThreeStopsAt225ThenComesToRestAt270) {
  spin.Begin();
  spin.ResultArrived(3);
  ASSERT_TRUE(clock.AdvanceUntil([&] { return brakes > 0; }));
  EXPECT_EQ(angleAtBrake, 225);
  // The 150th tick looks at 75° (149 steps of 15°); 225° is under the
  // pointer at the 160th.
  EXPECT_EQ(ticksAtBrake, 160);
  ASSERT_TRUE(clock.AdvanceUntil([&] { return finishes > 0; }));
  EXPECT_EQ(spin.Angle(), 270);
}

TEST_F(WheelSpinTest, TheBrakeMakesNineFiveDegreeStepsAtSlowingIntervals) {
  spin.Begin();
  spin.ResultArrived(5);
  ASSERT_TRUE(clock.AdvanceUntil([&] { return brakes > 0; }));
  const std::size_t first = drawn.size();
  ASSERT_TRUE(clock.AdvanceUntil([&] { return finishes > 0; }));
  ASSERT_EQ(drawn.size() - first, 9u);
  const int gaps[9] = {30, 1, 1, 1, 1, 21, 41, 61, 81};
  std::int64_t at = brakeStartedAt;
  for (std::size_t i = 0; i < 9; ++i) {
    at += gaps[i];
    EXPECT_EQ(drawn[first + i].at, at) << "step " << i;
    EXPECT_EQ(drawn[first + i].angle, angleAtBrake + 5 * static_cast<int>(i + 1));
  }
  EXPECT_EQ(spin.StepCount(), 9);
  EXPECT_EQ(spin.Tm_J().Interval(), 30) << "the brake's interval is set back for the next spin";
}

TEST_F(WheelSpinTest, AfterAStopClickTheWheelTurns15DegreesPer60Ms) {
  spin.Begin();
  clock.Advance(300);
  spin.AskToStop();
  const std::size_t first = drawn.size();
  const std::int64_t clickedAt = clock.Now();
  clock.Advance(60 * 40);  // no result: the wheel keeps turning, slower
  ASSERT_GE(drawn.size() - first, 40u);
  for (std::size_t i = first; i < first + 40; ++i) {
    EXPECT_EQ(drawn[i].at - clickedAt, static_cast<std::int64_t>(60 * (i - first + 1)));
    const int previous = drawn[i - 1].angle % 360;
    EXPECT_EQ(drawn[i].angle, previous + 15);
  }
  EXPECT_EQ(brakes, 0) << "no result yet: no sector to stop at";

  // A result after the stop click counts 150 ticks anew, at the slower pace.
  spin.ResultArrived(2);
  const std::int64_t resultAt = clock.Now();
  ASSERT_TRUE(clock.AdvanceUntil([&] { return brakes > 0; }));
  EXPECT_EQ(angleAtBrake, 270);
  EXPECT_GE(brakeStartedAt - resultAt, 150 * 60);
}

TEST_F(WheelSpinTest, ARefusedSpinTurnsUntilTheClickThenStopsAfterFiveTicks) {
  spin.Begin();
  Ticks(3);
  spin.Refused();
  clock.Advance(30 * 1000);
  EXPECT_EQ(brakes, 0) << "the wheel keeps turning until the user clicks";
  const int before = spinTicks;
  spin.AskToStop();
  ASSERT_TRUE(clock.AdvanceUntil([&] { return brakes > 0; }));
  EXPECT_EQ(ticksAtBrake - before, 5);
  ASSERT_TRUE(clock.AdvanceUntil([&] { return finishes > 0; }));
  EXPECT_EQ(spin.SpinState(), TWheelSpin::kIdle);
}

TEST_F(WheelSpinTest, ANewSpinClearsTheStopFlagAndTheBrakeSteps) {
  spin.Begin();
  spin.ResultArrived(8);
  ASSERT_TRUE(clock.AdvanceUntil([&] { return finishes > 0; }));
  EXPECT_EQ(spin.Angle(), 405) << "rest 45° past 360";
  drawn.clear();
  spin.Begin();
  EXPECT_FALSE(spin.HitTarget());
  EXPECT_EQ(spin.StepCount(), 0);
  EXPECT_EQ(spin.Angle(), 405) << "the angle itself is not reset";
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].angle, 0);
  clock.Advance(30);
  EXPECT_EQ(spin.Angle(), 15) << "the first tick wraps the angle";
}

}  // namespace
}  // namespace orv::wheel
