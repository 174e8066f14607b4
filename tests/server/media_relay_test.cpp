#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "av/relay_protocol.h"
#include "fake_media_grants.h"
#include "loopback_udp.h"
#include "server/app/server_app.h"
#include "server/media/media_relay.h"
#include "server/media/relay_port.h"
#include "server_test_env.h"

namespace orv::server::media {
namespace {

using av::RelayMessage;
using namespace std::chrono_literals;
using Clock = RelayPort::Clock;

constexpr std::uint32_t kLoopback = FakeMediaGrants::kLoopback;
constexpr std::uint16_t kMic3 = MediaPorts::kPrivateBase + 3;

// A message with the proof of the user's room session the stand-in knows.
std::vector<std::uint8_t> Message(RelayMessage::Kind kind, std::int32_t user,
                                  av::MediaProof proof = {av::MediaProof::Kind::kRoomSession, 0}) {
  if (proof.kind == av::MediaProof::Kind::kRoomSession && proof.value == 0) proof.value = FakeMediaGrants::KeyOf(user);
  const auto m = RelayMessage{kind, user, proof}.encode();
  return {m.begin(), m.end()};
}
std::vector<std::uint8_t> Hello(std::int32_t user) { return Message(RelayMessage::Kind::kHello, user); }
std::vector<std::uint8_t> Subscribe(std::int32_t user) { return Message(RelayMessage::Kind::kSubscribe, user); }
std::vector<std::uint8_t> Rtp(std::uint8_t payloadType = RelayMessage::kVideoPayloadType) {
  std::vector<std::uint8_t> p(40, 0);
  p[0] = 0x80;
  p[1] = payloadType;
  return p;
}

// One relay port driven with an injected clock; publishers and receivers are
// loopback endpoints told apart by their port numbers.
struct PortFixture : ::testing::Test {
  FakeMediaGrants grants;
  Clock::time_point now = Clock::now();
  RelayOutput out;

