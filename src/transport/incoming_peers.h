#pragma once
// The receiving half of the reliable delivery: for every sender (address,
// port, nonce) it hands kind-2 records over at most once and in the order of
// their sequence numbers, acknowledges what was accepted, and skips a gap that
// stays open too long. Pure logic driven by the caller's clock and sink.
//
// Per sender it remembers the next expected number, which of the `window`
// numbers behind it were handed over, and the records up to `window` ahead
// that wait for a gap. A record is acknowledged once it has been accepted by
// the receiver (or when it was accepted before); a record waiting in the
// reorder buffer is not acknowledged yet, because the receiver may still
// refuse it when its turn comes. Senders are forgotten after `peerLife`
// without a datagram or, least recently heard first, beyond `maxPeers`; an
// address that brings more than `maxPeersPerAddress` senders (new ports or
// nonces, as a spoofing source would) forgets its own oldest one, so it
// cannot push out the state of other addresses. The table's hash is keyed
// with a random seed, so nobody can choose senders that collide.
// A sender heard for the first time is taken to have started at 1 when its
// number lies within the window (so a lost first record is waited for), and
// to start where it is otherwise.
// A record the receiver refuses is not acknowledged and its sender sends it
// again; the records behind it wait for it only `refusedWait` (not the full
// gap wait), so one refusal never stalls a sender for seconds. Order is kept
// whenever the retransmission comes within that wait; otherwise the refused
// record is handed over late, like the record of a skipped gap.
#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "transport/channel_sink.h"
#include "transport/transport_types.h"

namespace orv::transport {

struct IncomingStats {
  std::uint64_t delivered = 0;       // records accepted by the receiver
  std::uint64_t refused = 0;         // offers the receiver refused (not acknowledged)
  std::uint64_t duplicates = 0;      // copies of records already accepted
  std::uint64_t tooOld = 0;          // behind the remembered window: acknowledged, dropped
  std::uint64_t notBuffered = 0;     // too far ahead or over the byte bound: dropped unacknowledged
  std::uint64_t gapsSkipped = 0;     // sequence numbers given up waiting for
  std::uint64_t lateDeliveries = 0;  // records accepted after their gap had been skipped
  std::uint64_t acksSent = 0;
  std::uint64_t peersForgotten = 0;
};

class IncomingPeers {
 public:
  explicit IncomingPeers(const ReliabilitySettings& settings);
  ~IncomingPeers();
  IncomingPeers(const IncomingPeers&) = delete;
  IncomingPeers& operator=(const IncomingPeers&) = delete;

  // A kind-2 record numbered `sequence` from sender nonce `nonce` at `from`.
  void OnRecord(const Endpoint& from, std::uint32_t nonce, std::uint32_t sequence, ByteSpan record, TimePoint now,
                ChannelSink& sink);
  // A kind-1 record: keeps a known sender's state alive, creates none.
  void OnPlainRecord(const Endpoint& from, std::uint32_t nonce, TimePoint now);
  // Skips gaps that have waited long enough and forgets silent senders.
  void OnTimer(TimePoint now, ChannelSink& sink);
  std::optional<TimePoint> NextDeadline() const;
  void Clear();

  std::size_t PeerCount() const { return peers_.size(); }
  std::size_t HeldBytes() const { return heldBytes_; }
  const IncomingStats& Stats() const { return stats_; }

 private:
  struct PeerKey {
    Endpoint from;
    std::uint32_t nonce = 0;
    friend bool operator==(const PeerKey&, const PeerKey&) = default;
  };
  struct PeerKeyHash {
    std::uint64_t seed = 0;
    std::size_t operator()(const PeerKey& k) const noexcept;
  };
  struct Held {
    std::vector<std::uint8_t> record;
    TimePoint arrived;
  };
  struct Peer;
  using PeerList = std::list<Peer>;                   // most recently heard first
  using AddressList = std::list<PeerList::iterator>;  // one address's senders, most recently heard first
  struct Peer {
    PeerKey key;
    AddressList::iterator atAddress;
    std::uint32_t next = 0;  // lowest number neither handed over nor skipped
    // Bit (n % window) tells whether n in [next - window, next) was handed over.
    std::vector<std::uint64_t> handedOver;
    std::map<std::uint32_t, Held> held;  // records ahead of `next`
    TimePoint lastHeard;
    std::optional<TimePoint> gapDeadline;
    // When the receiver first refused the record numbered `next`.
    std::optional<TimePoint> refusedSince;
  };

  Peer& Touch(const PeerKey& key, std::uint32_t firstSequence, TimePoint now);
  void Heard(PeerList::iterator it, TimePoint now);  // most recently heard now
  void Forget(PeerList::iterator it);
  void ForgetSilent(TimePoint now);
  bool Offer(Peer& peer, std::uint32_t sequence, ByteSpan record, ChannelSink& sink);
  void Acknowledge(const Peer& peer, std::uint32_t sequence, ChannelSink& sink);
  void Advance(Peer& peer, bool handedOver);
  // Hands over the held records that follow `next` without a gap.
  void DrainHeld(Peer& peer, TimePoint now, ChannelSink& sink);
  void SkipGap(Peer& peer, TimePoint now, ChannelSink& sink);
  void SetGapDeadline(Peer& peer, std::optional<TimePoint> deadline);
  // The gap wait that ends at `openSince + gapSkip`, shortened while the
  // record at `next` was refused rather than lost.
  TimePoint GapDeadline(const Peer& peer, TimePoint openSince) const;
  std::map<std::uint32_t, Held>::iterator FirstHeld(Peer& peer);
  bool WasHandedOver(const Peer& peer, std::uint32_t sequence) const;
  void MarkHandedOver(Peer& peer, std::uint32_t sequence, bool value);

  ReliabilitySettings settings_;
  std::uint32_t window_;
  PeerList peers_;
  std::unordered_map<PeerKey, PeerList::iterator, PeerKeyHash> index_;
  std::unordered_map<std::uint32_t, AddressList> byAddress_;
  std::set<std::pair<TimePoint, Peer*>> gapDeadlines_;
  std::size_t heldBytes_ = 0;
  IncomingStats stats_;
};

}  // namespace orv::transport
