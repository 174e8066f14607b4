// The wheel game's client: its requests byte for byte at a peer on loopback,
// the keep-alive timer, the five logouts when the game closes, and the
// receive queue that takes only the game server's datagrams.
#include "wheel/game_wheel_client.h"

#include <gtest/gtest.h>

#include "support/test_app.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "im/forged_sender.h"
#include "im/le_bytes.h"
#include "support/fake_packet_client.h"
#include "transport/loopback_helpers.h"

namespace orv::wheel {
namespace {

using orv::testing::FakePacketClient;
using orv::testing::LeBytes;
using orv::testing::SentRecord;
using transport::PackUdpClient;
using transport::QueueEntry;
using transport::testing::FastOptions;
using transport::testing::Inbox;
using transport::testing::Loopback;

using Bytes = std::vector<std::uint8_t>;

// Both values end up in every expected request. The session key's four bytes all differ, so a key
// written in the wrong byte order fails the byte comparison.
constexpr std::int32_t kUser = 4242;
constexpr std::int32_t kSessionKey = 0x01020304;

using orv::testing::EnsureApp;
using orv::testing::RunUntil;

// Copies the first four bytes into an int32 in the host's byte order, which matches LeBytes only
// on a little-endian host. A record shorter than four bytes gives 0, so a short record such as the
// marker is never counted as a command.
std::int32_t CommandOf(const Bytes& b) {
  std::int32_t cmd = 0;
  if (b.size() >= 4) std::memcpy(&cmd, b.data(), 4);
  return cmd;
}

// Inbox records are strings, so they are turned into bytes to compare with the expectations built
// by LeBytes.
Bytes AsBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Spin, keep-alive and logout requests all share this 12-byte shape: command, user and key, each a
// little-endian int32. The cases below use 30111, 30104 and 30103 for them.
Bytes SessionRequest(std::int32_t cmd, std::int32_t key) { return LeBytes().i32(cmd).i32(kUser).i32(key); }

// Wakes the test when the client's receive queue gets a record.
class QueueWaiter {
 public:
  // The flag is set under the mutex, and wait_for checks it before it sleeps. So a wake-up that
  // comes between Peek and the wait is not lost.
  explicit QueueWaiter(transport::ReceiveQueue& q) : queue_(q) {
    queue_.SetWakeUp([this] {
      std::lock_guard lock(mutex_);
      woken_ = true;
      cv_.notify_all();
    });
  }
  // Clears the callback so the queue cannot call into a waiter that has been destroyed.
  ~QueueWaiter() { queue_.SetWakeUp(nullptr); }
  QueueWaiter(const QueueWaiter&) = delete;
  QueueWaiter& operator=(const QueueWaiter&) = delete;

  // The next record, taken from the queue.
  std::optional<std::string> Take() {
    std::unique_lock lock(mutex_);
    QueueEntry e;
    // Peek comes first, so a record queued before Take is returned at once. Each wake-up resets
    // the flag and peeks again. If no wake-up comes within kPatience, the result is nullopt.
    while (!queue_.Peek(e)) {
      if (!cv_.wait_for(lock, transport::testing::kPatience, [&] { return woken_; })) return std::nullopt;
      woken_ = false;
    }
    // The bytes are copied out before Pop, so the returned string does not depend on the entry's
    // storage after it is removed.
    std::string record(reinterpret_cast<const char*>(e.data), static_cast<std::size_t>(e.length));
    queue_.Pop();
    return record;
  }

 private:
  transport::ReceiveQueue& queue_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = false;
};

// The game client on a real packet client, talking to a peer on 127.0.0.1.
class GameOnLoopback : public ::testing::Test {
 protected:
  // The peer plays the game server and every datagram it gets lands in serverInbox. The recorder
  // wraps the client's own packet client and records each send while it still goes out, so a test
  // can check both what was sent and what arrived.
  void SetUp() override {
    EnsureApp();
    peer = std::make_unique<PackUdpClient>(FastOptions());
    peer->SetReceiveHandler(serverInbox.Handler());
    peer->SetActive(1);
    ASSERT_TRUE(peer->IsActive());
    local = std::make_shared<PackUdpClient>(FastOptions());
    recorder = std::make_shared<FakePacketClient>(local);
  }

  // Building the game client must switch its packet client on, and local shows whether that
  // happened.
  std::unique_ptr<TGameWheelClient> NewClient(int keepAliveMs = TGameWheelClient::kKeepAliveIntervalMs) {
    auto c = std::make_unique<TGameWheelClient>(recorder, keepAliveMs);
    EXPECT_TRUE(local->IsActive());
    return c;
  }

  // Waits until at least count records have reached the peer, then returns all of them in the
  // order they arrived. The check is not fatal, so on a timeout the caller's size assertion
  // reports the shortfall.
  std::vector<Bytes> Arrived(std::size_t count) {
    EXPECT_TRUE(serverInbox.WaitForCount(count));
    std::vector<Bytes> out;
    for (const auto& r : serverInbox.Items()) out.push_back(AsBytes(r.record));
    return out;
  }

