// The bus between the processes of a site: subject patterns, and the same
// behaviour from the in-process bus and from the NATS bus on a nats-server
// started on a free loopback port.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nats_server_process.h"
#include "server/bus/in_process_bus.h"
#include "server/bus/nats_bus.h"
#include "server_test_env.h"

namespace orv::server::bus {
namespace {

using namespace std::chrono_literals;

// Per the cases, * matches exactly one non-empty token, > matches one or more trailing tokens, and
// a pattern without wildcards must match every token.
TEST(SubjectTest, PatternsMatchAsNatsDoes) {
  struct Case {
    const char* pattern;
    const char* subject;
    bool matches;
  } cases[] = {
      {"orv.room.301.hall", "orv.room.301.hall", true},
      {"orv.room.301.hall", "orv.room.302.hall", false},
      {"orv.room.*.hall", "orv.room.302.hall", true},
      {"orv.room.*.hall", "orv.room.302.hall.x", false},
      {"orv.room.*", "orv.room", false},
      {"orv.>", "orv.room.302.hall", true},
      {"orv.>", "orv", false},
      {"orv.room", "orv.room.301", false},
      {"orv.*.x", "orv..x", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SubjectMatches(c.pattern, c.subject), c.matches) << c.pattern << " " << c.subject;
}

// Helpers that convert between text and the wire byte types so payloads can be compared as
// strings.
wire::Bytes B(const std::string& s) { return wire::Bytes(s.begin(), s.end()); }
std::string S(wire::ByteView v) { return std::string(v.begin(), v.end()); }

// What a subscriber heard, waited for.
class Heard {
 public:
  // The handler captures this, so a Heard must outlive its subscription; the tests declare Heard
  // objects before the subscriptions, which are therefore destroyed first.
  Bus::Handler Handler() {
    return [this](const std::string& subject, wire::ByteView payload) {
      std::lock_guard lock(mutex_);
      got_.push_back(subject + "=" + S(payload));
      changed_.notify_all();
    };
  }
  std::vector<std::string> WaitFor(std::size_t n) {
    std::unique_lock lock(mutex_);
    // The wait is capped at kPatience and returns whatever arrived, so a missing message fails the
    // comparison instead of hanging the test.
    changed_.wait_for(lock, server::testing::kPatience, [&] { return got_.size() >= n; });
    return got_;
  }
  std::size_t Count() {
    std::lock_guard lock(mutex_);
    return got_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> got_;
};

// Both implementations behind one fixture.
class BusTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // The parameter picks the bus: false uses the in-process bus, true starts a nats-server
    // process and connects to it.
    if (!GetParam()) {
      bus_ = std::make_unique<InProcessBus>();
      return;
    }
    nats_ = std::make_unique<server::testing::NatsServerProcess>();
    ASSERT_TRUE(nats_->Running()) << "nats-server did not start (" << server::testing::kNatsServer << ")";
    std::string error;
    bus_ = NatsBus::Connect(nats_->Url(), "bus-test", &error);
    ASSERT_TRUE(bus_) << error;
  }
  // Every subscription made so far takes effect before the next publish.
  void Settle() {
    // The in-process bus needs no settling; on NATS, Flush waits for a server round trip so
    // earlier subscriptions are registered before the next publish.
    if (auto* n = dynamic_cast<NatsBus*>(bus_.get())) {
      ASSERT_TRUE(n->Flush(5s));
    }
  }
  std::unique_ptr<server::testing::NatsServerProcess> nats_;
  std::unique_ptr<Bus> bus_;
};

TEST_P(BusTest, PublishedMessagesReachMatchingSubscribersInOrder) {
  Heard rooms, hall301, other;
  auto a = bus_->Subscribe("orv.room.*.hall", rooms.Handler());
  auto b = bus_->Subscribe("orv.room.301.hall", hall301.Handler());
  auto c = bus_->Subscribe("orv.site", other.Handler());
  Settle();
  bus_->Publish("orv.room.301.hall", wire::view(B("one")));
  bus_->Publish("orv.room.302.hall", wire::view(B("two")));
  bus_->Publish("orv.room.301.hall", wire::view(B("three")));
  EXPECT_EQ(rooms.WaitFor(3),
            (std::vector<std::string>{"orv.room.301.hall=one", "orv.room.302.hall=two", "orv.room.301.hall=three"}));
  EXPECT_EQ(hall301.WaitFor(2), (std::vector<std::string>{"orv.room.301.hall=one", "orv.room.301.hall=three"}));
  // A marker on the other subject shows that nothing else was coming.
  bus_->Publish("orv.site", wire::view(B("end")));
  EXPECT_EQ(other.WaitFor(1), (std::vector<std::string>{"orv.site=end"}));
  // The other publishes went out before the marker, so once the marker has arrived hall301 should
  // hold only its two messages.
  EXPECT_EQ(hall301.Count(), 2u);
}

TEST_P(BusTest, AnEndedSubscriptionHearsNothingMore) {
  Heard kept, ended;
  auto keep = bus_->Subscribe("orv.x", kept.Handler());
  auto end = bus_->Subscribe("orv.x", ended.Handler());
  Settle();
  bus_->Publish("orv.x", wire::view(B("1")));
  ASSERT_EQ(ended.WaitFor(1).size(), 1u);
  // Ending the subscription before the second publish means ended must stay at one message while
  // kept receives both.
  end.reset();
  bus_->Publish("orv.x", wire::view(B("2")));
  EXPECT_EQ(kept.WaitFor(2).size(), 2u);
  EXPECT_EQ(ended.Count(), 1u);
}

TEST_P(BusTest, AServerHearsWhatIsPublishedOnItsSubjectsInOrder) {
  Heard heard;
  const Bus::Handler note = heard.Handler();
  // A Serve handler that returns an empty optional sends no reply, yet it still receives published
  // messages.
  auto serving = bus_->Serve("orv.broadcast.*", [&](const std::string& subject, wire::ByteView payload) {
    note(subject, payload);
    return std::optional<wire::Bytes>{};
  });
  Settle();
  bus_->Publish("orv.broadcast.released", wire::view(B("1")));
  bus_->Publish("orv.broadcast.claim", wire::view(B("2")));
  EXPECT_EQ(heard.WaitFor(2), (std::vector<std::string>{"orv.broadcast.released=1", "orv.broadcast.claim=2"}));
}

TEST_P(BusTest, RequestsGetTheAnswerOfTheSubscriberThatServesThem) {
  // The subscriber for another room stays silent; the one for 302 answers.
  auto silent =
      bus_->Serve("orv.admit.*", [](const std::string& subject, wire::ByteView) -> std::optional<wire::Bytes> {
        // This pattern also matches orv.admit.302 but stays silent there, so the 302 request gets
        // the other server's answer.
        if (subject != "orv.admit.301") return std::nullopt;
        return B("301 here");
      });
  auto serving = bus_->Serve("orv.admit.302", [](const std::string&, wire::ByteView payload) {
    return std::optional<wire::Bytes>(B("302 got " + S(payload)));
  });
  Settle();
  const auto answer = bus_->Request("orv.admit.302", wire::view(B("u1")), 5s);
  ASSERT_TRUE(answer);
  EXPECT_EQ(S(wire::view(*answer)), "302 got u1");
  const auto first = bus_->Request("orv.admit.301", wire::view(B("u2")), 5s);
  ASSERT_TRUE(first);
  EXPECT_EQ(S(wire::view(*first)), "301 here");
  // Nobody serves room 999: no answer, and no long wait for it on NATS (the
  // server says at once that nobody listens).
  const auto start = std::chrono::steady_clock::now();
  // Nothing serves orv.ping.999, so the request yields nothing; the time check shows it ends
  // before its 3 s timeout.
  EXPECT_FALSE(bus_->Request("orv.ping.999", wire::view(B("?")), 3s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

// Names the two instances InProcess and Nats in test output.
INSTANTIATE_TEST_SUITE_P(Buses, BusTest, ::testing::Values(false, true), [](const ::testing::TestParamInfo<bool>& p) {
  return p.param ? std::string("Nats") : std::string("InProcess");
});

TEST(InProcessBusTest, AFullQueueDropsAndCountsInsteadOfGrowing) {
  // Built with 2, the size the test relies on for the waiting queue.
  InProcessBus bus(2);
  std::mutex gate;
  // The test holds gate, so the first delivery blocks inside the handler and the later publishes
  // have to queue.
  std::unique_lock hold(gate);
  Heard heard;
  auto sub = bus.Subscribe("s", [&](const std::string& subject, wire::ByteView payload) {
    std::lock_guard wait(gate);  // the first message waits here until released
    heard.Handler()(subject, payload);
  });
  bus.Publish("s", wire::view(B("1")));
  // The delivery thread may have taken the first already; at most two wait.
  for (int i = 2; i <= 5; ++i) bus.Publish("s", wire::view(B(std::to_string(i))));
  // Five are published; at most one is held in the handler and two are queued, so at least two are
  // dropped.
  EXPECT_GE(bus.Dropped(), 2u);
  // Releasing the gate lets the blocked delivery and the queued ones through.
  hold.unlock();
  EXPECT_GE(heard.WaitFor(2).size(), 2u);
}

TEST(NatsBusTest, ARequestWhileTheServerIsAwayFailsWithoutWaitingForItsTimeout) {
  auto nats = std::make_unique<server::testing::NatsServerProcess>();
  ASSERT_TRUE(nats->Running());
  std::string error;
  auto bus = NatsBus::Connect(nats->Url(), "away-test", &error);
  ASSERT_TRUE(bus) << error;
  // Destroying the process object stops the nats-server under the connected bus.
  nats.reset();  // the server goes away
  const auto until = std::chrono::steady_clock::now() + server::testing::kPatience;
  while (bus->Connected() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  ASSERT_FALSE(bus->Connected());
  // A worker asking now is told no at once, not after a minute.
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_FALSE(bus->Request("orv.admit.301", wire::view(B("x")), std::chrono::minutes(1)));
  // The request has a one-minute timeout; ending well under 30 s shows it failed without waiting.
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(30));
}

TEST(NatsBusTest, AnUnreachableServerIsReportedAtConnect) {
  std::string error;
  // A free port, so nothing listens on it and the connect must fail.
  const auto port = server::testing::FreeTcpPort();
  EXPECT_FALSE(NatsBus::Connect("nats://127.0.0.1:" + std::to_string(port), "t", &error));
  // The error text names NATS, so the caller can tell where the failure came from.
  EXPECT_NE(error.find("NATS"), std::string::npos) << error;
}

}  // namespace
}  // namespace orv::server::bus
