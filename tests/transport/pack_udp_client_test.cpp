// The packet client on real sockets over 127.0.0.1.
#include "transport/pack_udp_client.h"

#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "loopback_helpers.h"
#include "transport/envelope.h"
#include "transport/net_functions.h"

namespace orv::transport {
namespace {

using namespace testing;

// Sends the string's bytes to the loopback address. The tests compare the result with the text's
// length when the send is taken, and with -1 when it is refused.
std::int32_t SendText(PackUdpClient& c, std::uint16_t port, std::int32_t resendCount, const std::string& text) {
  return c.Send(Loopback(), port, resendCount, text.data(), static_cast<std::int32_t>(text.size()));
}

// Builds a datagram by hand: WriteEnvelope fills the first kEnvelopeSize bytes and the record
// follows. With an empty record the result is a bare envelope, which is the exact shape the
// acknowledgement test expects back.
std::vector<std::uint8_t> Datagram(DatagramKind kind, std::uint32_t nonce, std::uint32_t sequence,
                                   const std::string& record) {
  std::vector<std::uint8_t> d(kEnvelopeSize + record.size());
  WriteEnvelope(d.data(), Envelope{kind, nonce, sequence});
  std::copy(record.begin(), record.end(), d.begin() + kEnvelopeSize);
  return d;
}

// Two active clients on loopback, each feeding its own Inbox. Each handler is installed before
// SetActive(1), so it is already in place when the socket starts receiving.
class TwoClients : public ::testing::Test {
 protected:
  void SetUp() override {
    a = std::make_unique<PackUdpClient>(FastOptions());
    b = std::make_unique<PackUdpClient>(FastOptions());
    a->SetReceiveHandler(aInbox.Handler());
    b->SetReceiveHandler(bInbox.Handler());
    a->SetActive(1);
    b->SetActive(1);
    ASSERT_TRUE(a->IsActive());
    ASSERT_TRUE(b->IsActive());
  }

