/*
 * The sending half of the reliable delivery. Every record is transmitted at once with this
 * sender's nonce. A record with a resend count above one is kept and retransmitted with doubling
 * waits until it is acknowledged, has been sent resendCount times in total, passes giveUpAfter, or
 * is pushed out by the bounds. entries_ holds the records by rising id, byAck_ maps (destination,
 * sequence) to an id for OnAck, and schedule_ orders (due, id) for OnTimer. Erase keeps all of
 * these and bytes_ in step.
 */
#include "transport/outgoing_records.h"

#include <algorithm>

#include "transport/envelope.h"

namespace orv::transport {

OutgoingRecords::OutgoingRecords(std::uint32_t nonce, const ReliabilitySettings& settings)
    : nonce_(nonce), settings_(settings) {}

std::uint32_t OutgoingRecords::NextSequence(const Endpoint& to) {
  // Kept for every destination ever used: a receiver that still remembers us
  // would take a restarted count for old duplicates. 0 is never used.
  std::uint32_t& last = lastSequence_[to];
  // The count wraps from 0xFFFFFFFF past 0 straight to 1.
  if (++last == 0) last = 1;
  return last;
}

void OutgoingRecords::Send(const Endpoint& to, std::int32_t resendCount, ByteSpan record, TimePoint now,
                           ChannelSink& sink, DeliveryOutcome outcome) {
  // A resend count of 1 or less sends a kind-1 record numbered 0. It is not kept, and its outcome
  // is reported false right away because nothing will confirm it.
  const bool reliable = resendCount > 1;
  Envelope envelope{reliable ? DatagramKind::Reliable : DatagramKind::Record, nonce_, reliable ? NextSequence(to) : 0};
  std::vector<std::uint8_t> datagram(kEnvelopeSize + record.size());
  WriteEnvelope(datagram.data(), envelope);
  std::copy(record.begin(), record.end(), datagram.begin() + kEnvelopeSize);
  sink.Transmit(to, datagram);
  ++stats_.transmissions;
  if (!reliable) {
    if (outcome) outcome(false);
    return;
  }

  const std::uint64_t id = nextId_++;
  Entry& e = entries_[id];
  e.to = to;
  e.sequence = envelope.sequence;
  e.datagram = std::move(datagram);
  e.sent = 1;
  e.limit = resendCount;
  e.first = now;
  e.wait = settings_.firstResend;
  // OnTimer doubles the wait after each retransmission, capped at maxResend. For example, with
  // firstResend 100 ms and maxResend 1 s, sends come 100, 200, 400, 800 and then 1000 ms apart.
  e.due = now + e.wait;
  e.outcome = std::move(outcome);
  bytes_ += e.datagram.size();
  // A retransmitted record keeps its number, so a key can only repeat after
  // 2^32 records to one destination; the newer entry then wins.
  byAck_[AckKey{to, e.sequence}] = id;
  schedule_.emplace(e.due, id);
  EnforceBounds();
}

void OutgoingRecords::OnAck(const Endpoint& from, std::uint32_t sequence, TimePoint now) {
  auto k = byAck_.find(AckKey{from, sequence});
  if (k == byAck_.end()) return;  // late or repeated acknowledgement
  auto it = entries_.find(k->second);
  if (it == entries_.end()) return;
  ++stats_.acknowledged;
  lastAck_[from] = now;
  Erase(it, true);
}

std::optional<TimePoint> OutgoingRecords::LastAcknowledged(const Endpoint& to) const {
  auto it = lastAck_.find(to);
  if (it == lastAck_.end()) return std::nullopt;
  return it->second;
}

void OutgoingRecords::OnTimer(TimePoint now, ChannelSink& sink) {
  while (!schedule_.empty() && schedule_.begin()->first <= now) {
    const std::uint64_t id = schedule_.begin()->second;
    schedule_.erase(schedule_.begin());
    auto it = entries_.find(id);
    if (it == entries_.end()) continue;
    Entry& e = it->second;
    if (now - e.first >= settings_.giveUpAfter) {
      ++stats_.givenUp;
      Erase(it);
      continue;
    }
    sink.Transmit(e.to, e.datagram);
    ++stats_.transmissions;
    ++stats_.retransmissions;
    if (++e.sent >= e.limit) {
      // The last transmission: an acknowledgement may still come, but nothing
      // is left to do if it does not.
      ++stats_.givenUp;
      Erase(it);
      continue;
    }
    e.wait = std::min<Duration>(e.wait * 2, settings_.maxResend);
    e.due = now + e.wait;
    schedule_.emplace(e.due, id);
  }
}

std::optional<TimePoint> OutgoingRecords::NextDeadline() const {
  if (schedule_.empty()) return std::nullopt;
  return schedule_.begin()->first;
}

void OutgoingRecords::Abandon() {
  std::vector<DeliveryOutcome> outcomes;
  for (auto& [id, e] : entries_)
    if (e.outcome) outcomes.push_back(std::move(e.outcome));
  entries_.clear();
  byAck_.clear();
  schedule_.clear();
  bytes_ = 0;
  // Outcomes run only after every table is cleared, so a callback that sends again starts from
  // empty state.
  for (DeliveryOutcome& o : outcomes) o(false);
}

void OutgoingRecords::Erase(std::map<std::uint64_t, Entry>::iterator it, bool acknowledged) {
  Entry& e = it->second;
  DeliveryOutcome outcome = std::move(e.outcome);
  schedule_.erase({e.due, it->first});
  auto k = byAck_.find(AckKey{e.to, e.sequence});
  // The key is removed only if it still names this entry, since a newer entry with the same
  // destination and wrapped sequence may own it.
  if (k != byAck_.end() && k->second == it->first) byAck_.erase(k);
  bytes_ -= e.datagram.size();
  entries_.erase(it);
  if (outcome) outcome(acknowledged);
}

void OutgoingRecords::EnforceBounds() {
  while (!entries_.empty() && (entries_.size() > settings_.maxOutstanding || bytes_ > settings_.maxOutstandingBytes)) {
    ++stats_.givenUp;
    // The lowest id is the oldest record, so the bounds push out the oldest first and report it as
    // not acknowledged.
    Erase(entries_.begin());
  }
}

}  // namespace orv::transport
