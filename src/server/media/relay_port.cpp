#include "server/media/relay_port.h"

namespace orv::server::media {

RelayPort::RelayPort(std::uint16_t mediaPort, bool broadcast, const MediaGrants& grants, RelayLimits limits)
    : mediaPort_(mediaPort), broadcast_(broadcast), grants_(grants), limits_(limits) {}

std::array<std::uint8_t, av::RelayMessage::kLength> RelayPort::SourceMessage(std::int32_t userId) {
  return av::RelayMessage{av::RelayMessage::Kind::kSource, userId}.encode();
}

std::optional<std::int32_t> RelayPort::ListenRoom(std::int32_t userId, Endpoint from) const {
  if (userId <= 0 || !grants_.IsUserAt(userId, from.ip)) return std::nullopt;
  if (broadcast_) return kEveryRoom;
  return grants_.RoomOfUser(userId);
}

std::optional<std::int32_t> RelayPort::PublishRoom(std::int32_t userId, Endpoint from) const {
  auto room = ListenRoom(userId, from);
  if (!room || !grants_.MayPublish(userId, mediaPort_)) return std::nullopt;
  return room;
}

void RelayPort::OnDatagram(Endpoint from, std::span<const std::uint8_t> d, Clock::time_point now,
                           RelayOutput& out) {
  out.clear();
  if (av::IsRtp(d)) {
    OnRtp(from, now, out);
    return;
  }
  const auto m = av::RelayMessage::decode(d);
  if (!m) return;
  switch (m->kind) {
    case av::RelayMessage::Kind::kHello:
      OnHello(from, m->userId, now, out);
      break;
    case av::RelayMessage::Kind::kSubscribe:
      OnSubscribe(from, m->userId, now, out);
      break;
    case av::RelayMessage::Kind::kBye:
      OnBye(from, m->userId);
      break;
    case av::RelayMessage::Kind::kSource:  // only the relay sends these
      break;
  }
}

void RelayPort::OnHello(Endpoint from, std::int32_t userId, Clock::time_point now, RelayOutput& out) {
  const auto room = PublishRoom(userId, from);
  auto it = publishers_.find(from);
  if (!room) {
    if (it != publishers_.end()) publishers_.erase(it);
    return;
  }
  if (it == publishers_.end()) {
    if (publishers_.size() >= limits_.maxPublishers) Expire(now);
    if (publishers_.size() >= limits_.maxPublishers) return;
    it = publishers_.emplace(from, Publisher{}).first;
  }
  it->second = Publisher{userId, *room, now, now};
  // Tell the room's receivers whose stream this is (once a second, with the hello).
  for (const auto& [ep, sub] : subscribers_) {
    if (sub.room == *room && ep != from) out.messages.emplace_back(ep, SourceMessage(userId));
  }
}

void RelayPort::OnSubscribe(Endpoint from, std::int32_t userId, Clock::time_point now, RelayOutput& out) {
  const auto room = ListenRoom(userId, from);
  auto it = subscribers_.find(from);
  if (!room) {
    if (it != subscribers_.end()) subscribers_.erase(it);
    return;
  }
  const bool fresh = it == subscribers_.end() || it->second.room != *room;
  if (it == subscribers_.end()) {
    if (subscribers_.size() >= limits_.maxSubscribers) Expire(now);
    if (subscribers_.size() >= limits_.maxSubscribers) return;
    it = subscribers_.emplace(from, Subscriber{}).first;
  }
  it->second = Subscriber{userId, *room, now};
  if (!fresh) return;
  for (const auto& [ep, pub] : publishers_) {
    if (pub.room == *room && ep != from) {
      out.messages.emplace_back(from, SourceMessage(pub.userId));
      break;
    }
  }
}

void RelayPort::OnBye(Endpoint from, std::int32_t userId) {
  auto s = subscribers_.find(from);
  if (s != subscribers_.end() && s->second.userId == userId) subscribers_.erase(s);
  auto p = publishers_.find(from);
  if (p != publishers_.end() && p->second.userId == userId) publishers_.erase(p);
}

void RelayPort::OnRtp(Endpoint from, Clock::time_point now, RelayOutput& out) {
  auto it = publishers_.find(from);
  if (it == publishers_.end() || now - it->second.heard > limits_.silence) {
    ++refused_;
    return;
  }
  Publisher& pub = it->second;
  if (now - pub.checked >= limits_.grantRecheck) {
    // The microphone may have changed hands since the last hello.
    const auto room = PublishRoom(pub.userId, from);
    if (!room) {
      publishers_.erase(it);
      ++refused_;
      return;
    }
    pub.room = *room;
    pub.checked = now;
  }
  for (const auto& [ep, sub] : subscribers_) {
    if (sub.room == pub.room && ep != from) out.forwardTo.push_back(ep);
  }
  ++forwarded_;
}

void RelayPort::Expire(Clock::time_point now) {
  std::erase_if(publishers_, [&](const auto& p) { return now - p.second.heard > limits_.silence; });
  std::erase_if(subscribers_, [&](const auto& s) { return now - s.second.heard > limits_.silence; });
}

}  // namespace orv::server::media
