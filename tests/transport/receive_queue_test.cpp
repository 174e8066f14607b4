#include "transport/receive_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orv::transport {
namespace {

bool PushText(ReceiveQueue& q, const std::string& text, std::uint16_t port = 7) {
  return q.Push(1, 0x0100007F, text.data(), static_cast<std::int32_t>(text.size()), port);
}

std::string PeekText(ReceiveQueue& q) {
  QueueEntry e;
  if (!q.Peek(e)) return "<empty>";
  return std::string(reinterpret_cast<const char*>(e.data), static_cast<std::size_t>(e.length));
}

TEST(ReceiveQueue, GivesRecordsOldestFirstWithTheirSender) {
  ReceiveQueue q;
  q.Init(8);
  ASSERT_TRUE(PushText(q, "first", 1001));
  ASSERT_TRUE(PushText(q, "second", 1002));
  QueueEntry e;
  ASSERT_TRUE(q.Peek(e));
  EXPECT_EQ(e.kind, 1);
  EXPECT_EQ(e.address, 0x0100007Fu);
  EXPECT_EQ(e.port, 1001);
  EXPECT_EQ(PeekText(q), "first");  // Peek does not remove
  q.Pop();
  EXPECT_EQ(PeekText(q), "second");
  q.Pop();
  EXPECT_FALSE(q.Peek(e));
  q.Pop();  // popping an empty queue is harmless
  EXPECT_EQ(q.Size(), 0);
}

TEST(ReceiveQueue, FullQueueRefusesTheNewestAndCountsIt) {
  ReceiveQueue q;
  q.Init(3);
  for (const char* t : {"a", "b", "c"}) ASSERT_TRUE(PushText(q, t));
  EXPECT_FALSE(PushText(q, "d"));
  EXPECT_FALSE(PushText(q, "e"));
  EXPECT_EQ(q.Dropped(), 2u);
  EXPECT_EQ(PeekText(q), "a");
  q.Pop();
  EXPECT_TRUE(PushText(q, "f"));  // room again after a Pop
  std::string all;
  for (std::string t; (t = PeekText(q)) != "<empty>"; q.Pop()) all += t;
  EXPECT_EQ(all, "bcf");
}

TEST(ReceiveQueue, BytesAreBoundedToo) {
  ReceiveQueue q;
  q.Init(100, 10);
  EXPECT_TRUE(PushText(q, "123456"));
  EXPECT_FALSE(PushText(q, "12345"));
  EXPECT_TRUE(PushText(q, "1234"));
  q.Pop();
  EXPECT_TRUE(PushText(q, "12345"));
  EXPECT_EQ(q.Dropped(), 1u);
}

TEST(ReceiveQueue, EntryStaysValidUntilPopWhileTheProducerGoesOn) {
  ReceiveQueue q;
  q.Init(2);
  PushText(q, std::string(5000, 'x'));
  QueueEntry e;
  ASSERT_TRUE(q.Peek(e));
  PushText(q, std::string(5000, 'y'));  // fills the other slot, not ours
  EXPECT_EQ(e.data[0], 'x');
  EXPECT_EQ(e.data[4999], 'x');
}

TEST(ReceiveQueue, WakesOnlyOnTheEdgeFromEmptyAndAgainAfterAnEmptyPeek) {
  ReceiveQueue q;
  q.Init(8);
  int wakes = 0;
  q.SetWakeUp([&] { ++wakes; });
  PushText(q, "1");
  PushText(q, "2");
  EXPECT_EQ(wakes, 1);
  q.Pop();
  q.Pop();
  PushText(q, "3");  // the consumer has not seen the queue empty yet
  EXPECT_EQ(wakes, 1);
  q.Pop();
  QueueEntry e;
  EXPECT_FALSE(q.Peek(e));  // re-arms
  PushText(q, "4");
  EXPECT_EQ(wakes, 2);
}

TEST(ReceiveQueue, WakeUpSetLateStillSeesWaitingRecords) {
  ReceiveQueue q;
  q.Init(8);
  PushText(q, "early");
  int wakes = 0;
  q.SetWakeUp([&] { ++wakes; });
  EXPECT_EQ(wakes, 1);
}

// A consumer that sleeps between wake-ups, as an event loop does: it waits for
// the callback, drains until Peek is false, and waits again. Every record
// must arrive, in order, without a wake-up being lost.
TEST(ReceiveQueue, NoWakeUpIsLostBetweenProducerAndConsumerThreads) {
  constexpr int kRecords = 50000;
  ReceiveQueue q;
  q.Init(64);
  std::mutex m;
  std::condition_variable cv;
  bool woken = false;
  q.SetWakeUp([&] {
    std::lock_guard lock(m);
    woken = true;
    cv.notify_one();
  });

  std::thread producer([&] {
    for (int i = 0; i < kRecords;) {
      if (q.Push(1, 0, &i, sizeof i, 0))
        ++i;
      else
        std::this_thread::yield();
    }
  });

  int expected = 0;
  bool inOrder = true;
  while (expected < kRecords) {
    {
      std::unique_lock lock(m);
      // A lost wake-up would leave the consumer here until the deadline.
      if (!cv.wait_for(lock, std::chrono::seconds(30), [&] { return woken; })) break;
      woken = false;
    }
    QueueEntry e;
    while (q.Peek(e)) {
      int value = 0;
      std::memcpy(&value, e.data, sizeof value);
      inOrder = inOrder && value == expected;
      ++expected;
      q.Pop();
    }
  }
  producer.join();
  EXPECT_EQ(expected, kRecords);
  EXPECT_TRUE(inOrder);
}

}  // namespace
}  // namespace orv::transport
