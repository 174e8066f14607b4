/*
 * Joins an OutgoingRecords and an IncomingPeers behind one object. Send goes to the outgoing side,
 * and each received datagram is routed by the kind in its envelope. OnTimer drives both sides with
 * the same sink and clock. The channel itself keeps only the counters that neither side tracks,
 * which Stats reports together with theirs.
 */
#include "transport/reliable_channel.h"

#include <algorithm>

#include "transport/envelope.h"

namespace orv::transport {

ReliableChannel::ReliableChannel(std::uint32_t nonce, const ReliabilitySettings& settings, ChannelSink& sink)
    : nonce_(nonce), sink_(sink), outgoing_(nonce, settings), incoming_(settings) {}

void ReliableChannel::Send(const Endpoint& to, std::int32_t resendCount, ByteSpan record, TimePoint now,
                           DeliveryOutcome outcome) {
  outgoing_.Send(to, resendCount, record, now, sink_, std::move(outcome));
}

void ReliableChannel::OnDatagram(const Endpoint& from, ByteSpan datagram, TimePoint now) {
  const std::optional<Envelope> envelope = ReadEnvelope(datagram);
  if (!envelope) {
    ++malformed_;
    return;
  }
  // The record is whatever follows the fixed-size envelope.
  const ByteSpan record = datagram.subspan(kEnvelopeSize);
  switch (envelope->kind) {
    case DatagramKind::Record:
      // A plain record is handed to the sink at once with sequence 0, and the incoming side only
      // learns that the sender was heard. A refusal is counted but not retried.
      incoming_.OnPlainRecord(from, envelope->nonce, now);
      if (sink_.Deliver(RecordOrigin{from, envelope->nonce, 0}, record))
        ++plainDelivered_;
      else
        ++plainRefused_;
      break;
    case DatagramKind::Reliable:
      incoming_.OnRecord(from, envelope->nonce, envelope->sequence, record, now, sink_);
      break;
    case DatagramKind::Ack:
      // An acknowledgement meant for an earlier client on the same port.
      if (envelope->nonce != nonce_) {
        ++foreignAcks_;
        break;
      }
      outgoing_.OnAck(from, envelope->sequence, now);
      break;
  }
}

void ReliableChannel::OnTimer(TimePoint now) {
  outgoing_.OnTimer(now, sink_);
  incoming_.OnTimer(now, sink_);
}

std::optional<TimePoint> ReliableChannel::NextDeadline() const {
  const std::optional<TimePoint> a = outgoing_.NextDeadline();
  const std::optional<TimePoint> b = incoming_.NextDeadline();
  // Returns the earlier of the two deadlines, or whichever one exists, or nullopt when neither
  // side has work.
  if (a && b) return std::min(*a, *b);
  return a ? a : b;
}

void ReliableChannel::Reset() {
  outgoing_.Abandon();
  incoming_.Clear();
}

std::optional<TimePoint> ReliableChannel::LastAcknowledged(const Endpoint& to) const {
  return outgoing_.LastAcknowledged(to);
}

ChannelStats ReliableChannel::Stats() const {
  ChannelStats s;
  s.outgoing = outgoing_.Stats();
  s.incoming = incoming_.Stats();
  s.plainDelivered = plainDelivered_;
  s.plainRefused = plainRefused_;
  s.malformed = malformed_;
  s.foreignAcks = foreignAcks_;
  s.pending = outgoing_.Pending();
  s.peers = incoming_.PeerCount();
  return s;
}

}  // namespace orv::transport
