#pragma once
// The sending half of the reliable delivery: numbers records per destination,
// keeps those that want an acknowledgement and retransmits them on a doubling
// schedule until acknowledged, out of transmissions, or too old. Pure logic:
// the caller passes the time and a sink; nothing here sleeps or touches a socket.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "transport/channel_sink.h"
#include "transport/transport_types.h"

namespace orv::transport {

struct OutgoingStats {
  std::uint64_t transmissions = 0;    // every datagram put on the wire, first ones included
  std::uint64_t retransmissions = 0;  // of those, the repeats
  std::uint64_t acknowledged = 0;     // records whose acknowledgement arrived
  std::uint64_t givenUp = 0;          // records dropped unacknowledged (count, age or bounds)
};

class OutgoingRecords {
 public:
  OutgoingRecords(std::uint32_t nonce, const ReliabilitySettings& settings);

  // Transmits `record` to `to` at once. With a resend count above 1 it goes as
  // kind 2 and is kept for retransmission, `resendCount` transmissions at most;
  // otherwise it goes once as kind 1.
  // `outcome`, when given, hears how a record wanting acknowledgement ended
  // (a record sent once without acknowledgement is reported as given up).
  void Send(const Endpoint& to, std::int32_t resendCount, ByteSpan record, TimePoint now, ChannelSink& sink,
            DeliveryOutcome outcome = {});
  // An acknowledgement carrying this client's nonce arrived from `from`.
  void OnAck(const Endpoint& from, std::uint32_t sequence, TimePoint now);
  // When `to` last acknowledged a record still waiting for it, if ever: a sign
  // that the destination is there and taking records.
  std::optional<TimePoint> LastAcknowledged(const Endpoint& to) const;
  // Retransmits what is due and forgets what has run out.
  void OnTimer(TimePoint now, ChannelSink& sink);
  // When OnTimer next has work, if ever.
  std::optional<TimePoint> NextDeadline() const;
  // Stops every retransmission (the numbering per destination is kept).
  void Abandon();

  std::size_t Pending() const { return entries_.size(); }
  const OutgoingStats& Stats() const { return stats_; }

 private:
  struct Entry {
    Endpoint to;
    std::uint32_t sequence = 0;
    std::vector<std::uint8_t> datagram;
    std::int32_t sent = 0;
    std::int32_t limit = 0;
    TimePoint first;
    TimePoint due;
    Duration wait{};
    DeliveryOutcome outcome;
  };
  struct AckKey {
    Endpoint from;
    std::uint32_t sequence = 0;
    friend bool operator==(const AckKey&, const AckKey&) = default;
  };
  struct AckKeyHash {
    std::size_t operator()(const AckKey& k) const noexcept { return EndpointHash{}(k.from) * 31 + k.sequence; }
  };

  std::uint32_t NextSequence(const Endpoint& to);
  // Forgets the entry and tells its outcome, if one listens.
  void Erase(std::map<std::uint64_t, Entry>::iterator it, bool acknowledged = false);
  void EnforceBounds();

  std::uint32_t nonce_;
  ReliabilitySettings settings_;
  std::unordered_map<Endpoint, std::uint32_t, EndpointHash> lastSequence_;
  std::unordered_map<Endpoint, TimePoint, EndpointHash> lastAck_;  // only destinations sent to
  std::uint64_t nextId_ = 0;
  std::map<std::uint64_t, Entry> entries_;  // by id, so oldest first
  std::unordered_map<AckKey, std::uint64_t, AckKeyHash> byAck_;
  std::set<std::pair<TimePoint, std::uint64_t>> schedule_;
  std::size_t bytes_ = 0;
  OutgoingStats stats_;
};

}  // namespace orv::transport
