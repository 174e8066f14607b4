// A site on several processes, driven through the client's own managers: a
// hall and two room processes (real orvella-server children) on one
// database, talking through a nats-server. Each test starts its own site.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "../server/loopback_udp.h"
#include "../server_e2e/room_client.h"
#include "av/relay_protocol.h"
#include "server/media/media_relay.h"
#include "server/storage/storage.h"
#include "site_processes.h"
#include "support_site/test_database.h"
#include "wire/records/room_gifts.h"
#include "wire/records/room_loudspeaker.h"
#include "wire/records/room_mics.h"

namespace orv::server {
namespace {

// Every test on its own new database, on SQLite and (as Postgres/…, with the
// test cluster) on PostgreSQL.
class SiteFlowsTest : public ::testing::TestWithParam<site_testing::Backend> {
 protected:
  void SetUp() override {
    EnsureApp();
    database_ = std::make_unique<site_testing::TestDatabase>(GetParam());
    if (!database_->Available()) GTEST_SKIP() << "no PostgreSQL test cluster (ORV_TEST_PG_URL_FILE)";
    site_ = std::make_unique<testing::Site>(database_->Target());
    ASSERT_TRUE(site_->Ready()) << site_->Hall().Output() << site_->A().Output() << site_->B().Output();
  }
  void TearDown() override {
    users_.clear();
    site_.reset();
  }

  // A user logged in at the hall whose room window talks to `rooms`.
  RoomClient& User(std::int32_t id, testing::ServerProcess& rooms, const char* password = "123456") {
    users_.push_back(std::make_unique<RoomClient>(site_->Hall().Port("probe"), rooms.Port("presence"), resolver_));
    EXPECT_EQ(users_.back()->LogIn(id, QString::fromUtf8(password)), 0) << id;
    return *users_.back();
  }
  RoomClient& InRoom(std::int32_t id, std::int32_t roomId, testing::ServerProcess& rooms,
                     const char* password = "123456") {
    RoomClient& u = User(id, rooms, password);
    EXPECT_EQ(u.Enter(roomId), 0) << id << " in " << roomId;
    return u;
  }