  Inbox serverInbox;
  std::unique_ptr<PackUdpClient> peer;
  std::shared_ptr<PackUdpClient> local;
  std::shared_ptr<FakePacketClient> recorder;
};

// Each case clears the recorder first, so exactly one send is expected per action. The arrival
// count grows by one per case, so all.back() is this case's datagram.
TEST_F(GameOnLoopback, EveryRequestArrivesByteForByteWithResendCount100) {
  auto client = NewClient();
  struct Case {
    const char* name;
    std::function<void(TGameWheelClient&)> send;
    Bytes expected;
  };
  const Case cases[] = {
      {"login", [&](TGameWheelClient& c) { c.Login(kUser, "secret", peer->LocalPort(), Loopback()); },
       LeBytes().i32(30101).i32(kUser).shortText(16, "secret").zeros(3)},
      {"login with a password cut to 16 bytes",
       [&](TGameWheelClient& c) { c.Login(kUser, "abcdefghijklmnopq", peer->LocalPort(), Loopback()); },
       LeBytes().i32(30101).i32(kUser).shortText(16, "abcdefghijklmnop").zeros(3)},
      {"login with a password whose last character would be cut in half",
       [&](TGameWheelClient& c) {
         // The text is 15 ASCII bytes followed by a 3-byte UTF-8 character, 18 bytes in all.
         // Cutting at 16 would split that character, so only the 15 whole bytes are kept.
         c.Login(kUser, QString::fromUtf8("abcdefghijklmno中"), peer->LocalPort(), Loopback());
       },
       LeBytes().i32(30101).i32(kUser).shortText(16, "abcdefghijklmno").zeros(3)},
      {"keep-alive before the login answer", [](TGameWheelClient& c) { c.KeepAlive(); }, SessionRequest(30104, 0)},
      {"spin",
       [](TGameWheelClient& c) {
         // The key set here stays for the later keep-alive and logout cases. The keep-alive case
         // before it still carries key 0.
         c.SetSessionKey(kSessionKey);
         c.Spin();
       },
       SessionRequest(30111, kSessionKey)},
      {"keep-alive", [](TGameWheelClient& c) { c.KeepAlive(); }, SessionRequest(30104, kSessionKey)},
      {"logout", [](TGameWheelClient& c) { c.Logout(); }, SessionRequest(30103, kSessionKey)},
  };
  std::size_t arrived = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recorder->ClearSent();
    c.send(*client);
    const std::vector<SentRecord> sent = recorder->Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].address, Loopback());
    EXPECT_EQ(sent[0].port, peer->LocalPort());
    EXPECT_EQ(sent[0].resendCount, 100);
    EXPECT_EQ(sent[0].record, c.expected);
    const std::vector<Bytes> all = Arrived(++arrived);
    ASSERT_EQ(all.size(), arrived);
    EXPECT_EQ(all.back(), c.expected);
  }
}

// Destroying the client sends the logouts on the spot, since Sent is read right after reset with
// no waiting. It also switches the packet client off.
TEST_F(GameOnLoopback, ClosingTheGameSendsExactlyFiveLogouts) {
  auto client = NewClient();
  client->Login(kUser, "secret", peer->LocalPort(), Loopback());
  client->SetSessionKey(kSessionKey);
  ASSERT_TRUE(serverInbox.WaitForCount(1));
  recorder->ClearSent();

  client.reset();
  const std::vector<SentRecord> sent = recorder->Sent();
  ASSERT_EQ(sent.size(), 5u);
  for (const SentRecord& s : sent) EXPECT_EQ(s.record, SessionRequest(30103, kSessionKey));
  EXPECT_FALSE(local->IsActive());

  // Every logout left before the client closed its socket; a marker sent now
  // arrives after them.
  ASSERT_TRUE(orv::testing::SendEnvelopedFrom("127.0.0.1", peer->LocalPort(), "marker"));
  // The marker comes from another sender, so its arrival after the rest shows that the five
  // logouts had already left. The seven records are the login, five logouts and the marker, so
  // indices 1 to 5 must be the logouts.
  ASSERT_TRUE(serverInbox.WaitFor([](const auto& items) { return !items.empty() && items.back().record == "marker"; }));
  const std::vector<Bytes> all = Arrived(7);
  ASSERT_EQ(all.size(), 7u);
  for (std::size_t i = 1; i < 6; ++i) EXPECT_EQ(all[i], SessionRequest(30103, kSessionKey)) << i;
}

// The keep-alive runs from the login request on, answered or not; the
// interval is shortened here so that the timer itself drives it.
TEST_F(GameOnLoopback, KeepAliveTimerSendsAfterLoginUntilLogout) {
  // A 5 ms interval lets the real timer fire several times within RunUntil's wait. No login answer
  // comes, so the key stays 0.
  auto client = NewClient(5);
  EXPECT_FALSE(client->KeepAliveTimer().Running());
  client->Login(kUser, "secret", peer->LocalPort(), Loopback());
  EXPECT_TRUE(client->KeepAliveTimer().Running());
  const auto keepAlives = [&] {
    int n = 0;
    for (const auto& r : serverInbox.Items()) n += CommandOf(AsBytes(r.record)) == 30104;
    return n;
  };
  ASSERT_TRUE(RunUntil([&] { return keepAlives() >= 2; }));
  for (const auto& r : serverInbox.Items()) {
    const Bytes b = AsBytes(r.record);
    if (CommandOf(b) == 30104) {
      EXPECT_EQ(b, SessionRequest(30104, 0));
    }
  }
  // Logout stops the timer that Login started.
  client->Logout();
  EXPECT_FALSE(client->KeepAliveTimer().Running());
}

