#pragma once
// One packet client's delivery logic without the socket: reads the envelope
// of what arrives, hands records to the receiver, answers with
// acknowledgements and keeps the retransmissions going. Everything runs on
// the caller's thread with the caller's clock, so tests drive it step by step.
#include <cstdint>
#include <optional>

#include "transport/channel_sink.h"
#include "transport/incoming_peers.h"
#include "transport/outgoing_records.h"
#include "transport/transport_types.h"

namespace orv::transport {

struct ChannelStats {
  OutgoingStats outgoing;
  IncomingStats incoming;            // kind-2 records
  std::uint64_t plainDelivered = 0;  // kind-1 records accepted
  std::uint64_t plainRefused = 0;    // kind-1 records refused (gone for good)
  std::uint64_t malformed = 0;       // datagrams dropped for their envelope
  std::uint64_t foreignAcks = 0;     // acknowledgements carrying another nonce
  std::size_t pending = 0;           // records waiting for acknowledgement
  std::size_t peers = 0;             // senders remembered
};

class ReliableChannel {
 public:
  ReliableChannel(std::uint32_t nonce, const ReliabilitySettings& settings, ChannelSink& sink);

  std::uint32_t Nonce() const { return nonce_; }

  // Sends a record: kind 1 once for a resend count of 1 or less, otherwise
  // kind 2 with at most `resendCount` transmissions.
  // `outcome` (optional) hears whether the record was acknowledged.
  void Send(const Endpoint& to, std::int32_t resendCount, ByteSpan record, TimePoint now, DeliveryOutcome outcome = {});
  // A datagram as received from the socket.
  void OnDatagram(const Endpoint& from, ByteSpan datagram, TimePoint now);
  // Retransmissions and gap skips that have come due.
  void OnTimer(TimePoint now);
  // When OnTimer next has work, if ever.
  std::optional<TimePoint> NextDeadline() const;
  // Stops every retransmission and forgets every sender; numbering per
  // destination continues.
  void Reset();

  // When `to` last acknowledged one of this channel's records, if ever.
  std::optional<TimePoint> LastAcknowledged(const Endpoint& to) const;

  ChannelStats Stats() const;

 private:
  std::uint32_t nonce_;
  ChannelSink& sink_;
  OutgoingRecords outgoing_;
  IncomingPeers incoming_;
  std::uint64_t plainDelivered_ = 0;
  std::uint64_t plainRefused_ = 0;
  std::uint64_t malformed_ = 0;
  std::uint64_t foreignAcks_ = 0;
};

}  // namespace orv::transport
