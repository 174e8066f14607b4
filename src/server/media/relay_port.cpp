/*
 * Decides, for one media port, which sockets may publish and which may listen, and where each
 * datagram goes. Hellos register publishers, subscribes register subscribers, and byes remove
 * either one. RTP from a known, recently heard publisher is fanned out to subscribers in the same
 * room that MayReceive lets through. Rights come from MediaGrants and are asked again every
 * grantRecheck. Sockets silent for longer than limits.silence are refused RTP and are swept out by
 * Expire. MakeRoomFor enforces limits per user and per address.
 */
#include "server/media/relay_port.h"

namespace orv::server::media {

RelayPort::RelayPort(std::uint16_t mediaPort, bool broadcast, const MediaGrants& grants, RelayLimits limits)
    : mediaPort_(mediaPort), broadcast_(broadcast), grants_(grants), limits_(limits) {}

std::array<std::uint8_t, av::RelayMessage::kLength> RelayPort::SourceMessage(std::int32_t userId) {
  return av::RelayMessage{av::RelayMessage::Kind::kSource, userId, {}}.encode();
}

// Ids of zero or less never prove anything. The kind of proof picks which grant is asked, and the
// grant is tied to the sender's IP only, not its port.
bool RelayPort::Proves(std::int32_t userId, av::MediaProof proof, Endpoint from) const {
  if (userId <= 0) return false;
  switch (proof.kind) {
    case av::MediaProof::Kind::kRoomSession: return grants_.HoldsRoomSession(userId, proof.value, from.ip);
    case av::MediaProof::Kind::kImCall: return grants_.HoldsImCall(userId, proof.value, from.ip);
    case av::MediaProof::Kind::kNone: return false;
  }
  return false;
}

std::optional<std::int32_t> RelayPort::ListenRoom(std::int32_t userId, av::MediaProof proof, Endpoint from) const {
  if (!Proves(userId, proof, from)) return std::nullopt;
  // On the broadcast port every listener goes into kEveryRoom instead of the user's own room.
  if (broadcast_) return kEveryRoom;
  return grants_.RoomOfUser(userId);
}

std::optional<std::int32_t> RelayPort::PublishRoom(std::int32_t userId, av::MediaProof proof, Endpoint from) const {
  auto room = ListenRoom(userId, proof, from);
  // Publishing needs the right to listen plus the grant for this port's microphone.
  if (!room || !grants_.MayPublish(userId, mediaPort_)) return std::nullopt;
  return room;
}

void RelayPort::OnDatagram(Endpoint from, std::span<const std::uint8_t> d, Clock::time_point now, RelayOutput& out) {
  // The output is cleared first, so a dropped datagram leaves nothing behind from the previous
  // call.
  out.clear();
  if (av::IsRtp(d)) {
    OnRtp(from, now, out);
    return;
  }
  const auto m = av::RelayMessage::decode(d);
  // A datagram that is neither RTP nor a valid relay message is dropped without adding to
  // refused_.
  if (!m) return;
  switch (m->kind) {
    case av::RelayMessage::Kind::kHello: OnHello(from, *m, now, out); break;
    case av::RelayMessage::Kind::kSubscribe: OnSubscribe(from, *m, now, out); break;
    case av::RelayMessage::Kind::kBye: OnBye(from, *m); break;
    case av::RelayMessage::Kind::kSource:  // only the relay sends these
      break;
  }
}

bool RelayPort::MakeRoomFor(std::int32_t userId, Endpoint from, Clock::time_point now) {
  // The user's own sockets: a client that reconnects from a new socket must
  // not be locked out by the ones it left behind, so the oldest goes.
  std::size_t mine = 0;
  std::optional<Endpoint> oldest;
  bool oldestPublishes = false;
  Clock::time_point oldestHeard = Clock::time_point::max();
  const auto consider = [&](const Endpoint& ep, std::int32_t user, Clock::time_point heard, bool publishes) {
    // The requesting socket itself is skipped, so a socket that registers again never counts
    // against its own limit.
    if (ep == from || user != userId) return;
    ++mine;
    if (heard < oldestHeard) {
      oldestHeard = heard;
      oldest = ep;
      oldestPublishes = publishes;
    }
  };
  for (const auto& [ep, p] : publishers_) consider(ep, p.userId, p.heard, true);
  for (const auto& [ep, sub] : subscribers_) consider(ep, sub.userId, sub.heard, false);
  // At most one socket goes per call. With maxPerUser 2 and two other sockets of the user already
  // here, the one heard longest ago is removed, whether it publishes or listens.
  if (mine >= limits_.maxPerUser && oldest) {
    if (oldestPublishes)
      publishers_.erase(*oldest);
    else
      subscribers_.erase(*oldest);
  }
  // The address's sockets: beyond the limit only silent ones make way.
  const auto atAddress = [&] {
    std::size_t n = 0;
    for (const auto& [ep, p] : publishers_) n += ep.ip == from.ip && ep != from;
    for (const auto& [ep, sub] : subscribers_) n += ep.ip == from.ip && ep != from;
    return n;
  };
  // Only other sockets at the same IP are counted. When the limit is reached, silent entries are
  // swept and the count is taken again.
  if (atAddress() < limits_.maxPerAddress) return true;
  Expire(now);
  return atAddress() < limits_.maxPerAddress;
}

void RelayPort::OnHello(Endpoint from, const av::RelayMessage& m, Clock::time_point now, RelayOutput& out) {
  const auto room = PublishRoom(m.userId, m.proof, from);
  auto it = publishers_.find(from);
  // A hello that fails the grant also removes any publisher entry this socket already had.
  if (!room) {
    if (it != publishers_.end()) publishers_.erase(it);
    return;
  }
  if (it == publishers_.end()) {
    // When the table is full, silent entries are swept once. The new socket is refused if the
    // table is still full or MakeRoomFor says no.
    if (publishers_.size() >= limits_.maxPublishers) Expire(now);
    if (publishers_.size() >= limits_.maxPublishers || !MakeRoomFor(m.userId, from, now)) return;
    it = publishers_.emplace(from, Publisher{}).first;
  }
  // Every accepted hello resets both the heard time and the check time, so the grant recheck clock
  // starts over.
  it->second = Publisher{m.userId, m.proof, *room, now, now};
  // Tell the room's receivers whose stream this is (once a second, with the hello).
  for (const auto& [ep, sub] : subscribers_) {
    if (sub.room == *room && ep != from) out.messages.emplace_back(ep, SourceMessage(m.userId));
  }
}

void RelayPort::OnSubscribe(Endpoint from, const av::RelayMessage& m, Clock::time_point now, RelayOutput& out) {
  const auto room = ListenRoom(m.userId, m.proof, from);
  auto it = subscribers_.find(from);
  if (!room) {
    if (it != subscribers_.end()) subscribers_.erase(it);
    return;
  }
  // fresh means a new socket or a change of room; only then is the room's current source
  // announced.
  const bool fresh = it == subscribers_.end() || it->second.room != *room;
  if (it == subscribers_.end()) {
    if (subscribers_.size() >= limits_.maxSubscribers) Expire(now);
    if (subscribers_.size() >= limits_.maxSubscribers || !MakeRoomFor(m.userId, from, now)) return;
    it = subscribers_.emplace(from, Subscriber{}).first;
  }
  // The entry is rebuilt from the message and the current time, replacing whatever earlier state
  // this socket had.
  it->second = Subscriber{m.userId, m.proof, *room, now, 0, false, {}};
  if (!fresh) return;
  for (const auto& [ep, pub] : publishers_) {
    if (pub.room == *room && ep != from) {
      out.messages.emplace_back(from, SourceMessage(pub.userId));
      // Only the first publisher found in the room is announced.
      break;
    }
  }
}

void RelayPort::OnBye(Endpoint from, const av::RelayMessage& m) {
  // Only with the proof the socket was taken with.
  auto s = subscribers_.find(from);
  // A bye that carries a different user or proof leaves the entry in place.
  if (s != subscribers_.end() && s->second.userId == m.userId && s->second.proof == m.proof) subscribers_.erase(s);
  auto p = publishers_.find(from);
  if (p != publishers_.end() && p->second.userId == m.userId && p->second.proof == m.proof) publishers_.erase(p);
}

void RelayPort::OnRtp(Endpoint from, Clock::time_point now, RelayOutput& out) {
  auto it = publishers_.find(from);
  // A publisher silent for longer than limits.silence is refused even before Expire removes it.
  if (it == publishers_.end() || now - it->second.heard > limits_.silence) {
    ++refused_;
    return;
  }
  Publisher& pub = it->second;
  // With a grantRecheck of 1 s, the first RTP datagram a second or more after the last check asks
  // the grants again. If the right is gone, the publisher is erased and this datagram is refused.
  if (now - pub.checked >= limits_.grantRecheck) {
    // The microphone may have changed hands since the last hello.
    const auto room = PublishRoom(pub.userId, pub.proof, from);
    if (!room) {
      publishers_.erase(it);
      ++refused_;
      return;
    }
    pub.room = *room;
    pub.checked = now;
  }
  for (auto& [ep, sub] : subscribers_) {
    // The sender's own socket is never a target.
    if (sub.room == pub.room && ep != from && MayReceive(sub, pub.userId, now)) out.forwardTo.push_back(ep);
  }
  // The datagram counts once, however many targets it went to, including none.
  ++forwarded_;
}

bool RelayPort::MayReceive(Subscriber& sub, std::int32_t publisherId, Clock::time_point now) const {
  // A private microphone's owner may let someone in or lose him at any time:
  // the answer is asked again as often as a publisher's grant.
  if (sub.allowedFor != publisherId || now - sub.allowedChecked >= limits_.grantRecheck) {
    sub.allowedFor = publisherId;
    sub.allowed = grants_.MayReceive(sub.userId, mediaPort_, publisherId);
    sub.allowedChecked = now;
  }
  return sub.allowed;
}

void RelayPort::Expire(Clock::time_point now) {
  // The comparison is strict, so an entry exactly limits.silence old survives this sweep.
  std::erase_if(publishers_, [&](const auto& p) { return now - p.second.heard > limits_.silence; });
  std::erase_if(subscribers_, [&](const auto& s) { return now - s.second.heard > limits_.silence; });
}

}  // namespace orv::server::media