// A datagram claiming a different source address is refused by the channel, which the plainRefused
// counter records, so only the genuine one is queued. After Take, a size of 0 shows that nothing
// else got in.
TEST_F(GameOnLoopback, ForgedSourceNeverReachesTheQueue) {
  auto client = NewClient();
  QueueWaiter waiter(client->ReceiveQueue());
  client->Login(kUser, "secret", peer->LocalPort(), Loopback());
  ASSERT_TRUE(serverInbox.WaitForCount(1));

  ASSERT_TRUE(orv::testing::SendEnvelopedFrom("127.0.0.2", local->LocalPort(), "forged"));
  ASSERT_TRUE(orv::testing::SendEnvelopedFrom("127.0.0.1", local->LocalPort(), "genuine"));
  EXPECT_EQ(waiter.Take(), "genuine");
  EXPECT_EQ(client->ReceiveQueue().Size(), 0);
  EXPECT_EQ(local->Counters().channel.plainRefused, 1u);  // the forged one reached the client and was refused
}

// ---------------------------------------------------------------- without sockets

class GameWithFakeClient : public ::testing::Test {
 protected:
  void SetUp() override { EnsureApp(); }
  std::shared_ptr<FakePacketClient> fake = std::make_shared<FakePacketClient>();
};

// The default interval is 20000 ms and Login leaves it as it is. The accessors return the user,
// password, server address and port that Login stored.
TEST_F(GameWithFakeClient, LoginSwitchesTheTwentySecondKeepAliveOnAndLogoutOff) {
  TGameWheelClient client(fake);
  EXPECT_TRUE(fake->IsActive());
  EXPECT_EQ(client.KeepAliveTimer().Interval(), 20000);
  EXPECT_FALSE(client.KeepAliveTimer().Running());
  client.Login(kUser, "pw", 18001, 0x0100007F);
  EXPECT_TRUE(client.KeepAliveTimer().Running());
  EXPECT_EQ(client.KeepAliveTimer().Interval(), 20000);
  EXPECT_EQ(client.UserId(), kUser);
  EXPECT_EQ(client.Password(), "pw");
  EXPECT_EQ(client.ServerAddress(), 0x0100007Fu);
  EXPECT_EQ(client.ServerPort(), 18001);
  client.Logout();
  EXPECT_FALSE(client.KeepAliveTimer().Running());
}

// Before the login names the server nothing goes out (a datagram to address
// 0 would reach this host), not even the logouts of a game closed at once.
TEST_F(GameWithFakeClient, NothingIsSentBeforeTheServerIsKnown) {
  {
    // With no server known, Spin and KeepAlive return false. The logouts sent at destruction are
    // also skipped, yet the packet client is still switched off and its handler removed.
    TGameWheelClient client(fake);
    EXPECT_FALSE(client.Spin());
    EXPECT_FALSE(client.KeepAlive());
    client.Logout();
  }
  EXPECT_TRUE(fake->Sent().empty());
  EXPECT_FALSE(fake->IsActive());
  EXPECT_FALSE(fake->HasHandler());
}

// Deliver returns whether the client took the datagram. It is refused before Login and when it
// comes from any other host.
TEST_F(GameWithFakeClient, QueueTakesOnlyTheGameServersDatagramsUpToItsCapacity) {
  TGameWheelClient client(fake);
  const std::uint32_t server = 0x0302010A;
  const Bytes answer = LeBytes().i32(30112).zeros(20);
  EXPECT_EQ(client.ReceiveQueue().Capacity(), 1024);
  EXPECT_FALSE(fake->Deliver(server, 18001, answer));  // no server known yet

  client.Login(kUser, "pw", 18001, server);
  EXPECT_FALSE(fake->Deliver(0x0909090A, 18001, answer));  // another host
  EXPECT_EQ(client.ReceiveQueue().Size(), 0);
  ASSERT_TRUE(fake->Deliver(server, 18001, answer));
  QueueEntry e;
  ASSERT_TRUE(client.ReceiveQueue().Peek(e));
  EXPECT_EQ(e.address, server);
  EXPECT_EQ(e.port, 18001);
  EXPECT_EQ(Bytes(e.data, e.data + e.length), answer);

  // A full queue refuses, so that the server sends again.
  for (int i = 1; i < 1024; ++i) ASSERT_TRUE(fake->Deliver(server, 18001, answer)) << i;
  EXPECT_FALSE(fake->Deliver(server, 18001, answer));
}

}  // namespace
}  // namespace orv::wheel