  // Tries `done` every 50 ms within the tests' patience, for what another
  // process changes with no event the test can wait on (its heartbeats come
  // once a second); whether it came true.
  static bool PollUntil(const std::function<bool()>& done) {
    for (const auto until = std::chrono::steady_clock::now() + testing::kPatience;
         std::chrono::steady_clock::now() < until;) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Waits until the hall's page counts `n` users on line.
  std::int64_t WaitForHallCount(std::int64_t n) {
    httplib::Client web("127.0.0.1", site_->Hall().Port("web"));
    const std::string want = "当前在线 <b>" + std::to_string(n) + "</b>";
    const bool counted = PollUntil([&] {
      auto page = web.Get("/hall");
      return page && page->status == 200 && page->body.find(want) != std::string::npos;
    });
    if (counted) return n;
    ADD_FAILURE() << "the hall page never counted " << n;
    return -1;
  }

  testing::TempDir dir_;
  std::unique_ptr<site_testing::TestDatabase> database_;
  std::unique_ptr<testing::Site> site_;
  DottedResolver resolver_;
  std::vector<std::unique_ptr<RoomClient>> users_;
};

TEST_P(SiteFlowsTest, ALoudspeakerMessageFromOneProcessReachesTheOther) {
  RoomClient& speaker = InRoom(10001, 301, site_->A());
  RoomClient& listener = InRoom(10003, 305, site_->B());

  ASSERT_TRUE(speaker.Hall().Loudspeaker(QStringLiteral("小明"), QStringLiteral("大家好")));
  const auto paid = Exactly<wire::LoudspeakerAnswer>(speaker.RoomInbox().Take(952));
  EXPECT_TRUE(paid.done());
  const auto shout = Exactly<wire::LoudspeakerMessage>(listener.RoomInbox().Take(951));
  EXPECT_EQ(shout.roomId, 301);
  EXPECT_EQ(shout.sender.userId, 10001);
  EXPECT_EQ(shout.text, "大家好");
  // Its own room hears it once, not once per process.
  EXPECT_TRUE(speaker.RoomInbox().Take(951));
  EXPECT_EQ(listener.RoomInbox().CountOf(951), 0u);
}

// One account cannot sit in two rooms at once (entering one leaves the
// other, across processes too), so the account pays for gifts in process A
// while gifts in process B credit it as the owner of B's room, at the same
// time: its ledger must still be one chain, never below zero.
TEST_P(SiteFlowsTest, OneAccountChargedInBothProcessesAtOnceKeepsOneLedgerChain) {
  RoomClient& payer = InRoom(10005, 301, site_->A());  // owns room 305 of process B
  RoomClient& receiverA = InRoom(10001, 301, site_->A());
  RoomClient& giverB = InRoom(10004, 305, site_->B());
  RoomClient& receiverB = InRoom(10003, 305, site_->B());
  (void)receiverA;
  (void)receiverB;

  // 40 gold microphones at 100 from 3,000 gold (and what B brings in): some
  // must be refused; 40 roses in B, each giving the owner one gold.
  constexpr int kGifts = 40;
  for (int i = 0; i < kGifts; ++i) {
    ASSERT_TRUE(payer.Hall().GiveGift(10001, 10, 1));
    ASSERT_TRUE(giverB.Hall().GiveGift(10003, 1, 1));
  }
  int given = 0, refused = 0;
  while (given + refused < kGifts) {
    const auto r = payer.RoomInbox().TakeAny({wire::GiftGiven::kCmd, wire::GiftRefused::kCmd});
    ASSERT_TRUE(r) << given << " given, " << refused << " refused";
    if (wire::peekCmd(wire::view(r->second)) == wire::GiftRefused::kCmd) {
      ++refused;
    } else if (Exactly<wire::GiftGiven>(r).giverId == 10005) {
      ++given;
    }
  }
  int roses = 0;
  while (roses < kGifts) {
    const auto r = giverB.RoomInbox().Take(wire::GiftGiven::kCmd);
    ASSERT_TRUE(r) << roses << " roses";
    if (Exactly<wire::GiftGiven>(r).giverId == 10004) ++roses;
  }
  // On a new database 3,000 gold and the roses' 40 pay for 30 of them; the
  // rest is refused, never overspent (a shared database may hold less).
  EXPECT_GT(refused, 0);
  EXPECT_GT(given, 0);

  StorageOptions o;
  o.path = site_->Db();
  Storage data(o);
  const std::vector<LedgerEntry> ledger = data.Money().Ledger(10005);
  ASSERT_FALSE(ledger.empty());
  std::int64_t gold = 0;
  int paidRows = 0, ownerRows = 0;
  for (const LedgerEntry& e : ledger) {
    EXPECT_EQ(e.goldAfter, gold + e.goldDelta) << "row " << e.entryId << " " << e.reason;
    EXPECT_GE(e.goldAfter, 0) << "row " << e.entryId;
    gold = e.goldAfter;
    paidRows += e.reason == "gift given";
    ownerRows += e.reason == "gift in own room";
  }
  EXPECT_EQ(paidRows, given);
  EXPECT_EQ(ownerRows, kGifts);
  EXPECT_EQ(data.Money().BalanceOf(10005)->gold, gold);
}

TEST_P(SiteFlowsTest, AUserKickedInAProcessIsRefusedAtItsNextLogin) {
  RoomClient& admin = InRoom(10000, 301, site_->A(), "admin888");
  RoomClient& kicked = InRoom(10006, 301, site_->A());
  ASSERT_TRUE(admin.Room().ManageUser(0, 10006, 0, 0));
  EXPECT_EQ(Exactly<wire::ManageUser>(kicked.RoomInbox().Take(1051)).kind, wire::ManageKind::Kick);
  // The hall admits him again; the room's process refuses him.
  EXPECT_EQ(kicked.Enter(301), static_cast<int>(wire::LoginResult::KickedRecently));
  // Another process's room takes him.
  EXPECT_EQ(kicked.Enter(305), 0) << "B does not know of A's kick: it is for A's room only";
}

TEST_P(SiteFlowsTest, ARoomProcessKilledAndStartedAgainServesItsRoomsAgain) {
  RoomClient& inA = InRoom(10001, 301, site_->A());
  RoomClient& inB = InRoom(10003, 305, site_->B());
  RoomClient& alsoB = InRoom(10004, 305, site_->B());
  EXPECT_EQ(WaitForHallCount(3), 3);

  site_->B().Kill();
  // Its users leave the pages' counts within the liveness time (3 s).
  const auto killed = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForHallCount(1), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - killed, std::chrono::seconds(5));
  // Nobody serves 305 now: the hall says so at once.
  EXPECT_EQ(inB.Enter(305), 100 + static_cast<int>(wire::RoomEntryResult::NotOpen));
  // A goes on: its user's loudspeaker is paid and heard in his room.
  ASSERT_TRUE(inA.Hall().Loudspeaker(QStringLiteral("小明"), QStringLiteral("还在")));
  EXPECT_TRUE(Exactly<wire::LoudspeakerAnswer>(inA.RoomInbox().Take(952)).done());

