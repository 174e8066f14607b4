// What reaches the listening window: only records from the servers a manager
// talks to, only while a receiver is set, never a record too short for the
// packet header, and a full queue refuses without blocking.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "manager_test_env.h"
#include "protocol/big_room_net_mng.h"
#include "protocol/hall_net_mng.h"
#include "protocol/receive_forwarder.h"
#include "transport/receive_queue.h"

namespace orv::protocol {
namespace {

using orv::testing::FakePacketClient;
using testing::Address;
using testing::Session;

// Records what the window was handed.
struct Window {
  ReceiveFunction Receiver(bool accept = true) {
    return [this, accept](std::uint32_t address, std::uint16_t port, const std::uint8_t* data, std::int32_t length) {
      std::lock_guard lock(mutex);
      records.emplace_back(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
      addresses.push_back(address);
      ports.push_back(port);
      changed.notify_all();
      return accept;
    };
  }
  bool WaitForCount(std::size_t n) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, transport::testing::kPatience, [&] { return records.size() >= n; });
  }
  std::size_t Count() {
    std::lock_guard lock(mutex);
    return records.size();
  }
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> records;
  std::vector<std::uint32_t> addresses;
  std::vector<std::uint16_t> ports;
};

const std::string kRecord = testing::Bytes(20).i32(0, 1042).str();

TEST(ReceivePath, TheHallHandsOnOnlyRecordsFromItsServersWhileAReceiverIsSet) {
  Session s;
  s.cfg->ServerIp = Address("10.0.0.1");
  s.cfg->Servers[0].Ip = Address("10.0.0.1");
  s.cfg->Servers[3].Ip = Address("10.0.0.4");
  s.session->HallPort = 7001;
  auto client = std::make_shared<FakePacketClient>();
  THallNetMng mng(*s.cfg, *s.session, client);
  Window window;

  // No receiver yet: dropped (refused, so a record that wants acknowledgement comes again).
  EXPECT_FALSE(client->Deliver(Address("10.0.0.1"), 7001, kRecord));
  mng.SetReceiver(window.Receiver());

  struct Case {
    const char* name;
    std::uint32_t source;
    std::string record;
    bool handedOn;
  };
  const std::vector<Case> cases = {
      {"the server in use", Address("10.0.0.1"), kRecord, true},
      {"another configured server", Address("10.0.0.4"), kRecord, true},
      {"a forged source", Address("10.9.9.9"), kRecord, false},
      {"address 0", 0, kRecord, false},
      {"an empty record", Address("10.0.0.1"), std::string(), false},
      {"a record shorter than the packet header", Address("10.0.0.1"), std::string(11, 'x'), false},
      {"the shortest whole record", Address("10.0.0.1"), std::string(12, 'x'), true},
  };
  std::size_t handed = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(client->Deliver(c.source, 7001, c.record), c.handedOn);
    if (c.handedOn) ++handed;
    ASSERT_EQ(window.Count(), handed);
    if (c.handedOn) {
      EXPECT_EQ(window.records.back(), c.record);
      EXPECT_EQ(window.addresses.back(), c.source);
      EXPECT_EQ(window.ports.back(), 7001);
    }
  }

  // A server the login probes may answer from then on.
  EXPECT_FALSE(client->Deliver(Address("10.0.0.7"), 6201, kRecord));
  mng.ProbeServer(Address("10.0.0.7"));
  EXPECT_TRUE(client->Deliver(Address("10.0.0.7"), 6201, kRecord));

  // The receiver's own answer is what the packet client gets.
  Window refusing;
  mng.SetReceiver(refusing.Receiver(false));
  EXPECT_FALSE(client->Deliver(Address("10.0.0.1"), 7001, kRecord));
  EXPECT_EQ(refusing.Count(), 1u);

  mng.SetReceiver({});
  EXPECT_FALSE(client->Deliver(Address("10.0.0.1"), 7001, kRecord));
}

TEST(ReceivePath, TheRoomFollowsServerIpToTheRoomServer) {
  Session s;
  s.cfg->ServerIp = Address("10.0.0.1");  // the hall server, before the room entry
  s.session->RoomInfo.roomPort = 7003;
  auto client = std::make_shared<FakePacketClient>();
  TBigRoomNetMng mng(*s.cfg, *s.session, {client, nullptr, nullptr, [](int) {}});
  Window window;
  mng.SetReceiver(window.Receiver());

  EXPECT_TRUE(client->Deliver(Address("10.0.0.1"), 7003, kRecord));
  EXPECT_FALSE(client->Deliver(Address("10.0.0.2"), 7003, kRecord));
  s.cfg->ServerIp = Address("10.0.0.2");  // the room entry moved to the room server
  ASSERT_TRUE(mng.EnterRoom());
  EXPECT_TRUE(client->Deliver(Address("10.0.0.2"), 7003, kRecord));
  EXPECT_EQ(window.Count(), 2u);
}

