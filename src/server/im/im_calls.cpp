/*
 * Tracks two-party calls for the IM service, pending invitations between users, and a pool of
 * relay ports. Start pairs two users and takes two free ports. End and Leave go through EndLocked,
 * which returns both ports and clears both users. The MayPublish, MayReceive and HoldsImCall
 * checks read this state. Every method holds mutex_, so calls may come from any thread.
 */
#include "server/im/im_calls.h"

#include <arpa/inet.h>

namespace orv::server::im {

ImCalls::ImCalls(const ImSessions& sessions, std::vector<std::uint16_t> ports)
    : sessions_(sessions), free_(ports.begin(), ports.end()) {}

void ImCalls::Invite(std::int32_t inviter, std::int32_t invitee, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  // Inviting again only refreshes the invitation's time.
  invites_[{inviter, invitee}] = now;
}

bool ImCalls::TakeInvite(std::int32_t inviter, std::int32_t invitee) {
  std::lock_guard lock(mutex_);
  // An invitation can be taken once; a second take returns false.
  return invites_.erase({inviter, invitee}) > 0;
}

std::optional<ImCall> ImCalls::Start(std::int32_t userA, std::int32_t userB) {
  std::lock_guard lock(mutex_);
  // Each user is in at most one call, and a call needs two free ports.
  if (userA == userB || byUser_.count(userA) || byUser_.count(userB) || free_.size() < 2) return std::nullopt;
  ImCall c;
  c.callId = nextCallId_++;
  if (nextCallId_ <= 0) nextCallId_ = 1;
  c.userA = userA;
  c.userB = userB;
  // The first two ports in free_ go to the parties: portA to userA, portB to userB.
  c.portA = *free_.begin();
  free_.erase(free_.begin());
  c.portB = *free_.begin();
  free_.erase(free_.begin());
  calls_[c.callId] = c;
  byUser_[userA] = c.callId;
  byUser_[userB] = c.callId;
  return c;
}

std::optional<ImCall> ImCalls::CallOf(std::int32_t userId) const {
  std::lock_guard lock(mutex_);
  auto u = byUser_.find(userId);
  if (u == byUser_.end()) return std::nullopt;
  return calls_.at(u->second);
}

// The caller must already hold mutex_.
std::optional<ImCall> ImCalls::EndLocked(std::map<std::int32_t, ImCall>::iterator it) {
  ImCall c = it->second;
  byUser_.erase(c.userA);
  byUser_.erase(c.userB);
  free_.insert(c.portA);
  free_.insert(c.portB);
  calls_.erase(it);
  return c;
}

std::optional<ImCall> ImCalls::End(std::int32_t userId, std::int32_t otherId) {
  std::lock_guard lock(mutex_);
  auto u = byUser_.find(userId);
  if (u == byUser_.end()) return std::nullopt;
  auto it = calls_.find(u->second);
  // A user can end only the call he shares with otherId.
  if (it == calls_.end() || it->second.Other(userId) != otherId) return std::nullopt;
  return EndLocked(it);
}

std::optional<ImCall> ImCalls::Leave(std::int32_t userId) {
  std::lock_guard lock(mutex_);
  // Invitations in both directions are dropped, even when the user is in no call.
  std::erase_if(invites_, [userId](const auto& i) { return i.first.first == userId || i.first.second == userId; });
  auto u = byUser_.find(userId);
  if (u == byUser_.end()) return std::nullopt;
  auto it = calls_.find(u->second);
  if (it == calls_.end()) return std::nullopt;
  return EndLocked(it);
}

void ImCalls::ExpireInvites(Clock::time_point now, Clock::duration maxAge) {
  std::lock_guard lock(mutex_);
  // An invitation older than maxAge is removed.
  std::erase_if(invites_, [&](const auto& i) { return now - i.second > maxAge; });
}

std::size_t ImCalls::FreePorts() const {
  std::lock_guard lock(mutex_);
  return free_.size();
}

std::optional<std::int32_t> ImCalls::RoomOfUser(std::int32_t userId) const {
  std::lock_guard lock(mutex_);
  auto u = byUser_.find(userId);
  if (u == byUser_.end()) return std::nullopt;
  // This is the id of the user's call.
  return u->second;
}

bool ImCalls::MayPublish(std::int32_t userId, std::uint16_t mediaPort) const {
  std::lock_guard lock(mutex_);
  auto u = byUser_.find(userId);
  if (u == byUser_.end()) return false;
  const ImCall& c = calls_.at(u->second);
  // A party may publish only on his own port.
  return (userId == c.userA && mediaPort == c.portA) || (userId == c.userB && mediaPort == c.portB);
}

bool ImCalls::MayReceive(std::int32_t userId, std::uint16_t mediaPort, std::int32_t publisherId) const {
  std::lock_guard lock(mutex_);
  auto u = byUser_.find(userId);
  if (u == byUser_.end()) return false;
  const ImCall& c = calls_.at(u->second);
  const bool callPort = mediaPort == c.portA || mediaPort == c.portB;
  const bool party = publisherId == c.userA || publisherId == c.userB;
  // A receiver may take either port of his call, but only from one of its two parties.
  return callPort && party;
}

bool ImCalls::HoldsImCall(std::int32_t userId, std::int32_t imSessionKey, std::uint32_t ipv4) const {
  // Only a user in a call holds relay sockets; the key is his IM session's.
  if (!RoomOfUser(userId)) return false;
  // The IPv4 address is converted with htonl before the IM session check.
  return sessions_.Holds(userId, imSessionKey, htonl(ipv4));
}

}  // namespace orv::server::im