  Inbox aInbox, bInbox;
  std::unique_ptr<PackUdpClient> a, b;
};

TEST_F(TwoClients, AcknowledgedRecordArrivesWithItsSenderAndStopsResending) {
  ASSERT_EQ(SendText(*a, b->LocalPort(), 60, "hello"), 5);
  ASSERT_TRUE(bInbox.WaitForCount(1));
  const Received r = bInbox.Items().front();
  EXPECT_EQ(r.record, "hello");
  EXPECT_EQ(r.address, Loopback());
  EXPECT_EQ(r.port, a->LocalPort());
  // The acknowledgement comes back on b's thread, so a one-time check could run too early;
  // WaitUntil polls until the counter moves.
  EXPECT_TRUE(WaitUntil([&] { return a->Counters().channel.outgoing.acknowledged == 1; }));
  EXPECT_EQ(a->Counters().channel.pending, 0u);

  // And the other way round.
  ASSERT_EQ(SendText(*b, a->LocalPort(), 60, "back"), 4);
  ASSERT_TRUE(aInbox.WaitForCount(1));
  EXPECT_EQ(aInbox.Items().front().record, "back");
}

TEST_F(TwoClients, ResendCountOneSendsOnceWithoutAcknowledgement) {
  ASSERT_EQ(SendText(*a, b->LocalPort(), 1, "presence"), 8);
  // Loopback keeps send order, so the acknowledged marker arrives second, and Items()[0] must be
  // the plain record.
  ASSERT_EQ(SendText(*a, b->LocalPort(), 60, "marker"), 6);  // arrives after it on loopback
  ASSERT_TRUE(bInbox.WaitForCount(2));
  EXPECT_EQ(bInbox.Items()[0].record, "presence");
  EXPECT_TRUE(WaitUntil([&] { return a->Counters().channel.pending == 0; }));
  const PacketClientCounters counters = b->Counters();
  // plainDelivered counts the record sent with resend count 1. acksSent is 1 because only the
  // marker asked for an acknowledgement.
  EXPECT_EQ(counters.channel.plainDelivered, 1u);
  EXPECT_EQ(counters.channel.incoming.acksSent, 1u);  // for the marker only
}

TEST_F(TwoClients, RefusedRecordComesAgainAndIsDeliveredOnce) {
  // The inbox turns down the next two offers. The record is therefore offered three times, the
  // first transmission and two retransmissions, before it is accepted and acknowledged; that gives
  // Offers() 3 and at least 2 retransmissions.
  bInbox.Refuse(2);
  ASSERT_EQ(SendText(*a, b->LocalPort(), 60, "retry"), 5);
  ASSERT_TRUE(bInbox.WaitForCount(1));
  EXPECT_TRUE(WaitUntil([&] { return a->Counters().channel.pending == 0; }));
  EXPECT_EQ(bInbox.Offers(), 3);
  EXPECT_EQ(bInbox.Items().size(), 1u);
  EXPECT_GE(a->Counters().channel.outgoing.retransmissions, 2u);
}

TEST_F(TwoClients, ThrowingHandlerRefusesTheRecordAndTheClientGoesOn) {
  int calls = 0;
  // The first call throws and the client is expected to treat this as a refusal: no
  // acknowledgement goes out, a resends, and the second call reaches the inbox. That call hands
  // over a fixed "ok" whatever arrived.
  b->SetReceiveHandler([&](std::uint32_t, std::uint16_t, const std::uint8_t*, std::int32_t) -> bool {
    if (++calls == 1) throw std::runtime_error("handler failed");
    return bInbox.Handler()(0, 0, reinterpret_cast<const std::uint8_t*>("ok"), 2);
  });
  ASSERT_EQ(SendText(*a, b->LocalPort(), 60, "x"), 1);
  ASSERT_TRUE(bInbox.WaitForCount(1));
  b->SetActive(0);  // the thread has survived and stops normally
  EXPECT_GE(calls, 2);
}

TEST_F(TwoClients, MalformedDatagramsAreDroppedAndTheClientKeepsReceiving) {
  RawSocket raw;
  // Covers an empty datagram, one shorter than an envelope, a wrong leading byte pair, an envelope
  // with no record, an unknown kind and version, a zero nonce, and an acknowledgement with
  // trailing bytes.
  const std::vector<std::vector<std::uint8_t>> bad = {
      {},
      {0x4F, 0x56, 1},
      {'X', 'Y', 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 'r'},
      Datagram(DatagramKind::Record, 7, 0, ""),         // no record
      {0x4F, 0x56, 9, 0, 1, 0, 0, 0, 0, 0, 0, 0, 'r'},  // unknown kind
      {0x4F, 0x56, 1, 3, 1, 0, 0, 0, 0, 0, 0, 0, 'r'},  // unknown version
      Datagram(DatagramKind::Reliable, 0, 1, "zero nonce"),
      Datagram(DatagramKind::Ack, 7, 1, "tail"),
  };
  for (const auto& d : bad) raw.SendTo(b->LocalPort(), d);
  // The good datagram goes last from the same socket. Once it is delivered, every bad one before
  // it has been handled, so the malformed count is final.
  raw.SendTo(b->LocalPort(), Datagram(DatagramKind::Record, 7, 0, "good"));
  ASSERT_TRUE(bInbox.WaitForCount(1));
  EXPECT_EQ(bInbox.Items().size(), 1u);
  EXPECT_EQ(bInbox.Items().front().record, "good");
  EXPECT_EQ(b->Counters().channel.malformed, bad.size());  // the empty one included
}

TEST_F(TwoClients, AcknowledgementOnTheWireEchoesNonceAndSequence) {
  RawSocket raw;
  raw.SendTo(b->LocalPort(), Datagram(DatagramKind::Reliable, 0x12345678, 1, "ask"));
  const auto ack = raw.Receive();
  ASSERT_TRUE(ack);
  // The acknowledgement must echo the nonce and sequence in an envelope of kind Ack, with nothing
  // after it.
  EXPECT_EQ(*ack, Datagram(DatagramKind::Ack, 0x12345678, 1, ""));
  ASSERT_TRUE(bInbox.WaitForCount(1));
  EXPECT_EQ(bInbox.Items().front().port, raw.Port());
}

TEST_F(TwoClients, SendRefusesWhatCannotBeSent) {
  const std::string text = "x";
  const std::vector<std::uint8_t> huge(kMaxRecordSize + 1, 0);
  // -1 is expected for address 0, port 0, null data, length 0, and more than kMaxRecordSize bytes.
  // Exactly kMaxRecordSize is accepted and arrives whole.
  EXPECT_EQ(a->Send(0, b->LocalPort(), 60, text.data(), 1), -1);  // unresolved host
  EXPECT_EQ(a->Send(Loopback(), 0, 60, text.data(), 1), -1);
  EXPECT_EQ(a->Send(Loopback(), b->LocalPort(), 60, nullptr, 1), -1);
  EXPECT_EQ(a->Send(Loopback(), b->LocalPort(), 60, text.data(), 0), -1);
  EXPECT_EQ(a->Send(Loopback(), b->LocalPort(), 60, huge.data(), static_cast<std::int32_t>(huge.size())), -1);
  EXPECT_EQ(a->Send(Loopback(), b->LocalPort(), 60, huge.data(), static_cast<std::int32_t>(kMaxRecordSize)),
            static_cast<std::int32_t>(kMaxRecordSize));
  ASSERT_TRUE(bInbox.WaitForCount(1));
  EXPECT_EQ(bInbox.Items().front().record.size(), kMaxRecordSize);

  PackUdpClient inactive(FastOptions());
  EXPECT_FALSE(inactive.IsActive());
  // A client that was built but never activated refuses even a plain send.
  EXPECT_EQ(inactive.Send(Loopback(), b->LocalPort(), 1, text.data(), 1), -1);
}

TEST_F(TwoClients, UnreachableDestinationsNeitherBlockNorBreakTheSocket) {
  // A documentation network nobody answers from, and a closed port on this
  // host (which answers with an ICMP error).
  std::uint16_t closedPort = 0;
  {
    // Binding gives a free port, and leaving the block closes the socket, so closedPort names a
    // port nothing listens on.
    RawSocket closed;
    closedPort = closed.Port();
  }
  // Both sends must return the length at once, although no acknowledgement will ever come.
  ASSERT_EQ(a->Send(TextToAddress("192.0.2.1"), 9, 60, "x", 1), 1);
  ASSERT_EQ(SendText(*a, closedPort, 60, "nobody"), 6);
  // A reply reaching a shows that its socket still receives after the unreachable sends.
  ASSERT_EQ(SendText(*b, a->LocalPort(), 60, "still here"), 10);
  ASSERT_TRUE(aInbox.WaitForCount(1));
  EXPECT_EQ(aInbox.Items().front().record, "still here");
}

TEST_F(TwoClients, DeactivationSendsEverythingAlreadyHandedOver) {
  constexpr int kRecords = 300;
  // Odd i asks for acknowledgement with 60 transmissions; even i is sent once.
  for (int i = 0; i < kRecords; ++i) ASSERT_GT(SendText(*a, b->LocalPort(), i % 2 ? 60 : 1, std::to_string(i)), 0);
  a->SetActive(0);
  EXPECT_FALSE(a->IsActive());
  EXPECT_EQ(SendText(*a, b->LocalPort(), 60, "too late"), -1);
  // After SetActive(0) returns, each record handed over has gone out at least once, and nothing is
  // left to resend.
  EXPECT_GE(a->Counters().channel.outgoing.transmissions, static_cast<std::uint64_t>(kRecords));
  EXPECT_EQ(a->Counters().channel.pending, 0u);  // nothing is resent any more
  ASSERT_TRUE(bInbox.WaitForCount(kRecords));
}

TEST_F(TwoClients, DeactivationWaitsForTheRunningHandler) {
  // entered tells the test that the handler is running; release keeps it there until the stopper
  // thread has begun deactivating.
  std::latch entered(1), release(1);
  std::atomic<bool> returned{false};
  b->SetReceiveHandler([&](std::uint32_t, std::uint16_t, const std::uint8_t*, std::int32_t) {
    entered.count_down();
    release.wait();
    returned = true;
    return true;
  });
  ASSERT_EQ(SendText(*a, b->LocalPort(), 1, "slow"), 4);
  entered.wait();
  bool returnedBeforeDeactivationEnded = false;
  std::thread stopper([&] {
    b->SetActive(0);
    // Read right after SetActive(0) returns. It is true only if deactivation waited for the
    // handler to finish.
    returnedBeforeDeactivationEnded = returned.load();
  });
  release.count_down();
  stopper.join();
  EXPECT_TRUE(returnedBeforeDeactivationEnded);
}

TEST_F(TwoClients, ReactivatedClientWorksOnItsNewSocket) {
  a->SetActive(0);
  a->SetActive(1);
  ASSERT_TRUE(a->IsActive());
  ASSERT_EQ(SendText(*a, b->LocalPort(), 60, "again"), 5);
  ASSERT_TRUE(bInbox.WaitForCount(1));
  // The record's sender port equals LocalPort() after reactivation, so LocalPort reports the new
  // socket.
  EXPECT_EQ(bInbox.Items().front().port, a->LocalPort());
  ASSERT_EQ(SendText(*b, a->LocalPort(), 60, "reply"), 5);
  ASSERT_TRUE(aInbox.WaitForCount(1));
}

// Two default clients must get nonzero nonces that differ. An unparsable bindAddress makes
// SetActive(1) leave the client inactive.
TEST(PackUdpClient, FactoryClientHasAFreshNonZeroNonceAndABindFailureLeavesItInactive) {
  PackUdpClient one, two;
  EXPECT_NE(one.Nonce(), 0u);
  EXPECT_NE(one.Nonce(), two.Nonce());

  PacketClientOptions bad;
  bad.bindAddress = "not an address";
  PackUdpClient unbound(bad);
  unbound.SetActive(1);
  EXPECT_FALSE(unbound.IsActive());

  // CreatePackUdpClient returns a shared handle; reset() releases it while the client is still
  // active.
  auto shared = CreatePackUdpClient();
  shared->SetActive(1);
  EXPECT_TRUE(shared->IsActive());
  shared.reset();  // release deactivates
}

}  // namespace
}  // namespace orv::transport