TEST(ReceivePath, AReplacedReceiverIsNeverCalledOnceSetReceiverReturns) {
  ReceiveForwarder forwarder;
  forwarder.Sources().Allow(Address("10.0.0.1"));
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> attempts{0};
  std::thread io([&] {  // the packet client's thread, delivering without pause
    while (!stop) {
      forwarder.Forward(Address("10.0.0.1"), 1, reinterpret_cast<const std::uint8_t*>(kRecord.data()),
                        static_cast<std::int32_t>(kRecord.size()));
      ++attempts;
    }
  });
  // Waits (without sleeping) until the I/O thread has made a few more attempts.
  auto letItRun = [&] {
    const std::uint64_t from = attempts.load();
    while (attempts.load() < from + 3) std::this_thread::yield();
  };
  for (int round = 0; round < 200; ++round) {
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto retired = std::make_shared<std::atomic<bool>>(false);
    auto misuse = std::make_shared<std::atomic<bool>>(false);
    forwarder.SetReceiver([calls, retired, misuse](std::uint32_t, std::uint16_t, const std::uint8_t*, std::int32_t) {
      if (*retired) *misuse = true;  // its window would be gone by now
      ++*calls;
      return true;
    });
    while (*calls == 0) std::this_thread::yield();
    forwarder.SetReceiver({});
    *retired = true;
    letItRun();
    EXPECT_FALSE(*misuse) << "round " << round;
  }
  stop = true;
  io.join();
}

// End to end on loopback: a room manager with a small receive queue, the room
// server at 127.0.0.1 and a forger at 127.0.0.2.
TEST(ReceivePathLoopback, ForgedShortAndFloodingDatagramsNeitherReachTheQueueNorBlockIt) {
  Session s;
  testing::Peer server("127.0.0.1");
  testing::RawSender sameHost("127.0.0.1");
  testing::RawSender forger("127.0.0.2");
  ASSERT_TRUE(server.Up());
  ASSERT_TRUE(sameHost.Up());
  ASSERT_TRUE(forger.Up());
  s.session->RoomInfo.roomPort = server.Port();

  auto udp = std::make_shared<transport::PackUdpClient>(transport::testing::FastOptions());
  TBigRoomNetMng mng(*s.cfg, *s.session, {udp, nullptr, nullptr, [](int) {}});
  transport::ReceiveQueue queue;
  queue.Init(8);
  std::mutex mutex;
  std::condition_variable changed;
  int offers = 0;
  mng.SetReceiver([&](std::uint32_t address, std::uint16_t port, const std::uint8_t* data, std::int32_t length) {
    const bool pushed = queue.Push(0, address, data, length, port);
    std::lock_guard lock(mutex);
    ++offers;
    changed.notify_all();
    return pushed;
  });
  auto waitForOffers = [&](int n) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, transport::testing::kPatience, [&] { return offers >= n; });
  };

  const std::uint16_t port = udp->LocalPort();
  const std::string forged = testing::Bytes(20).i32(0, 1051).str();
  const std::string genuine = testing::Bytes(20).i32(0, 1042).str();
  // The forger's record and a truncated one go first; the genuine record
  // behind them shows they were handled and refused.
  ASSERT_TRUE(forger.SendRecord(port, forged));
  ASSERT_TRUE(sameHost.SendRecord(port, "abc"));
  ASSERT_TRUE(sameHost.SendRecord(port, genuine));
  ASSERT_TRUE(waitForOffers(1));
  transport::QueueEntry entry;
  ASSERT_TRUE(queue.Peek(entry));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry.data), static_cast<std::size_t>(entry.length)), genuine);
  queue.Pop();
  EXPECT_FALSE(queue.Peek(entry));

  // A flood fills the queue; the rest is refused at once.
  constexpr int kFlood = 300;
  for (int i = 0; i < kFlood; ++i) server.client->Send(transport::testing::Loopback(), port, 1, genuine.data(), 20);
  ASSERT_TRUE(waitForOffers(1 + kFlood));
  EXPECT_EQ(queue.Size(), 8);
  EXPECT_EQ(queue.Dropped(), static_cast<std::uint64_t>(kFlood - 8));
  while (queue.Peek(entry)) queue.Pop();
  // And the queue takes records again once the window has caught up.
  server.client->Send(transport::testing::Loopback(), port, 60, genuine.data(), 20);
  ASSERT_TRUE(waitForOffers(2 + kFlood));
  EXPECT_EQ(queue.Size(), 1);
}

}  // namespace
}  // namespace orv::protocol
