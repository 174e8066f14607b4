// The video calls' signalling: invitation, answer and stop relayed between
// friends; an accepted call gets two media relay ports (4304 to both users),
// given back when the call stops, either user logs out or goes silent.
#include "server/im/im_handler.h"
#include "wire/record.h"
#include "wire/records/im.h"

namespace orv::server::im {

wire::Bytes ImHandler::StopRecord(std::int32_t stoppedBy, std::int32_t otherId) {
  wire::TIMVideoStop s;
  s.userId = stoppedBy;
  s.otherId = otherId;
  return wire::encode(s);
}

std::vector<ImReply> ImHandler::VideoInvite(const ImRequest& q, const ImUser& u) {
  const auto req = wire::decodeExact<wire::TIMVideoInvite>(q.data);
  if (!req) return {};
  const std::int32_t invitee = req->inviteeId;
  if (invitee == u.userId || !storage_.Im().AreFriends(u.userId, invitee)) return {};
  std::vector<ImReply> out;
  const std::optional<ImUser> t = sessions_.Find(invitee);
  if (!t || calls_.CallOf(u.userId) || calls_.CallOf(invitee)) {
    // Off line or in another call: the inviter hears a refusal in his name.
    wire::TIMVideoReply no;
    no.userId = invitee;
    no.inviterId = u.userId;
    no.answer = wire::TIMVideoReply::kRefused;
    out.push_back(To(u, wire::encode(no)));
    return out;
  }
  calls_.Invite(u.userId, invitee, Time());
  wire::TIMVideoInvite relayed = *req;
  relayed.sessionKey = 0;
  out.push_back(To(*t, wire::encode(relayed)));
  return out;
}

std::vector<ImReply> ImHandler::VideoReply(const ImRequest& q, const ImUser& u) {
  const auto req = wire::decodeExact<wire::TIMVideoReply>(q.data);
  if (!req) return {};
  const std::int32_t inviter = req->inviterId;
  if (!calls_.TakeInvite(inviter, u.userId)) return {};  // nobody invited him
  const std::optional<ImUser> i = sessions_.Find(inviter);
  if (!i) return {};
  std::vector<ImReply> out;
  wire::TIMVideoReply relayed = *req;
  relayed.sessionKey = 0;
  out.push_back(To(*i, wire::encode(relayed)));
  if (req->answer != wire::TIMVideoReply::kAccepted) return out;

  const std::optional<ImCall> call = calls_.Start(inviter, u.userId);
  if (!call) {
    // No ports free (or a call began meanwhile): both windows hear the stop.
    out.push_back(To(*i, StopRecord(u.userId, inviter)));
    out.push_back(To(u, StopRecord(inviter, u.userId)));
    return out;
  }
  wire::TIMVideoStart start;
  start.userA = call->userA;
  start.portA = call->portA;
  start.portB = call->portB;
  start.userId = u.userId;  // the inviter's window for the invitee
  out.push_back(To(*i, wire::encode(start)));
  start.userId = inviter;
  out.push_back(To(u, wire::encode(start)));
  return out;
}

std::vector<ImReply> ImHandler::VideoStop(const ImRequest& q, const ImUser& u) {
  const auto req = wire::decodeExact<wire::TIMVideoStop>(q.data);
  if (!req) return {};
  const std::int32_t other = req->otherId;
  // A running call, or an invitation either way (withdrawn, or refused late).
  const bool ended = calls_.End(u.userId, other).has_value();
  const bool withdrawn = calls_.TakeInvite(u.userId, other) || calls_.TakeInvite(other, u.userId);
  if (!ended && !withdrawn) return {};
  std::vector<ImReply> out;
  if (const std::optional<ImUser> o = sessions_.Find(other)) out.push_back(To(*o, StopRecord(u.userId, other)));
  return out;
}

}  // namespace orv::server::im
