// The delivery rules, driven step by step with a hand-moved clock: no socket,
// no sleeping.
#include "transport/reliable_channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "transport/envelope.h"

namespace orv::transport {
namespace {

using namespace std::chrono_literals;

// One end of the simulated network: a channel whose datagrams go into the
// shared wire and whose deliveries are recorded.
struct Node : ChannelSink {
  // One datagram on the shared wire. It carries both endpoints so that Carry can route it by
  // destination port and pass the source on to OnDatagram.
  struct Sent {
    Endpoint from, to;
    std::vector<std::uint8_t> datagram;
  };

  // channel is declared after self and wire, so both are set before the channel is built with this
  // node as its sink.
  Node(Endpoint at, std::uint32_t nonce, const ReliabilitySettings& settings, std::deque<Sent>& net)
      : self(at), wire(net), channel(nonce, settings, *this) {}

  // Only queues a copy of the bytes; nothing arrives until the test calls Carry, so the test
  // decides order, loss and timing.
  void Transmit(const Endpoint& to, ByteSpan datagram) override {
    wire.push_back(Sent{self, to, std::vector<std::uint8_t>(datagram.begin(), datagram.end())});
  }
  // Each call counts as an offer, and returning false is the refusal the channel must answer by
  // withholding the acknowledgement. refuseOnce is checked first. refuseTimes counts down, so
  // {"1", 2} refuses the first two offers of "1" and takes the third.
  bool Deliver(const RecordOrigin& origin, ByteSpan record) override {
    ++offers;
    const std::string text(record.begin(), record.end());
    if (refuseOnce.erase(text) > 0) return false;
    if (auto it = refuseTimes.find(text); it != refuseTimes.end() && it->second > 0) {
      --it->second;
      return false;
    }
    delivered.emplace_back(record.begin(), record.end());
    deliveredFrom.push_back(origin.from);
    origins.push_back(origin);
    return true;
  }
  std::vector<std::string> DeliveredTexts() const {
    std::vector<std::string> out;
    for (const auto& d : delivered) out.emplace_back(d.begin(), d.end());
    return out;
  }

  Endpoint self;
  std::deque<Sent>& wire;
  ReliableChannel channel;
  std::vector<std::vector<std::uint8_t>> delivered;
  std::vector<Endpoint> deliveredFrom;
  std::vector<RecordOrigin> origins;
  std::set<std::string> refuseOnce;        // records to refuse at their next offer
  std::map<std::string, int> refuseTimes;  // records to refuse at their next n offers
  int offers = 0;
};

ByteSpan Bytes(const std::string& s) { return ByteSpan(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); }

// Reads the kind straight from byte 2 without validating the datagram. SequenceOf gives 0 both for
// a plain record and for a datagram that does not parse.
DatagramKind KindOf(const Node::Sent& s) { return static_cast<DatagramKind>(s.datagram[2]); }
std::uint32_t SequenceOf(const Node::Sent& s) {
  return ReadEnvelope(s.datagram) ? ReadEnvelope(s.datagram)->sequence : 0;
}

class Net : public ::testing::Test {
 protected:
  // Nodes are kept by port alone, so every node in a test needs its own port.
  static constexpr Endpoint kA{0x0100007F, 1000};
  static constexpr Endpoint kB{0x0200007F, 2000};

  void SetUp() override { Build(); }
  // SetUp builds with the default settings, so a test that changes settings calls Build again.
  void Build() {
    nodes.clear();
    wire.clear();
    Add(kA, 0xA1A1A1A1);
    Add(kB, 0xB2B2B2B2);
  }
  Node& Add(Endpoint e, std::uint32_t nonce) {
    auto node = std::make_unique<Node>(e, nonce, settings, wire);
    Node& ref = *node;
    // Adding on a port already in use replaces that node, which is how a restarted sender is
    // simulated.
    nodes[e.port] = std::move(node);
    return ref;
  }
  Node& A() { return *nodes.at(kA.port); }
  Node& B() { return *nodes.at(kB.port); }

  // Carries every datagram on the wire to its destination; `keep` decides
  // which survive. Returns how many were carried (lost ones included).
  int Carry(const std::function<bool(const Node::Sent&)>& keep = {}) {
    int n = 0;
    while (!wire.empty()) {
      Node::Sent s = std::move(wire.front());
      wire.pop_front();
      ++n;
      // A lost datagram still counts toward the returned number.
      if (keep && !keep(s)) continue;
      auto it = nodes.find(s.to.port);
      // Datagrams sent while carrying, such as acknowledgements, are appended to the wire and
      // carried in the same loop. One Carry therefore completes a record and its acknowledgement.
      // Datagrams for unknown ports vanish.
      if (it != nodes.end()) it->second->channel.OnDatagram(s.from, s.datagram, now);
    }
    return n;
  }
  std::vector<Node::Sent> TakeWire() {
    std::vector<Node::Sent> out(std::make_move_iterator(wire.begin()), std::make_move_iterator(wire.end()));
    wire.clear();
    return out;
  }
  // Time moves only when a test calls At or sets now. At fires every node's timer, while
  // OnDatagram calls use now as it stands.
  void At(Duration t) {
    now = t0 + t;
    for (auto& [port, node] : nodes) node->channel.OnTimer(now);
  }

