#include "transport/incoming_peers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <random>

#include "transport/envelope.h"

namespace orv::transport {
namespace {

std::uint32_t WindowSize(std::uint32_t requested) {
  // A power of two keeps n % window consistent across the wrap of 2^32.
  return std::bit_ceil(std::clamp<std::uint32_t>(requested, 64, std::uint32_t{1} << 24));
}

std::uint64_t Mix(std::uint64_t x) {
  // splitmix64's finaliser
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

std::uint64_t RandomSeed() {
  std::random_device device;
  return (std::uint64_t{device()} << 32) ^ device();
}

}  // namespace

std::size_t IncomingPeers::PeerKeyHash::operator()(const PeerKey& k) const noexcept {
  const std::uint64_t endpoint = (std::uint64_t{k.from.address} << 16) | k.from.port;
  return static_cast<std::size_t>(Mix(Mix(seed ^ endpoint) ^ k.nonce));
}

IncomingPeers::IncomingPeers(const ReliabilitySettings& settings)
    : settings_(settings), window_(WindowSize(settings.window)), index_(0, PeerKeyHash{RandomSeed()}) {
  // A zero wait would let a gap be skipped before it could ever be filled.
  settings_.gapSkip = std::max(settings_.gapSkip, std::chrono::milliseconds{1});
  settings_.refusedWait = std::max(settings_.refusedWait, std::chrono::milliseconds{1});
  settings_.maxPeers = std::max<std::size_t>(settings_.maxPeers, 1);
  settings_.maxPeersPerAddress = std::max<std::size_t>(settings_.maxPeersPerAddress, 1);
}

IncomingPeers::~IncomingPeers() = default;

void IncomingPeers::OnRecord(const Endpoint& from, std::uint32_t nonce, std::uint32_t sequence, ByteSpan record,
                             TimePoint now, ChannelSink& sink) {
  ForgetSilent(now);
  Peer& peer = Touch(PeerKey{from, nonce}, sequence, now);
  const auto ahead = static_cast<std::int32_t>(sequence - peer.next);

  if (ahead == 0) {
    if (Offer(peer, sequence, record, sink)) {
      Advance(peer, true);
      DrainHeld(peer, now, sink);
    } else {
      if (!peer.refusedSince) peer.refusedSince = now;
      if (peer.gapDeadline) SetGapDeadline(peer, std::min(*peer.gapDeadline, GapDeadline(peer, now)));
    }
    return;
  }

  if (ahead > 0) {
    if (static_cast<std::uint32_t>(ahead) >= window_ || heldBytes_ + record.size() > settings_.maxHeldBytes) {
      ++stats_.notBuffered;  // not acknowledged: the sender tries again later
      return;
    }
    // A copy of a record already waiting changes nothing; it is acknowledged
    // when it is handed over.
    auto [it, inserted] = peer.held.try_emplace(sequence);
    if (!inserted) return;
    it->second.record.assign(record.begin(), record.end());
    it->second.arrived = now;
    heldBytes_ += record.size();
    if (!peer.gapDeadline) SetGapDeadline(peer, GapDeadline(peer, now));
    return;
  }

  const std::uint32_t behind = peer.next - sequence;
  if (behind > window_) {
    ++stats_.tooOld;
    Acknowledge(peer, sequence, sink);
    return;
  }
  if (WasHandedOver(peer, sequence)) {
    ++stats_.duplicates;
    Acknowledge(peer, sequence, sink);
    return;
  }
  // Its gap was skipped: late is better than lost.
  if (Offer(peer, sequence, record, sink)) {
    ++stats_.lateDeliveries;
    MarkHandedOver(peer, sequence, true);
  }
}

void IncomingPeers::OnPlainRecord(const Endpoint& from, std::uint32_t nonce, TimePoint now) {
  ForgetSilent(now);
  auto found = index_.find(PeerKey{from, nonce});
  if (found == index_.end()) return;
  Heard(found->second, now);
}

void IncomingPeers::OnTimer(TimePoint now, ChannelSink& sink) {
  ForgetSilent(now);
  // Every pass hands over at least one record or moves the deadline ahead.
  while (!gapDeadlines_.empty() && gapDeadlines_.begin()->first <= now)
    SkipGap(*gapDeadlines_.begin()->second, now, sink);
}

std::optional<TimePoint> IncomingPeers::NextDeadline() const {
  if (gapDeadlines_.empty()) return std::nullopt;
  return gapDeadlines_.begin()->first;
}

void IncomingPeers::Clear() {
  gapDeadlines_.clear();
  index_.clear();
  byAddress_.clear();
  peers_.clear();
  heldBytes_ = 0;
}

IncomingPeers::Peer& IncomingPeers::Touch(const PeerKey& key, std::uint32_t firstSequence, TimePoint now) {
  auto found = index_.find(key);
  if (found != index_.end()) {
    Heard(found->second, now);
    return *found->second;
  }
  AddressList& atAddress = byAddress_[key.from.address];
  if (atAddress.size() >= settings_.maxPeersPerAddress) {
    Forget(atAddress.back());
  } else if (peers_.size() >= settings_.maxPeers) {
    Forget(std::prev(peers_.end()));
  }
  // Senders count from 1, so a first number within the window means the
  // records before it are still on their way (or lost): they are waited for
  // like any gap. A larger one means the sender was talking before this state
  // was made (it was forgotten): it starts where it is, and anything numbered
  // before counts as skipped, to be delivered late if it still comes.
  Peer& peer = peers_.emplace_front();
  peer.key = key;
  peer.next = firstSequence - 1 < window_ ? 1 : firstSequence;
  peer.handedOver.assign(window_ / 64, 0);
  peer.lastHeard = now;
  index_.emplace(key, peers_.begin());
  // Forgetting above may have emptied and removed the address's list.
  AddressList& list = byAddress_[key.from.address];
  list.push_front(peers_.begin());
  peer.atAddress = list.begin();
  return peer;
}

void IncomingPeers::Heard(PeerList::iterator it, TimePoint now) {
  peers_.splice(peers_.begin(), peers_, it);
  AddressList& list = byAddress_.at(it->key.from.address);
  list.splice(list.begin(), list, it->atAddress);
  it->lastHeard = now;
}

void IncomingPeers::Forget(PeerList::iterator it) {
  SetGapDeadline(*it, std::nullopt);
  for (const auto& [sequence, held] : it->held) heldBytes_ -= held.record.size();
  index_.erase(it->key);
  auto address = byAddress_.find(it->key.from.address);
  address->second.erase(it->atAddress);
  if (address->second.empty()) byAddress_.erase(address);
  peers_.erase(it);
  ++stats_.peersForgotten;
}

void IncomingPeers::ForgetSilent(TimePoint now) {
  while (!peers_.empty() && now - peers_.back().lastHeard > settings_.peerLife) Forget(std::prev(peers_.end()));
}

bool IncomingPeers::Offer(Peer& peer, std::uint32_t sequence, ByteSpan record, ChannelSink& sink) {
  if (!sink.Deliver(RecordOrigin{peer.key.from, peer.key.nonce, sequence}, record)) {
    ++stats_.refused;
    return false;
  }
  ++stats_.delivered;
  Acknowledge(peer, sequence, sink);
  return true;
}

void IncomingPeers::Acknowledge(const Peer& peer, std::uint32_t sequence, ChannelSink& sink) {
  std::array<std::uint8_t, kEnvelopeSize> ack{};
  WriteEnvelope(ack.data(), Envelope{DatagramKind::Ack, peer.key.nonce, sequence});
  sink.Transmit(peer.key.from, ack);
  ++stats_.acksSent;
}

void IncomingPeers::Advance(Peer& peer, bool handedOver) {
  MarkHandedOver(peer, peer.next, handedOver);
  ++peer.next;
  peer.refusedSince.reset();
}

TimePoint IncomingPeers::GapDeadline(const Peer& peer, TimePoint openSince) const {
  const TimePoint full = openSince + settings_.gapSkip;
  return peer.refusedSince ? std::min(full, *peer.refusedSince + settings_.refusedWait) : full;
}

void IncomingPeers::DrainHeld(Peer& peer, TimePoint now, ChannelSink& sink) {
  bool refused = false;
  for (auto it = peer.held.find(peer.next); it != peer.held.end(); it = peer.held.find(peer.next)) {
    Held held = std::move(it->second);
    peer.held.erase(it);
    heldBytes_ -= held.record.size();
    if (!Offer(peer, peer.next, held.record, sink)) {
      // Dropped unacknowledged: its sender transmits it again, and the gap it
      // leaves is waited for only while a refused record may be.
      if (!peer.refusedSince) peer.refusedSince = now;
      refused = true;
      break;
    }
    Advance(peer, true);
  }
  if (peer.held.empty()) {
    SetGapDeadline(peer, std::nullopt);
  } else if (refused) {
    SetGapDeadline(peer, GapDeadline(peer, now));
  } else {
    // The gap now at `next` has been open since the first record behind it arrived.
    TimePoint since = now;
    for (const auto& [sequence, held] : peer.held) since = std::min(since, held.arrived);
    SetGapDeadline(peer, GapDeadline(peer, since));
  }
}

void IncomingPeers::SkipGap(Peer& peer, TimePoint now, ChannelSink& sink) {
  const std::uint32_t target = FirstHeld(peer)->first;
  while (peer.next != target) {
    Advance(peer, false);
    ++stats_.gapsSkipped;
  }
  DrainHeld(peer, now, sink);
}

void IncomingPeers::SetGapDeadline(Peer& peer, std::optional<TimePoint> deadline) {
  if (peer.gapDeadline) gapDeadlines_.erase({*peer.gapDeadline, &peer});
  peer.gapDeadline = deadline;
  if (deadline) gapDeadlines_.emplace(*deadline, &peer);
}

std::map<std::uint32_t, IncomingPeers::Held>::iterator IncomingPeers::FirstHeld(Peer& peer) {
  // Every held number lies within the window ahead of `next`; only when that
  // range wraps past 2^32 do the smallest distances sit at the map's start.
  auto it = peer.held.lower_bound(peer.next);
  return it != peer.held.end() ? it : peer.held.begin();
}

bool IncomingPeers::WasHandedOver(const Peer& peer, std::uint32_t sequence) const {
  const std::uint32_t bit = sequence & (window_ - 1);
  return (peer.handedOver[bit / 64] >> (bit % 64)) & 1u;
}

void IncomingPeers::MarkHandedOver(Peer& peer, std::uint32_t sequence, bool value) {
  const std::uint32_t bit = sequence & (window_ - 1);
  const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
  if (value)
    peer.handedOver[bit / 64] |= mask;
  else
    peer.handedOver[bit / 64] &= ~mask;
}

}  // namespace orv::transport
