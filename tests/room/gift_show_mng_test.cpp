// The gift show's pacing on an injected clock: one line of every running
// gift per step, steps more than 100 ms apart, the twelfth gift behind the
// first, and the switch that empties the queues.
#include <gtest/gtest.h>

#include "room/gift_show_mng.h"

namespace orv::room {
namespace {

using namespace std::chrono_literals;

struct GiftShowFixture : ::testing::Test {
  // A gift of `units` lines named "<name><k>".
  void Give(const QString& name, int units) {
    show.SelectQueue();
    for (int k = 1; k <= units; ++k) show.AddLine(name + QString::number(k));
  }
  TGiftShowMng::Clock::time_point now = TGiftShowMng::Clock::time_point{} + 1h;
  TGiftShowMng show{[this] { return now; }};
};

TEST_F(GiftShowFixture, RunningGiftsAreShownSideBySideOneLinePerStep) {
  Give(QStringLiteral("a"), 2);
  EXPECT_EQ(show.ReleaseDue(), QStringLiteral("<div>a1</div>"));
  Give(QStringLiteral("b"), 3);  // while a's second line still waits
  EXPECT_EQ(show.CurrentQueue(), 1);
  struct Step {
    std::chrono::milliseconds after;
    const char* shown;
  };
  const Step steps[] = {
      {50ms, ""},   // too soon: nothing
      {100ms, ""},  // 100 ms since the last step is not more than 100 ms
      {101ms, "<div>a2</div><div>b1</div>"},
      {150ms, "<div>b2</div>"},
      {150ms, "<div>b3</div>"},
      {150ms, ""},  // nothing left
  };
  auto last = now;
  for (const Step& s : steps) {
    now = last + s.after;
    const QString shown = show.ReleaseDue();
    EXPECT_EQ(shown, QString::fromUtf8(s.shown)) << s.after.count();
    if (!shown.isEmpty()) last = now;
  }
  EXPECT_TRUE(show.Empty());
}

TEST_F(GiftShowFixture, TheTwelfthGiftWaitsBehindTheFirstInQueueZero) {
  for (int g = 0; g < TGiftShowMng::kQueueCount; ++g) Give(QStringLiteral("g%1_").arg(g), 2);
  Give(QStringLiteral("late"), 1);
  EXPECT_EQ(show.CurrentQueue(), 0);
  const QString first = show.Release();
  EXPECT_TRUE(first.startsWith(QStringLiteral("<div>g0_1</div><div>g1_1</div>"))) << first.toStdString();
  EXPECT_EQ(first.count(QStringLiteral("<div>")), TGiftShowMng::kQueueCount);
  EXPECT_TRUE(show.Release().startsWith(QStringLiteral("<div>g0_2</div><div>g1_2</div>")));
  EXPECT_EQ(show.Release(), QStringLiteral("<div>late1</div>"));
  EXPECT_EQ(show.Release(), QString());
}

TEST_F(GiftShowFixture, ClearingDropsTheRemainingLinesOfEveryGift) {
  Give(QStringLiteral("ten"), 10);
  Give(QStringLiteral("two"), 2);
  EXPECT_EQ(show.ReleaseDue(), QStringLiteral("<div>ten1</div><div>two1</div>"));
  show.Clear();
  EXPECT_TRUE(show.Empty());
  now += 1s;
  EXPECT_EQ(show.ReleaseDue(), QString());
  // A gift after the switch starts at queue 0 again.
  Give(QStringLiteral("new"), 1);
  EXPECT_EQ(show.CurrentQueue(), 0);
  now += 1s;
  EXPECT_EQ(show.ReleaseDue(), QStringLiteral("<div>new1</div>"));
}

}  // namespace
}  // namespace orv::room