  ReliabilitySettings settings;
  std::deque<Node::Sent> wire;
  std::map<std::uint16_t, std::unique_ptr<Node>> nodes;
  TimePoint t0 = TimePoint{} + 1000s;
  TimePoint now = t0;
};

// The sender hears once how each record ended: acknowledged, given up after
// its transmissions, sent without acknowledgement, or dropped by a reset.
TEST_F(Net, EachTrackedRecordReportsItsOutcomeOnce) {
  // Each callback appends its result, so a second report for a record would show up as a second
  // entry.
  std::map<std::string, std::vector<bool>> outcomes;
  auto track = [&](const std::string& name) {
    return [&outcomes, name](bool acknowledged) { outcomes[name].push_back(acknowledged); };
  };
  A().channel.Send(kB, 60, Bytes("arrives"), now, track("arrives"));
  Carry();
  A().channel.Send(kB, 3, Bytes("lost"), now, track("lost"));
  A().channel.Send(kB, 1, Bytes("once"), now, track("once"));
  for (int i = 1; i <= 10; ++i) {
    // For ten seconds every datagram is lost; "lost" uses up its 3 transmissions within that time.
    Carry([](const Node::Sent&) { return false; });
    At(std::chrono::seconds(i));
  }
  A().channel.Send(kB, 60, Bytes("reset"), now, track("reset"));
  // "reset" is still pending when Reset is called, and it must report false.
  A().channel.Reset();
  EXPECT_EQ(outcomes["arrives"], std::vector<bool>{true});
  EXPECT_EQ(outcomes["lost"], std::vector<bool>{false});
  EXPECT_EQ(outcomes["once"], std::vector<bool>{false});
  EXPECT_EQ(outcomes["reset"], std::vector<bool>{false});
}

TEST_F(Net, AcknowledgedRecordIsDeliveredOnceAndNotResent) {
  A().channel.Send(kB, 60, Bytes("hello"), now);
  Carry();  // record to B, acknowledgement back to A
  EXPECT_EQ(B().DeliveredTexts(), std::vector<std::string>{"hello"});
  EXPECT_EQ(B().deliveredFrom.front(), kA);
  EXPECT_EQ(A().channel.Stats().pending, 0u);
  EXPECT_EQ(A().channel.Stats().outgoing.acknowledged, 1u);
  // With nothing pending there is no deadline, and a later timer sends nothing.
  EXPECT_FALSE(A().channel.NextDeadline());
  At(10s);
  EXPECT_TRUE(wire.empty());
}

TEST_F(Net, ResendCountOfOneOrLessSendsOnceWithoutAcknowledgement) {
  // -3, 0 and 1 each give a single Record datagram with sequence 0 and no deadline.
  for (int count : {-3, 0, 1}) {
    A().channel.Send(kB, count, Bytes("x"), now);
    ASSERT_EQ(wire.size(), 1u) << count;
    EXPECT_EQ(KindOf(wire.front()), DatagramKind::Record);
    EXPECT_EQ(SequenceOf(wire.front()), 0u);
    Carry();
    EXPECT_FALSE(A().channel.NextDeadline());
  }
  EXPECT_EQ(B().delivered.size(), 3u);
  EXPECT_EQ(B().channel.Stats().incoming.acksSent, 0u);
}

TEST_F(Net, RetransmissionWaitStartsAt200msAndDoublesUpTo2s) {
  A().channel.Send(kB, 60, Bytes("lost"), now);
  // Drops the first transmission, so only the gaps between retransmissions are measured.
  TakeWire();
  std::vector<Duration> gaps;
  TimePoint last = now;
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(A().channel.NextDeadline());
    // At expects an offset from t0, so the deadline is turned back into one.
    At(*A().channel.NextDeadline() - t0);
    ASSERT_EQ(TakeWire().size(), 1u);
    gaps.push_back(now - last);
    last = now;
  }
  // 200 ms doubles to 400, 800 and 1600; the next, 3200, is capped at 2000.
  const std::vector<Duration> expected = {200ms, 400ms, 800ms, 1600ms, 2000ms, 2000ms, 2000ms, 2000ms};
  EXPECT_EQ(gaps, expected);
  EXPECT_EQ(A().channel.Stats().outgoing.retransmissions, 8u);
}

TEST_F(Net, RetransmissionEndsAtTheCountOfTransmissions) {
  A().channel.Send(kB, 5, Bytes("lost"), now);
  // The count of 5 includes the first transmission: 1 plus 4 retransmissions.
  int transmissions = static_cast<int>(TakeWire().size());
  while (auto due = A().channel.NextDeadline()) {
    At(*due - t0);
    transmissions += static_cast<int>(TakeWire().size());
  }
  EXPECT_EQ(transmissions, 5);
  EXPECT_EQ(A().channel.Stats().pending, 0u);
}

TEST_F(Net, RetransmissionEndsWhen120sHavePassed) {
  // 100000 transmissions would last far longer, so only the 120 s limit stops it. Sends happen at
  // 0.2, 0.6, 1.4 and 3 s, then every 2 s up to 119 s; the next would fall at 121 s.
  A().channel.Send(kB, 100000, Bytes("lost"), now);
  TakeWire();
  TimePoint lastSent = now;
  while (auto due = A().channel.NextDeadline()) {
    At(*due - t0);
    if (!TakeWire().empty()) lastSent = now;
  }
  EXPECT_LT(lastSent - t0, 120s);
  EXPECT_GE(lastSent - t0 + 2s, 120s);  // the next one would have been too late
  EXPECT_EQ(A().channel.Stats().outgoing.givenUp, 1u);
}

TEST_F(Net, LostAcknowledgementMakesADuplicateThatIsAcknowledgedNotDelivered) {
  A().channel.Send(kB, 60, Bytes("once"), now);
  // Acknowledgements are dropped, so B delivers "once" and acknowledges it, but A still waits. Its
  // retransmission at 200 ms reaches B as a duplicate, which is acknowledged again (acksSent 2)
  // but not delivered again.
  Carry([](const Node::Sent& s) { return KindOf(s) != DatagramKind::Ack; });
  At(200ms);  // retransmission
  Carry();
  EXPECT_EQ(B().delivered.size(), 1u);
  EXPECT_EQ(B().channel.Stats().incoming.duplicates, 1u);
  EXPECT_EQ(B().channel.Stats().incoming.acksSent, 2u);
  EXPECT_EQ(A().channel.Stats().pending, 0u);
}

TEST_F(Net, RecordsAreDeliveredInSequenceWhateverTheArrivalOrder) {
  for (const char* text : {"1", "2", "3", "4", "5"}) A().channel.Send(kB, 60, Bytes(text), now);
  std::vector<Node::Sent> sent = TakeWire();
  // The records arrive as 3, 1, 5, 2, 4. B holds 3 and delivers 1. It holds 5, then takes 2 and
  // the held 3, then 4 and the held 5.
  for (int i : {2, 0, 4, 1, 3}) wire.push_back(sent[static_cast<std::size_t>(i)]);
  Carry();
  EXPECT_EQ(B().DeliveredTexts(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(A().channel.Stats().pending, 0u);
}

TEST_F(Net, SequenceIsCountedPerDestination) {
  const Endpoint c{0x0300007F, 3000};
  A().channel.Send(kB, 60, Bytes("b1"), now);
  A().channel.Send(c, 60, Bytes("c1"), now);
  A().channel.Send(kB, 60, Bytes("b2"), now);
  std::vector<Node::Sent> sent = TakeWire();
  ASSERT_EQ(sent.size(), 3u);
  // Numbering starts at 1 for each destination; c's record is 1 although it was the second one
  // sent.
  EXPECT_EQ(SequenceOf(sent[0]), 1u);
  EXPECT_EQ(SequenceOf(sent[1]), 1u);
  EXPECT_EQ(SequenceOf(sent[2]), 2u);
}

TEST_F(Net, GapIsSkippedAfter3sAndTheMissingRecordIsDeliveredLate) {
  for (const char* text : {"1", "2", "3"}) A().channel.Send(kB, 60, Bytes(text), now);
  std::vector<Node::Sent> sent = TakeWire();
  wire.push_back(sent[0]);
  wire.push_back(sent[2]);
  // "2" is lost and "3" waits behind the gap. The acknowledgements are dropped too, so A keeps
  // everything pending.
  Carry([](const Node::Sent& s) { return KindOf(s) != DatagramKind::Ack; });  // A keeps resending
  EXPECT_EQ(B().DeliveredTexts(), std::vector<std::string>{"1"});

  // Only B's clock matters here: A's retransmissions are not carried.
  auto bAt = [&](Duration t) {
    now = t0 + t;
    B().channel.OnTimer(now);
  };
  bAt(2999ms);
  EXPECT_EQ(B().delivered.size(), 1u);
  ASSERT_TRUE(B().channel.NextDeadline());
  // The gap opened at t0, when "3" arrived, so it is skipped 3 s later and not at 2999 ms.
  EXPECT_EQ(*B().channel.NextDeadline(), t0 + 3s);
  bAt(3s);
  EXPECT_EQ(B().DeliveredTexts(), (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(B().channel.Stats().incoming.gapsSkipped, 1u);

  // After the skip, "2" is behind B's expected number but was never seen, so it is delivered late;
  // its second copy counts as a duplicate.
  wire.push_back(sent[1]);  // "2" finally arrives
  wire.push_back(sent[1]);  // and again
  Carry([](const Node::Sent& s) { return KindOf(s) != DatagramKind::Ack; });
  EXPECT_EQ(B().DeliveredTexts(), (std::vector<std::string>{"1", "3", "2"}));
  EXPECT_EQ(B().channel.Stats().incoming.lateDeliveries, 1u);
  EXPECT_EQ(B().channel.Stats().incoming.duplicates, 1u);
}

TEST_F(Net, SecondGapBehindASkippedOneWaitsOnlyAsLongAsItHasBeenOpen) {
  for (const char* text : {"1", "2", "3", "4", "5"}) A().channel.Send(kB, 60, Bytes(text), now);
  std::vector<Node::Sent> sent = TakeWire();
  for (int i : {0, 2, 4}) wire.push_back(sent[static_cast<std::size_t>(i)]);  // 2 and 4 lost
  Carry([](const Node::Sent& s) { return KindOf(s) != DatagramKind::Ack; });
  now = t0 + 3s;
  // Both gaps opened at t0. Once 2 is skipped and 3 delivered, the gap at 4 has already been open
  // 3 s, so 5 goes out in the same call without a second wait.
  B().channel.OnTimer(now);  // both gaps have been open for 3 s
  EXPECT_EQ(B().DeliveredTexts(), (std::vector<std::string>{"1", "3", "5"}));
}

TEST_F(Net, RefusedRecordIsNotAcknowledgedAndArrivesWithTheRetransmission) {
  B().refuseOnce = {"queue full"};
  A().channel.Send(kB, 60, Bytes("queue full"), now);
  // The refused record gets no acknowledgement, so A keeps it pending and offers it again with its
  // 200 ms retransmission.
  Carry();
  EXPECT_TRUE(B().delivered.empty());
  EXPECT_EQ(B().channel.Stats().incoming.acksSent, 0u);
  EXPECT_EQ(A().channel.Stats().pending, 1u);
  At(200ms);
  Carry();
  EXPECT_EQ(B().DeliveredTexts(), std::vector<std::string>{"queue full"});
  EXPECT_EQ(A().channel.Stats().pending, 0u);
}

TEST_F(Net, HeldRecordRefusedAtItsTurnIsResentAndKeepsTheOrder) {
  for (const char* text : {"1", "2", "3"}) A().channel.Send(kB, 60, Bytes(text), now);
  std::vector<Node::Sent> sent = TakeWire();
  // "2" and "3" arrive ahead of "1" and are held.
  B().channel.OnDatagram(kA, sent[1].datagram, now);
  B().channel.OnDatagram(kA, sent[2].datagram, now);
  EXPECT_TRUE(wire.empty());  // held records are not acknowledged yet

  B().refuseOnce = {"2"};
  // "1" is delivered, "2" is refused at its turn, and "3" stays behind "2".
  B().channel.OnDatagram(kA, sent[0].datagram, now);
  EXPECT_EQ(B().DeliveredTexts(), std::vector<std::string>{"1"});
  Carry();  // the acknowledgement of "1"
  EXPECT_EQ(A().channel.Stats().pending, 2u);

  // Only "1" was acknowledged, so A resends "2" and "3", and B takes them in order.
  At(200ms);  // "2" and "3" come again
  Carry();
  EXPECT_EQ(B().DeliveredTexts(), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(A().channel.Stats().pending, 0u);
}

// A full receive queue refuses one record: the records behind it wait only
// the short refusal wait (however often the record is refused again), then
// go on; the refused record comes late with its retransmission.
TEST_F(Net, ARefusedRecordHoldsLaterOnesOnlyBriefly) {
  for (const char* text : {"1", "2", "3"}) A().channel.Send(kB, 60, Bytes(text), now);
  B().refuseTimes = {{"1", 2}};
  Carry();
  EXPECT_TRUE(B().delivered.empty());
  ASSERT_TRUE(B().channel.NextDeadline());
  // The refusal wait is 500 ms, counted from the first refusal at t0, not the 3 s gap wait.
  EXPECT_EQ(*B().channel.NextDeadline(), t0 + 500ms);

  At(200ms);  // "1" comes again and is refused again: the wait does not restart
  Carry();
  EXPECT_TRUE(B().delivered.empty());
  EXPECT_EQ(*B().channel.NextDeadline(), t0 + 500ms);

  now = t0 + 499ms;
  B().channel.OnTimer(now);
  EXPECT_TRUE(B().delivered.empty());
  now = t0 + 500ms;
  B().channel.OnTimer(now);
  EXPECT_EQ(B().DeliveredTexts(), (std::vector<std::string>{"2", "3"}));

  // A's second retransmission falls at 200 + 400 = 600 ms. It is the third offer of "1", which is
  // taken, late.
  At(600ms);  // A's next retransmission of "1" is taken, late, and acknowledged
  Carry();
  EXPECT_EQ(B().DeliveredTexts(), (std::vector<std::string>{"2", "3", "1"}));
  EXPECT_EQ(B().channel.Stats().incoming.lateDeliveries, 1u);
  EXPECT_EQ(A().channel.Stats().pending, 0u);
}

// A record refused at its turn in the reorder buffer: the same short wait,
// counted from its first refusal, not the full gap wait.
TEST_F(Net, AHeldRecordRefusedAtItsTurnHoldsTheRestOnlyBriefly) {
  for (const char* text : {"1", "2", "3", "4"}) A().channel.Send(kB, 60, Bytes(text), now);
  std::vector<Node::Sent> sent = TakeWire();
  // "2", "3" and "4" are held. "1" arrives at 100 ms and is delivered, then "2" is refused at its
  // turn. The deadline becomes 100 + 500 = 600 ms. "2" is refused every time, so "3" and "4" go on
  // without it.
  for (int i : {1, 2, 3}) B().channel.OnDatagram(kA, sent[static_cast<std::size_t>(i)].datagram, now);
  B().refuseTimes = {{"2", 5}};
  now = t0 + 100ms;
  B().channel.OnDatagram(kA, sent[0].datagram, now);
  EXPECT_EQ(B().DeliveredTexts(), std::vector<std::string>{"1"});
  ASSERT_TRUE(B().channel.NextDeadline());
  EXPECT_EQ(*B().channel.NextDeadline(), t0 + 600ms);
  now = t0 + 600ms;
  B().channel.OnTimer(now);
  EXPECT_EQ(B().DeliveredTexts(), (std::vector<std::string>{"1", "3", "4"}));
}

// What a client watches to tell that its server still takes records.
TEST_F(Net, LastAcknowledgedIsTheTimeOfTheDestinationsLatestAcknowledgement) {
  // No time before any acknowledgement. Plain records leave it unset, and another port at the same
  // address has its own entry.
  EXPECT_FALSE(A().channel.LastAcknowledged(kB));
  A().channel.Send(kB, 1, Bytes("plain"), now);  // no acknowledgement asked
  Carry();
  EXPECT_FALSE(A().channel.LastAcknowledged(kB));
  now = t0 + 5s;
  A().channel.Send(kB, 3, Bytes("acked"), now);
  Carry();
  ASSERT_TRUE(A().channel.LastAcknowledged(kB));
  EXPECT_EQ(*A().channel.LastAcknowledged(kB), t0 + 5s);
  EXPECT_FALSE(A().channel.LastAcknowledged(Endpoint{kB.address, 2001}));

  // Nobody acknowledges: the time stays where it was.
  now = t0 + 20s;
  A().channel.Send(kB, 3, Bytes("lost"), now);
  // Only Reliable datagrams are lost, so the time of the acknowledgement at 5 s stays.
  Carry([](const Node::Sent& s) { return KindOf(s) != DatagramKind::Reliable; });
  EXPECT_EQ(*A().channel.LastAcknowledged(kB), t0 + 5s);
}

TEST_F(Net, RecordBehindTheRememberedWindowIsAcknowledgedAndDropped) {
  // Set before Build, so the rebuilt nodes use the 64-record window.
  settings.window = 64;
  Build();
  std::vector<Node::Sent> sent;
  for (int i = 1; i <= 200; ++i) {
    A().channel.Send(kB, 60, Bytes(std::to_string(i)), now);
    sent.push_back(wire.back());
  }
  Carry();
  ASSERT_EQ(B().delivered.size(), 200u);
  // sent[99] has sequence 100 while B expects 201. B does not deliver it but acknowledges it, so A
  // stops resending.
  B().channel.OnDatagram(kA, sent[99].datagram, now);  // 101 behind: forgotten
  EXPECT_EQ(B().delivered.size(), 200u);
  EXPECT_EQ(B().channel.Stats().incoming.tooOld, 1u);
  ASSERT_EQ(wire.size(), 1u);
  EXPECT_EQ(KindOf(wire.front()), DatagramKind::Ack);
  EXPECT_EQ(SequenceOf(wire.front()), 100u);
}

TEST_F(Net, RecordTooFarAheadIsNotBufferedNorAcknowledged) {
  settings.window = 64;
  Build();
  std::vector<Node::Sent> sent;
  for (int i = 1; i <= 70; ++i) {
    A().channel.Send(kB, 60, Bytes(std::to_string(i)), now);
    sent.push_back(wire.back());
  }
  wire.clear();
  B().channel.OnDatagram(kA, sent[0].datagram, now);   // B now expects 2
  // With 2 expected, sequence 65 is the last one B may hold. 66 is dropped without
  // acknowledgement, and a held 65 is not acknowledged either, so acksSent stays at the one for
  // "1".
  B().channel.OnDatagram(kA, sent[65].datagram, now);  // 66 = 2 + 64: beyond the reorder buffer
  EXPECT_EQ(B().channel.Stats().incoming.notBuffered, 1u);
  B().channel.OnDatagram(kA, sent[64].datagram, now);  // 65: just inside
  EXPECT_EQ(B().channel.Stats().incoming.notBuffered, 1u);
  EXPECT_EQ(B().channel.Stats().incoming.acksSent, 1u);
}

TEST_F(Net, HeldBytesAreBounded) {
  settings.maxHeldBytes = 10;
  Build();
  // With "first" missing, "abcdef" (6 bytes) is held, "ghijk" would bring the total to 11 and is
  // refused, and "l" fits at 7. Once "first" arrives, delivery stops at the hole left by "ghijk".
  for (const char* text : {"first", "abcdef", "ghijk", "l"}) A().channel.Send(kB, 60, Bytes(text), now);
  std::vector<Node::Sent> sent = TakeWire();
  for (std::size_t i = 1; i < sent.size(); ++i) B().channel.OnDatagram(kA, sent[i].datagram, now);
  EXPECT_EQ(B().channel.Stats().incoming.notBuffered, 1u);  // "ghijk" would pass 10 bytes
  B().channel.OnDatagram(kA, sent[0].datagram, now);
  EXPECT_EQ(B().DeliveredTexts(), (std::vector<std::string>{"first", "abcdef"}));
}

TEST_F(Net, AcknowledgementMustMatchNonceSourceAndSequence) {
  A().channel.Send(kB, 60, Bytes("x"), now);
  wire.clear();
  auto ack = [](std::uint32_t nonce, std::uint32_t sequence) {
    std::vector<std::uint8_t> d(kEnvelopeSize);
    WriteEnvelope(d.data(), Envelope{DatagramKind::Ack, nonce, sequence});
    return d;
  };
  // Only the wrong nonce counts as a foreign acknowledgement; a wrong port or sequence just
  // matches nothing.
  A().channel.OnDatagram(kB, ack(0xDEADBEEF, 1), now);                          // another client's nonce
  A().channel.OnDatagram(Endpoint{kB.address, 2001}, ack(0xA1A1A1A1, 1), now);  // another port
  A().channel.OnDatagram(kB, ack(0xA1A1A1A1, 2), now);                          // another record
  EXPECT_EQ(A().channel.Stats().pending, 1u);
  EXPECT_EQ(A().channel.Stats().foreignAcks, 1u);
  A().channel.OnDatagram(kB, ack(0xA1A1A1A1, 1), now);
  EXPECT_EQ(A().channel.Stats().pending, 0u);
}

TEST_F(Net, SendersAreToldApartByNonce) {
  // A restarted sender on the same address and port counts from 1 again.
  A().channel.Send(kB, 60, Bytes("old"), now);
  Carry();
  // The new node at A's address and port has another nonce, so B treats it as a new sender and its
  // sequence 1 is not a duplicate.
  nodes.erase(kA.port);
  Add(kA, 0xA2A2A2A2).channel.Send(kB, 60, Bytes("new"), now);
  Carry();
  EXPECT_EQ(B().DeliveredTexts(), (std::vector<std::string>{"old", "new"}));
}

TEST_F(Net, SenderIsRememberedFor180sAfterItsLastDatagram) {
  A().channel.Send(kB, 60, Bytes("x"), now);
  const Node::Sent first = wire.front();
  Carry();
  now = t0 + 180s;
  // At 180 s after A's last datagram, B still remembers A, so the late copy is a duplicate. Once
  // more than peerLife has passed since that copy, the entry is gone.
  B().channel.OnTimer(now);
  B().channel.OnDatagram(kA, first.datagram, now);  // a very late copy
  EXPECT_EQ(B().delivered.size(), 1u);
  EXPECT_EQ(B().channel.Stats().incoming.duplicates, 1u);
  EXPECT_EQ(B().channel.Stats().peers, 1u);

  now += settings.peerLife + 1ms;
  B().channel.OnTimer(now);
  EXPECT_EQ(B().channel.Stats().peers, 0u);
}

TEST_F(Net, LeastRecentlyHeardSenderIsForgottenFirstBeyondTheBound) {
  settings.maxPeers = 3;
  Build();
  std::vector<Node*> senders;
  for (std::uint16_t port = 3000; port < 3004; ++port)
    senders.push_back(&Add(Endpoint{0x0100007F, port}, 0x1000u + port));
  for (int round = 0; round < 2; ++round) {
    // Senders 0-2 fill B's table of 3. Sending from 0 again makes 1 the least recently heard, so
    // sender 3 pushes 1 out.
    for (std::size_t i = 0; i < 3; ++i) senders[i]->channel.Send(kB, 60, Bytes("r"), now);
    Carry();
  }
  senders[0]->channel.Send(kB, 60, Bytes("r"), now);  // sender 0 heard most recently again
  Carry();
  senders[3]->channel.Send(kB, 60, Bytes("r"), now);  // a fourth sender crowds out sender 1
  Carry();
  const ChannelStats stats = B().channel.Stats();
  EXPECT_EQ(stats.peers, 3u);
  EXPECT_EQ(stats.incoming.peersForgotten, 1u);

  // Sender 0 is still known: a copy of its first record is a duplicate.
  const std::uint64_t before = B().channel.Stats().incoming.duplicates;
  std::vector<std::uint8_t> copy(kEnvelopeSize + 1, 'r');
  WriteEnvelope(copy.data(), Envelope{DatagramKind::Reliable, 0x1000u + 3000, 1});
  B().channel.OnDatagram(Endpoint{0x0100007F, 3000}, copy, now);
  EXPECT_EQ(B().channel.Stats().incoming.duplicates, before + 1);

  // Sender 1 was forgotten: the same copy from it counts as new.
  const std::size_t delivered = B().delivered.size();
  WriteEnvelope(copy.data(), Envelope{DatagramKind::Reliable, 0x1000u + 3001, 1});
  B().channel.OnDatagram(Endpoint{0x0100007F, 3001}, copy, now);
  EXPECT_EQ(B().delivered.size(), delivered + 1);
}

TEST_F(Net, ASpoofingAddressForgetsOnlyItsOwnSenders) {
  settings.maxPeers = 100;
  // One address may hold at most 4 entries. Its churn replaces only its own entries, leaving 4 of
  // them plus A. Each spoofed datagram is sequence 1 of a new sender and is delivered, so B has
  // 1000 deliveries plus "gift".
  settings.maxPeersPerAddress = 4;
  Build();
  // A real sender at another address, with a record B must remember.
  A().channel.Send(kB, 60, Bytes("gift"), now);
  Carry();
  ASSERT_EQ(B().delivered.size(), 1u);

  // One address churns through new (port, nonce) pairs, far beyond the table.
  std::vector<std::uint8_t> spoofed(kEnvelopeSize + 1, 'x');
  for (std::uint32_t i = 0; i < 1000; ++i) {
    WriteEnvelope(spoofed.data(), Envelope{DatagramKind::Reliable, 0x5000u + i, 1});
    B().channel.OnDatagram(Endpoint{0x0900000A, static_cast<std::uint16_t>(4000 + i % 500)}, spoofed, now);
  }
  EXPECT_EQ(B().channel.Stats().peers, 5u) << "the real sender and four of the spoofing address";

  // The real sender is still known: its retransmission is a duplicate, not a second gift.
  std::vector<std::uint8_t> again(kEnvelopeSize + 4);
  WriteEnvelope(again.data(), Envelope{DatagramKind::Reliable, 0xA1A1A1A1, 1});
  std::copy_n("gift", 4, again.begin() + kEnvelopeSize);
  B().channel.OnDatagram(kA, again, now);
  const std::vector<std::string> texts = B().DeliveredTexts();
  EXPECT_EQ(texts.size(), 1001u);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "gift"), 1);
}

TEST_F(Net, DeliveriesNameTheirSenderNonceAndSequence) {
  A().channel.Send(kB, 60, Bytes("one"), now);
  A().channel.Send(kB, 60, Bytes("two"), now);
  A().channel.Send(kB, 1, Bytes("plain"), now);
  Carry();
  ASSERT_EQ(B().origins.size(), 3u);
  for (const RecordOrigin& o : B().origins) {
    EXPECT_EQ(o.from, kA);
    EXPECT_EQ(o.nonce, 0xA1A1A1A1u);
  }
  EXPECT_EQ(B().origins[0].sequence, 1u);
  EXPECT_EQ(B().origins[1].sequence, 2u);
  EXPECT_EQ(B().origins[2].sequence, 0u) << "a record without acknowledgement has no number";
}

TEST_F(Net, OutstandingRecordsAreBounded) {
  settings.maxOutstanding = 2;
  Build();
  // Beyond 2 outstanding records, the oldest ("1") is given up, and only "2" and "3" are resent.
  for (const char* text : {"1", "2", "3"}) A().channel.Send(kB, 60, Bytes(text), now);
  EXPECT_EQ(A().channel.Stats().pending, 2u);
  EXPECT_EQ(A().channel.Stats().outgoing.givenUp, 1u);
  wire.clear();
  At(200ms);  // only the two newest come again
  std::vector<Node::Sent> again = TakeWire();
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(SequenceOf(again[0]), 2u);
  EXPECT_EQ(SequenceOf(again[1]), 3u);
}

TEST_F(Net, FirstRecordsOfANewSenderKeepTheirOrderWhenTheFirstIsLost) {
  for (const char* text : {"1", "2"}) A().channel.Send(kB, 60, Bytes(text), now);
  std::vector<Node::Sent> sent = TakeWire();
  // Sequence 2 from a sender B has never heard is held until 1 arrives, not taken as the start of
  // the stream.
  B().channel.OnDatagram(kA, sent[1].datagram, now);
  EXPECT_TRUE(B().delivered.empty());
  B().channel.OnDatagram(kA, sent[0].datagram, now);
  EXPECT_EQ(B().DeliveredTexts(), (std::vector<std::string>{"1", "2"}));
}

TEST_F(Net, SenderForgottenMidStreamGoesOnWithoutWaiting) {
  settings.window = 64;
  Build();
  std::vector<Node::Sent> sent;
  for (int i = 1; i <= 100; ++i) {
    A().channel.Send(kB, 60, Bytes(std::to_string(i)), now);
    sent.push_back(wire.back());
  }
  wire.clear();
  // With the window at 64, sequence 90 from an unknown sender is delivered at once, unlike the
  // held 2 in the test above.
  B().channel.OnDatagram(kA, sent[89].datagram, now);  // B never heard 1 to 89
  EXPECT_EQ(B().DeliveredTexts(), std::vector<std::string>{"90"});
  // 89 lies below where B began, and B never saw it, so it counts as late, not as a duplicate.
  B().channel.OnDatagram(kA, sent[88].datagram, now);  // a straggler: late, not lost
  EXPECT_EQ(B().DeliveredTexts(), (std::vector<std::string>{"90", "89"}));
}

TEST_F(Net, PlainRecordsKeepAKnownSenderAlive) {
  settings.peerLife = 180s;
  Build();
  A().channel.Send(kB, 60, Bytes("reliable"), now);
  Carry();
  // The total is 340 s since the reliable record but only 170 s since the plain one, so A is still
  // known only because plain records refresh it.
  now += 170s;
  A().channel.Send(kB, 1, Bytes("presence"), now);
  Carry();
  now += 170s;
  B().channel.OnTimer(now);
  EXPECT_EQ(B().channel.Stats().peers, 1u);
}

TEST_F(Net, MalformedDatagramsAreCountedAndChangeNothing) {
  const std::vector<std::uint8_t> junk = {1, 2, 3};
  // Three bytes are shorter than an envelope, so the datagram is counted as malformed and gets no
  // acknowledgement.
  B().channel.OnDatagram(kA, junk, now);
  EXPECT_EQ(B().channel.Stats().malformed, 1u);
  EXPECT_TRUE(B().delivered.empty());
  EXPECT_TRUE(wire.empty());
}

TEST_F(Net, ResetStopsRetransmissionButKeepsTheNumbering) {
  A().channel.Send(kB, 60, Bytes("1"), now);
  // Reset drops "1" and its deadline, but the next record to B still gets sequence 2, so a
  // receiver that saw 1 does not take it for a repeat.
  A().channel.Reset();
  wire.clear();
  EXPECT_FALSE(A().channel.NextDeadline());
  A().channel.Send(kB, 60, Bytes("2"), now);
  EXPECT_EQ(SequenceOf(wire.front()), 2u);
}

}  // namespace
}  // namespace orv::transport