  std::vector<Endpoint> Send(RelayPort& port, Endpoint from, const std::vector<std::uint8_t>& d) {
    port.OnDatagram(from, d, now, out);
    return out.forwardTo;
  }
  static Endpoint At(std::uint16_t port, std::uint32_t ip = kLoopback) { return {ip, port}; }
};

TEST_F(PortFixture, StreamReachesTheReceiversOfThePublishersRoomOnly) {
  // Rooms 301 and 302 both use private microphone 3; each hears its own holder.
  grants.Enter(1, 301);
  grants.Enter(2, 302);
  grants.Enter(11, 301);
  grants.Enter(12, 301);
  grants.Enter(21, 302);
  grants.Grant(1, kMic3);
  grants.Grant(2, kMic3);
  RelayPort port(kMic3, false, grants);
  Send(port, At(1000), Hello(1));
  Send(port, At(2000), Hello(2));
  Send(port, At(1100), Subscribe(11));
  Send(port, At(1200), Subscribe(12));
  Send(port, At(2100), Subscribe(21));
  // The publisher's own receiving socket subscribes too: he sees himself come back.
  Send(port, At(1001), Subscribe(1));

  EXPECT_EQ(Send(port, At(1000), Rtp()), (std::vector<Endpoint>{At(1001), At(1100), At(1200)}));
  EXPECT_EQ(Send(port, At(2000), Rtp(RelayMessage::kAudioPayloadType)), (std::vector<Endpoint>{At(2100)}));
}

TEST_F(PortFixture, OnlyTheGrantedUserAtHisOwnAddressPublishes) {
  grants.Enter(1, 301);
  grants.Enter(5, 301);
  grants.Enter(11, 301);
  grants.Grant(1, kMic3);
  RelayPort port(kMic3, false, grants);
  Send(port, At(1100), Subscribe(11));

  struct Case {
    const char* what;
    Endpoint from;
    std::int32_t helloUser;  // 0: no hello at all
  } cases[] = {
      {"RTP without a hello", At(3000), 0},
      {"a user without the microphone", At(3001), 5},
      {"the holder's id from another address", At(3002, 0x0A000001), 1},
  };
  for (const Case& c : cases) {
    if (c.helloUser != 0) Send(port, c.from, Hello(c.helloUser));
    EXPECT_TRUE(Send(port, c.from, Rtp()).empty()) << c.what;
  }
  EXPECT_EQ(port.Refused(), 3u);
  Send(port, At(1000), Hello(1));
  EXPECT_EQ(Send(port, At(1000), Rtp()).size(), 1u);
}

TEST_F(PortFixture, LocalPreviewOnTheBroadcastPortGoesNowhere) {
  grants.Enter(1, 301);
  grants.Enter(11, 301);
  RelayPort port(MediaPorts::kBroadcast, true, grants);
  Send(port, At(1100), Subscribe(11));
  Send(port, At(1000), Hello(1));  // previewing without the broadcast grant
  EXPECT_TRUE(Send(port, At(1000), Rtp()).empty());
  EXPECT_EQ(port.PublisherCount(), 0u);
}

TEST_F(PortFixture, BroadcastReachesEveryRoom) {
  grants.Enter(1, 301);
  grants.Enter(11, 301);
  grants.Enter(21, 302);
  grants.Grant(1, MediaPorts::kBroadcast);
  RelayPort port(MediaPorts::kBroadcast, true, grants);
  Send(port, At(1100), Subscribe(11));
  Send(port, At(2100), Subscribe(21));
  Send(port, At(1000), Hello(1));
  EXPECT_EQ(Send(port, At(1000), Rtp()), (std::vector<Endpoint>{At(1100), At(2100)}));
}

TEST_F(PortFixture, ReceiversMustBeInARoomAndAtTheirAddress) {
  grants.Enter(1, 301);
  grants.Grant(1, kMic3);
  grants.Enter(11, 301, 0x0A000002);
  grants.Enter(12, 301);
  grants.Leave(12);
  RelayPort port(kMic3, false, grants);
  Send(port, At(1000), Hello(1));
  Send(port, At(1100), Subscribe(11));  // his session is bound elsewhere
  Send(port, At(1200), Subscribe(12));  // in no room
  Send(port, At(1300), Subscribe(13));  // unknown
  EXPECT_TRUE(Send(port, At(1000), Rtp()).empty());
  EXPECT_EQ(port.SubscriberCount(), 0u);
}

TEST_F(PortFixture, SilentReceiversAndPublishersAreDropped) {
  grants.Enter(1, 301);
  grants.Enter(11, 301);
  grants.Enter(12, 301);
  grants.Grant(1, kMic3);
  RelayPort port(kMic3, false, grants);
  Send(port, At(1000), Hello(1));
  Send(port, At(1100), Subscribe(11));
  Send(port, At(1200), Subscribe(12));
  for (int second = 0; second < 8; ++second) {  // 11 keeps subscribing, 12 falls silent
    now += 1s;
    Send(port, At(1000), Hello(1));
    Send(port, At(1100), Subscribe(11));
    port.Expire(now);
  }
  EXPECT_EQ(Send(port, At(1000), Rtp()), (std::vector<Endpoint>{At(1100)}));

  now += 6s;  // the publisher too falls silent
  Send(port, At(1100), Subscribe(11));
  EXPECT_TRUE(Send(port, At(1000), Rtp()).empty());
  port.Expire(now);
  EXPECT_EQ(port.PublisherCount(), 0u);
  EXPECT_EQ(port.SubscriberCount(), 1u);
}

TEST_F(PortFixture, AMicrophoneTakenAwayStopsTheStreamWithoutWaitingForAHello) {
  grants.Enter(1, 301);
  grants.Enter(11, 301);
  grants.Grant(1, kMic3);
  RelayPort port(kMic3, false, grants);
  Send(port, At(1000), Hello(1));
  Send(port, At(1100), Subscribe(11));
  EXPECT_EQ(Send(port, At(1000), Rtp()).size(), 1u);
  grants.Revoke(1, kMic3);
  now += 600ms;
  EXPECT_TRUE(Send(port, At(1000), Rtp()).empty());
}

TEST_F(PortFixture, APrivateStreamReachesOnlyTheViewersTheRoomServiceAllows) {
  grants.Enter(1, 301);
  grants.Enter(11, 301);
  grants.Enter(12, 301);
  grants.Grant(1, kMic3);
  grants.Restrict(kMic3, {11});
  RelayPort port(kMic3, false, grants);
  Send(port, At(1000), Hello(1));
  Send(port, At(1001), Subscribe(1));
  Send(port, At(1100), Subscribe(11));
  Send(port, At(1200), Subscribe(12));
  EXPECT_EQ(Send(port, At(1000), Rtp()), (std::vector<Endpoint>{At(1001), At(1100)}));
  // The owner lets 12 in and 11 out: the stream follows within a recheck.
  grants.Restrict(kMic3, {12});
  EXPECT_EQ(Send(port, At(1000), Rtp()), (std::vector<Endpoint>{At(1001), At(1100)}));
  now += 600ms;
  Send(port, At(1000), Hello(1));
  EXPECT_EQ(Send(port, At(1000), Rtp()), (std::vector<Endpoint>{At(1001), At(1200)}));
}

TEST_F(PortFixture, AUserWhoChangesRoomsFollowsOnHisNextSubscription) {
  grants.Enter(1, 301);
  grants.Enter(2, 302);
  grants.Enter(11, 301);
  grants.Grant(1, kMic3);
  grants.Grant(2, kMic3);
  RelayPort port(kMic3, false, grants);
  Send(port, At(1000), Hello(1));
  Send(port, At(2000), Hello(2));
  Send(port, At(1100), Subscribe(11));
  grants.Enter(11, 302);
  Send(port, At(1100), Subscribe(11));
  // The new room's publisher is named to him at once.
  ASSERT_EQ(out.messages.size(), 1u);
  EXPECT_EQ(RelayMessage::decode(out.messages[0].second)->userId, 2);
  EXPECT_TRUE(Send(port, At(1000), Rtp()).empty());
  EXPECT_EQ(Send(port, At(2000), Rtp()).size(), 1u);
}

TEST_F(PortFixture, ReceiversAreToldWhoseStreamTheyGet) {
  grants.Enter(1, 301);
  grants.Enter(11, 301);
  grants.Grant(1, kMic3);
  RelayPort port(kMic3, false, grants);
  Send(port, At(1100), Subscribe(11));
  EXPECT_TRUE(out.messages.empty());  // nobody publishes yet
  Send(port, At(1000), Hello(1));
  ASSERT_EQ(out.messages.size(), 1u);
  EXPECT_EQ(out.messages[0].first, At(1100));
  const auto m = RelayMessage::decode(out.messages[0].second);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->kind, RelayMessage::Kind::kSource);
  EXPECT_EQ(m->userId, 1);
}

TEST_F(PortFixture, ByeEndsOnlyTheSubscriptionOfThatUser) {
  grants.Enter(1, 301);
  grants.Enter(11, 301);
  grants.Grant(1, kMic3);
  RelayPort port(kMic3, false, grants);
  Send(port, At(1000), Hello(1));
  Send(port, At(1100), Subscribe(11));
  Send(port, At(1100), Message(RelayMessage::Kind::kBye, 99));
  EXPECT_EQ(port.SubscriberCount(), 1u);
  Send(port, At(1100), Message(RelayMessage::Kind::kBye, 11));
  EXPECT_EQ(port.SubscriberCount(), 0u);
}

TEST_F(PortFixture, OnlyTheHolderOfTheUsersSessionPublishesOrListensAsHim) {
  // A program at the user's address that does not hold his session key.
  grants.Enter(1, 301);
  grants.Enter(11, 301);
  grants.Grant(1, kMic3);
  RelayPort port(kMic3, false, grants);
  using Kind = av::MediaProof::Kind;
  struct Case {
    const char* what;
    av::MediaProof proof;
  } cases[] = {
      {"no proof", {Kind::kNone, 0}},
      {"another key", {Kind::kRoomSession, FakeMediaGrants::KeyOf(1) + 1}},
      {"a key of zero", {Kind::kRoomSession, 0}},
      {"an IM call", {Kind::kImCall, FakeMediaGrants::KeyOf(1)}},
  };
  // The real receiver and publisher of user 11 and 1.
  Send(port, At(1100), Subscribe(11));
  Send(port, At(1000), Hello(1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto forged = [&](RelayMessage::Kind kind, std::int32_t user) {
      const auto m = RelayMessage{kind, user, c.proof}.encode();
      return std::vector<std::uint8_t>(m.begin(), m.end());
    };
    // Publishing as user 1 from another socket of his address: nothing goes anywhere.
    Send(port, At(4000), forged(RelayMessage::Kind::kHello, 1));
    EXPECT_TRUE(Send(port, At(4000), Rtp()).empty());
    // Listening as user 11: not taken, so the stream does not reach it.
    Send(port, At(4100), forged(RelayMessage::Kind::kSubscribe, 11));
    EXPECT_EQ(Send(port, At(1000), Rtp()), (std::vector<Endpoint>{At(1100)}));
    // Nor can it end the real subscription or publication.
    Send(port, At(1100), forged(RelayMessage::Kind::kBye, 11));
    Send(port, At(1000), forged(RelayMessage::Kind::kBye, 1));
    EXPECT_EQ(port.SubscriberCount(), 1u);
    EXPECT_EQ(port.PublisherCount(), 1u);
  }
}

TEST_F(PortFixture, OneUserAndOneAddressHoldABoundedShareOfAPort) {
  RelayLimits limits;
  limits.maxPerUser = 2;
  limits.maxPerAddress = 3;
  for (std::int32_t u : {1, 11, 12, 13, 14}) grants.Enter(u, 301);
  grants.Enter(21, 301, 0x0A000001);
  grants.Grant(1, kMic3);
  RelayPort port(kMic3, false, grants, limits);
  Send(port, At(1000), Hello(1));
  // User 11 opens sockets one after the other: his newest two are served.
  for (std::uint16_t p : {1100, 1101, 1102}) {
    now += 10ms;
    Send(port, At(p), Subscribe(11));
  }
  EXPECT_EQ(Send(port, At(1000), Rtp()), (std::vector<Endpoint>{At(1101), At(1102)}));
  // The address (127.0.0.1) now holds three sockets: a fourth user there waits,
  // while a user at another address is served.
  Send(port, At(1200), Subscribe(12));
  Send(port, {0x0A000001, 2100}, Subscribe(21));
  EXPECT_EQ(port.SubscriberCount(), 3u);
  // Once the address's silent sockets are gone there is room again.
  now += limits.silence + 1s;
  Send(port, At(1000), Hello(1));
  Send(port, At(1300), Subscribe(13));
  EXPECT_EQ(Send(port, At(1000), Rtp()), (std::vector<Endpoint>{At(1300)}));
}

TEST(RelayMessage, MalformedDatagramsAreNeitherMessagesNorRtp) {
  const auto good = RelayMessage{RelayMessage::Kind::kHello, 1, {av::MediaProof::Kind::kRoomSession, 7}}.encode();
  const auto changed = [&](std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> d(good.begin(), good.end());
    d[at] = value;
    return d;
  };
  std::vector<std::uint8_t> shorter(good.begin(), good.end() - 1), longer(good.begin(), good.end());
  longer.push_back(0);
  const std::vector<std::vector<std::uint8_t>> bad = {
      {},
      shorter,
      longer,
      changed(3, 'X'),  // magic
      changed(4, 9),    // kind
      changed(4, 0),    // kind
      changed(9, 3),    // proof kind
  };
  for (const auto& d : bad) {
    EXPECT_FALSE(RelayMessage::decode(d)) << d.size();
    EXPECT_FALSE(av::IsRtp(d));
  }
  const auto round = RelayMessage::decode(
      RelayMessage{RelayMessage::Kind::kSubscribe, 800000123, {av::MediaProof::Kind::kImCall, -5}}.encode());
  ASSERT_TRUE(round);
  EXPECT_EQ(round->userId, 800000123);
  EXPECT_EQ(round->proof, (av::MediaProof{av::MediaProof::Kind::kImCall, -5}));
  EXPECT_FALSE(av::IsRtp(std::vector<std::uint8_t>(11, 0x80)));  // shorter than an RTP header
}

// The relay on real sockets: a publisher and two receivers on loopback.
using Socket = testing::LoopbackUdp;

TEST(MediaRelay, ForwardsOverLoopbackWithinTheRoom) {
  FakeMediaGrants grants;
  grants.Enter(1, 301);
  grants.Enter(11, 301);
  grants.Enter(21, 302);
  grants.Grant(1, MediaPorts::kPublic[0]);
  MediaRelayOptions options;
  options.ephemeral = true;
  MediaRelay relay(grants, options);
  std::string error;
  ASSERT_TRUE(relay.Start(&error)) << error;
  const std::uint16_t port = relay.LocalPort(MediaPorts::kPublic[0]);
  ASSERT_NE(port, 0);
  EXPECT_EQ(relay.LocalPort(1234), 0);

  Socket publisher, inRoom, otherRoom;
  inRoom.SendTo(port, Subscribe(11));
  otherRoom.SendTo(port, Subscribe(21));
  publisher.SendTo(port, Hello(1));
  // The hello names the publisher to the subscriber; packets follow. UDP on
  // loopback keeps the order of one sender's datagrams to one socket, but the
  // subscription and the hello come from different sockets: retry the packet
  // until the subscriber has it.
  std::vector<std::uint8_t> packet = Rtp();
  packet[12] = 0x5A;
  std::vector<std::uint8_t> got;
  for (int attempt = 0; attempt < 50 && got != packet; ++attempt) {
    publisher.SendTo(port, packet);
    do {
      got = inRoom.Receive(200);
    } while (!got.empty() && got != packet);
  }
  EXPECT_EQ(got, packet);
  // The other room hears nothing but never a packet of room 301.
  for (auto d = otherRoom.Receive(200); !d.empty(); d = otherRoom.Receive(200)) {
    EXPECT_FALSE(av::IsRtp(d));
  }
  EXPECT_GE(relay.Totals().forwarded, 1u);
  relay.Stop();
}

}  // namespace
}  // namespace orv::server::media

namespace orv::server {
namespace {

TEST(ServerAppMedia, TheRelayRunsOnlyWithTheRoomServicesGrants) {
  testing::TempDir dir;
  ServerOptions options = testing::TestOptions(dir);
  options.mediaEphemeralPorts = true;
  {
    ServerApp app(options);
    ASSERT_TRUE(app.Start());
    EXPECT_EQ(app.Media(), nullptr);
  }
  FakeMediaGrants grants;
  ServerApp app(options, &grants);
  std::string error;
  ASSERT_TRUE(app.Start(&error)) << error;
  ASSERT_NE(app.Media(), nullptr);
  for (std::uint16_t port : media::DefaultMediaPorts()) EXPECT_NE(app.Media()->LocalPort(port), 0) << port;
  EXPECT_NE(app.Media()->LocalPort(MediaPorts::kBroadcast), 0);
  EXPECT_NE(app.Media()->LocalPort(MediaPorts::kPrivateBase + 7), 0);
  app.Stop();
  EXPECT_EQ(app.Media(), nullptr);
}

}  // namespace
}  // namespace orv::server
