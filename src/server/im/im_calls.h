#pragma once
// One-to-one video calls of the IM service: invitations waiting for their
// answer, the calls running, and the media relay ports each call holds (one
// per user: he publishes on his own and receives from the other's). The
// relay asks it, as MediaGrants, who may publish or receive on those ports:
// only the call's two users, proven by their IM session. Thread-safe.
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "server/common/media_grants.h"
#include "server/im/im_sessions.h"

namespace orv::server::im {

struct ImCall {
  std::int32_t callId = 0;
  std::int32_t userA = 0;  // the inviter
  std::int32_t userB = 0;
  std::uint16_t portA = 0;  // A publishes here, B receives from here
  std::uint16_t portB = 0;
  std::int32_t Other(std::int32_t userId) const { return userId == userA ? userB : userA; }
};

class ImCalls final : public MediaGrants {
 public:
  // `ports`: the relay ports calls may take (two per call).
  ImCalls(const ImSessions& sessions, std::vector<std::uint16_t> ports);

  // An invitation from `inviter` to `invitee` (a newer one replaces it).
  void Invite(std::int32_t inviter, std::int32_t invitee, Clock::time_point now);
  // Takes the invitation away; whether there was one.
  bool TakeInvite(std::int32_t inviter, std::int32_t invitee);
  // Starts the call with two free ports; nullopt when either user is in a
  // call or no ports are free.
  std::optional<ImCall> Start(std::int32_t userA, std::int32_t userB);
  // The user's running call.
  std::optional<ImCall> CallOf(std::int32_t userId) const;
  // Ends the call between the two users; the call when there was one.
  std::optional<ImCall> End(std::int32_t userId, std::int32_t otherId);
  // Ends the user's call and drops his invitations (logout, timeout): the
  // call ended, if any.
  std::optional<ImCall> Leave(std::int32_t userId);
  // Forgets invitations older than `maxAge`.
  void ExpireInvites(Clock::time_point now, Clock::duration maxAge);
  std::size_t FreePorts() const;

  // MediaGrants: a call's "room" is its id.
  std::optional<std::int32_t> RoomOfUser(std::int32_t userId) const override;
  bool MayPublish(std::int32_t userId, std::uint16_t mediaPort) const override;
  bool MayReceive(std::int32_t userId, std::uint16_t mediaPort, std::int32_t publisherId) const override;
  bool HoldsRoomSession(std::int32_t, std::int32_t, std::uint32_t) const override { return false; }
  bool HoldsImCall(std::int32_t userId, std::int32_t imSessionKey, std::uint32_t ipv4) const override;

 private:
  std::optional<ImCall> EndLocked(std::map<std::int32_t, ImCall>::iterator it);

  const ImSessions& sessions_;
  mutable std::mutex mutex_;
  std::set<std::uint16_t> free_;
  std::int32_t nextCallId_ = 1;
  std::map<std::int32_t, ImCall> calls_;                                        // by call id
  std::map<std::int32_t, std::int32_t> byUser_;                                 // user -> call id
  std::map<std::pair<std::int32_t, std::int32_t>, Clock::time_point> invites_;  // (inviter, invitee)
};

}  // namespace orv::server::im
