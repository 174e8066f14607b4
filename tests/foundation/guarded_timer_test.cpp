#include "foundation/guarded_timer.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/test_app.h"

namespace orv::foundation {
namespace {

using orv::testing::EnsureApp;
using orv::testing::RunUntil;

TEST(TsTimer, StartsOnlyWithIntervalEnabledAndHandler) {
  EnsureApp();
  TsTimer timer;
  EXPECT_EQ(timer.Interval(), 1000);
  EXPECT_TRUE(timer.Enabled());
  EXPECT_FALSE(timer.Running());  // no handler yet
  timer.SetOnTimer([] {});
  EXPECT_TRUE(timer.Running());
  timer.SetEnabled(false);
  EXPECT_FALSE(timer.Running());
  timer.SetInterval(5);
  EXPECT_FALSE(timer.Running());
  timer.SetEnabled(true);
  EXPECT_TRUE(timer.Running());
  timer.SetInterval(0);
  EXPECT_FALSE(timer.Running());
  timer.SetInterval(-3);
  EXPECT_FALSE(timer.Running());
  timer.SetInterval(1);
  timer.SetOnTimer(nullptr);
  EXPECT_FALSE(timer.Running());
}

// The handler opens a nested event loop (as a modal box does) that lasts
// several intervals, once as it is and once after restarting its own timer
// (which gives the timer a new system timer). Ticks meanwhile are dropped.
TEST(TsTimer, HandlerIsNotReenteredWhileItRuns) {
  EnsureApp();
  for (const bool restartInside : {false, true}) {
    TsTimer timer;
    int calls = 0;
    int depth = 0;
    int deepest = 0;
    bool busySeen = false;
    timer.SetInterval(1);
    timer.SetOnTimer([&] {
      ++calls;
      deepest = std::max(deepest, ++depth);
      busySeen = timer.Busy();
      if (calls == 1) {
        if (restartInside) timer.SetInterval(1);
        // A witness timer of the same interval started after ours: by its
        // fifth tick ours has come due several times.
        QEventLoop modal;
        QTimer witness;
        int witnessTicks = 0;
        QObject::connect(&witness, &QTimer::timeout, [&] {
          if (++witnessTicks == 5) modal.quit();
        });
        witness.start(1);
        modal.exec();
        EXPECT_EQ(calls, 1) << "re-entered, restart inside: " << restartInside;
      }
      --depth;
    });
    ASSERT_TRUE(RunUntil([&] { return calls >= 3; })) << restartInside;
    EXPECT_EQ(deepest, 1);
    EXPECT_TRUE(busySeen);
    EXPECT_FALSE(timer.Busy());
  }
}

TEST(TsTimer, ErrorsOfTheHandlerAreSwallowed) {
  EnsureApp();
  TsTimer timer;
  int calls = 0;
  timer.SetInterval(1);
  timer.SetOnTimer([&] {
    ++calls;
    if (calls == 1) throw std::runtime_error("bad tick");
    if (calls == 2) throw 42;
  });
  ASSERT_TRUE(RunUntil([&] { return calls >= 3; }));
  EXPECT_FALSE(timer.Busy());
}

TEST(TsTimer, HandlerMayReplaceItselfOrDestroyTheTimer) {
  EnsureApp();
  auto timer = std::make_unique<TsTimer>();
  int firstCalls = 0;
  int secondCalls = 0;
  timer->SetInterval(1);
  timer->SetOnTimer([&] {
    ++firstCalls;
    auto payload = std::make_shared<int>(7);  // lives in the replaced handler
    timer->SetOnTimer([&, payload] {
      secondCalls += *payload == 7 ? 1 : 100;
      timer.reset();  // destroyed inside its own handler
    });
  });
  ASSERT_TRUE(RunUntil([&] { return timer == nullptr; }));
  EXPECT_EQ(firstCalls, 1);
  EXPECT_EQ(secondCalls, 1);
}

TEST(TsTimer, RefusedTimerRaisesTheError) {
  EnsureApp();
  std::string error;
  // A thread without an event loop cannot have timers.
  std::thread([&] {
    TsTimer timer;
    try {
      timer.SetOnTimer([] {});
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
  }).join();
  EXPECT_EQ(error, "Not enough timers available");
}

}  // namespace
}  // namespace orv::foundation