  site_->B().Restart();
  ASSERT_TRUE(site_->B().Ready()) << site_->B().Output();
  // The hall learns that B serves its rooms again from B's first heartbeat,
  // which can reach it just after B says it is ready: until then the hall
  // refuses 305 as not open (and charges nothing), as above.
  const int notOpen = 100 + static_cast<int>(wire::RoomEntryResult::NotOpen);
  int entered = notOpen;
  PollUntil([&] { return (entered = inB.Enter(305)) != notOpen; });
  EXPECT_EQ(entered, 0);
  EXPECT_EQ(alsoB.Enter(305), 0);
  EXPECT_EQ(WaitForHallCount(3), 3);
}

TEST_P(SiteFlowsTest, TheBroadcastMicHasOneHolderInTheWholeSite) {
  RoomClient& admin = InRoom(10000, 301, site_->A(), "admin888");
  RoomClient& agent = InRoom(10007, 305, site_->B());  // type 35 has the broadcast right too
  ASSERT_TRUE(admin.Hall().RequestBroadcastMic());
  EXPECT_EQ(Exactly<wire::BroadcastMicAnswer>(admin.RoomInbox().Take(6002)).result, 0);
  EXPECT_EQ(Exactly<wire::BroadcastStateNotice>(agent.RoomInbox().Take(6005)).userId, 10000);

  ASSERT_TRUE(agent.Hall().RequestBroadcastMic());
  EXPECT_NE(Exactly<wire::BroadcastMicAnswer>(agent.RoomInbox().Take(6002)).result, 0) << "held in the other process";

  ASSERT_TRUE(admin.Hall().ReleaseBroadcastMic());
  EXPECT_EQ(Exactly<wire::BroadcastStoppedNotice>(admin.RoomInbox().Take(6004)).userId, 10000);
  EXPECT_EQ(Exactly<wire::BroadcastStateNotice>(agent.RoomInbox().Take(6005)).userId, 0);
  ASSERT_TRUE(agent.Hall().RequestBroadcastMic());
  EXPECT_EQ(Exactly<wire::BroadcastMicAnswer>(agent.RoomInbox().Take(6002)).result, 0);
  // A newcomer in the first process hears who holds it.
  RoomClient& newcomer = InRoom(10001, 301, site_->A());
  EXPECT_EQ(Exactly<wire::BroadcastStateNotice>(newcomer.RoomInbox().Take(6005)).userId, 10007);
}

// A UDP socket of the test speaking the media relay's protocol.
class RelaySocket : public testing::LoopbackUdp {
 public:
  explicit RelaySocket(std::uint16_t relayPort) : port_(relayPort) {}
  void Send(const std::uint8_t* data, std::size_t n) { SendTo(port_, data, n); }
  void Say(av::RelayMessage::Kind kind, RoomClient& u) {
    const av::RelayMessage m{kind, u.Id(), {av::MediaProof::Kind::kRoomSession, u.Session().SessionKey}};
    const auto b = m.encode();
    Send(b.data(), b.size());
  }
  // The next datagram within `wait`; empty without one.
  std::vector<std::uint8_t> Receive(std::chrono::milliseconds wait) {
    return LoopbackUdp::Receive(static_cast<int>(wait.count()));
  }

 private:
  std::uint16_t port_;
};

TEST_P(SiteFlowsTest, TheMediaRelayOfAMediaProcessAsksTheRoomProcessesWhoMayPublish) {
  // The media role in this program, on the site's bus and database.
  ServerOptions o = testing::TestOptions(dir_);
  o.dbPath = site_->Db();
  o.roles = static_cast<unsigned>(Role::Media);
  o.nats = site_->Nats();
  o.mediaEphemeralPorts = true;
  ServerApp media(o);
  std::string error;
  ASSERT_TRUE(media.Start(&error)) << error;
  const std::uint16_t mic0 = media.Media()->LocalPort(MediaPorts::kPublic[0]);

  RoomClient& speaker = InRoom(10001, 301, site_->A());
  RoomClient& listener = InRoom(10002, 301, site_->A());
  RoomClient& elsewhere = InRoom(10003, 305, site_->B());
  ASSERT_TRUE(speaker.Room().MicRequest(2, 0));
  ASSERT_EQ(Exactly<wire::MicRequestAnswer>(speaker.RoomInbox().Take(2132)).kind, wire::MicState::Public);

  RelaySocket pub(mic0), sub(mic0), other(mic0), intruder(mic0);
  pub.Say(av::RelayMessage::Kind::kHello, speaker);
  intruder.Say(av::RelayMessage::Kind::kHello, listener);  // holds no microphone
  sub.Say(av::RelayMessage::Kind::kSubscribe, listener);
  other.Say(av::RelayMessage::Kind::kSubscribe, elsewhere);
  // The listener hears who publishes in his room once the relay took both.
  std::vector<std::uint8_t> source;
  for (int i = 0; i < 50 && source.empty(); ++i) {
    source = sub.Receive(std::chrono::milliseconds(100));
    if (source.empty()) sub.Say(av::RelayMessage::Kind::kSubscribe, listener);
  }
  const auto said = av::RelayMessage::decode(source);
  ASSERT_TRUE(said);
  EXPECT_EQ(said->kind, av::RelayMessage::Kind::kSource);
  EXPECT_EQ(said->userId, 10001);

  std::uint8_t rtp[20] = {0x80, av::RelayMessage::kVideoPayloadType};
  intruder.Send(rtp, sizeof rtp);
  pub.Send(rtp, sizeof rtp);
  const auto got = sub.Receive(testing::kPatience);
  EXPECT_EQ(got.size(), sizeof rtp) << "the speaker's stream reaches his room";
  EXPECT_TRUE(sub.Receive(std::chrono::milliseconds(0)).empty()) << "the intruder's does not";
  EXPECT_TRUE(other.Receive(std::chrono::milliseconds(0)).empty()) << "another room's user gets nothing";
  media.Stop();
}

ORV_ON_EVERY_BACKEND(SiteFlowsTest);

}  // namespace
}  // namespace orv::server
