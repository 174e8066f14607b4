// The friend list, the friends' states, friend requests and their answers,
// deleting a friend.
#include <algorithm>
#include <set>

#include "server/im/im_handler.h"
#include "server/im/im_records.h"
#include "wire/record.h"
#include "wire/records/im.h"

namespace orv::server::im {

wire::Bytes ImHandler::ProfileRecord(std::int32_t userId) {
  wire::TIMProfileNotice p;
  if (const std::optional<Account> a = storage_.Accounts().Find(userId)) {
    p.user = BriefOf(*a);
    p.profile = ProfileOf(*a, false);
  }
  return wire::encode(p);
}

wire::Bytes ImHandler::RequestRecord(std::int32_t requesterId, std::int32_t targetId) {
  wire::TIMFriendRequest r;
  r.userId = requesterId;
  if (const std::optional<Account> a = storage_.Accounts().Find(requesterId)) r.nickName = a->nick;
  r.sessionKey = 0;  // relayed: never the asker's key
  r.targetId = targetId;
  return wire::encode(r);
}

void ImHandler::FriendList(const ImUser& u, std::vector<ImReply>& out) {
  std::vector<wire::TIMUserBrief> briefs;
  for (std::int32_t id : storage_.Im().Friends(u.userId))
    if (const std::optional<Account> a = storage_.Accounts().Find(id)) briefs.push_back(BriefOf(*a));
  const std::size_t per = std::clamp<std::size_t>(config_.friendsPerAnswer, 1, wire::TIMFriendList::kMaxFriends);
  std::size_t i = 0;
  do {  // an empty list is answered too
    wire::TIMFriendList list;
    for (; i < briefs.size() && list.friends.size() < per; ++i) list.friends.push_back(briefs[i]);
    out.push_back(To(u, wire::encode(list)));
  } while (i < briefs.size());
}

void ImHandler::Backlog(const ImUser& u, std::vector<ImReply>& out) {
  if (u.backlogSent) return;
  std::lock_guard delivery(deliveryMutex_);
  sessions_.MarkBacklogSent(u.userId, u.key);
  // Who asked while he was away: the asker's profile first, so that the
  // question shows who asks.
  for (std::int32_t requester : storage_.Im().RequestsFor(u.userId)) {
    out.push_back(To(u, ProfileRecord(requester)));
    out.push_back(To(u, RequestRecord(requester, u.userId)));
  }
  // The texts kept for him, in their order, each once: one already on its
  // way (to an earlier session) is sent again only if that delivery fails.
  for (OfflineMessage& m : storage_.Im().MessagesFor(u.userId)) {
    {
      std::lock_guard lock(mutex_);
      if (keptInFlight_.count(m.messageId)) continue;
    }
    ImReply reply = To(u, TextRecord(m));
    const std::int64_t id = m.messageId;
    reply.track = Track(Tracked{id, std::move(m)});
    out.push_back(std::move(reply));
  }
}

std::vector<ImReply> ImHandler::States(const ImRequest& q, const ImUser& u) {
  const auto query = wire::decode<wire::TIMStateQuery>(q.data);
  if (!query) return {};
  const std::vector<std::int32_t> friends = storage_.Im().Friends(u.userId);
  const std::set<std::int32_t> friendSet(friends.begin(), friends.end());
  // Only friends' states are told, each once, every asked friend listed (0
  // when off line), so that a client may take several answers in turn.
  std::set<std::int32_t> seen;
  std::vector<wire::TIMFriendState> states;
  const std::size_t n = std::min(query->rec.friendIds.size(), config_.maxStateIds);
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t id = query->rec.friendIds[i];
    if (!friendSet.count(id) || !seen.insert(id).second) continue;
    wire::TIMFriendState s;
    s.userId = id;
    s.state = sessions_.Find(id) ? 1 : 0;
    states.push_back(s);
  }
  std::vector<ImReply> out;
  const std::size_t per = std::clamp<std::size_t>(config_.statesPerAnswer, 1, 253);
  std::size_t i = 0;
  do {
    wire::TIMFriendStates answer;
    for (; i < states.size() && answer.states.size() < per; ++i) answer.states.push_back(states[i]);
    out.push_back(To(u, wire::encode(answer), true));  // asked again in 10 s: no acknowledgement
  } while (i < states.size());
  return out;
}

std::vector<ImReply> ImHandler::AskFriend(const ImRequest& q, const ImUser& u) {
  const auto req = wire::decodeExact<wire::TIMFriendRequest>(q.data);
  if (!req) return {};
  const std::int32_t target = req->targetId;
  std::vector<ImReply> out;
  // The asker hears a refusal (or, for a friend already, an acceptance that
  // makes his client load the list) in the asked user's name.
  auto answer = [&](std::uint8_t result) {
    wire::TIMFriendReply a;
    a.userId = target;
    a.requesterId = u.userId;
    a.answererId = target;
    if (const std::optional<Account> acc = storage_.Accounts().Find(target)) a.nickName = acc->nick;
    a.answer = result;
    out.push_back(To(u, wire::encode(a)));
  };
  if (target == u.userId || target <= 0 || IsGuestId(target)) {
    answer(wire::TIMFriendReply::kRefused);
    return out;
  }
  switch (storage_.Im().AddRequest(u.userId, target, config_.store)) {
    case FriendRequestOutcome::AlreadyFriends: answer(wire::TIMFriendReply::kAccepted); return out;
    case FriendRequestOutcome::TooMany:
    case FriendRequestOutcome::UnknownUser: answer(wire::TIMFriendReply::kRefused); return out;
    case FriendRequestOutcome::Stored: break;
  }
  // An asked user on line hears it now (if he has his list; otherwise with
  // it), with the asker's profile; one off line at his next login.
  const std::optional<ImUser> t = sessions_.Find(target);
  if (t && t->backlogSent) {
    out.push_back(To(*t, ProfileRecord(u.userId)));
    out.push_back(To(*t, RequestRecord(u.userId, target)));
  }
  return out;
}

std::vector<ImReply> ImHandler::AnswerFriend(const ImRequest& q, const ImUser& u) {
  const auto req = wire::decodeExact<wire::TIMFriendReply>(q.data);
  if (!req) return {};
  const std::int32_t requester = req->requesterId;
  bool accepted = false;
  if (req->answer == wire::TIMFriendReply::kAccepted) {
    const FriendAcceptOutcome outcome = storage_.Im().AcceptRequest(requester, u.userId, config_.store);
    if (outcome == FriendAcceptOutcome::NoRequest) return {};  // nobody asked: nothing to accept
    accepted = outcome == FriendAcceptOutcome::Accepted;
  } else if (!storage_.Im().DropRequest(requester, u.userId)) {
    return {};
  }
  std::vector<ImReply> out;
  if (const std::optional<ImUser> r = sessions_.Find(requester)) {
    wire::TIMFriendReply a;
    a.userId = u.userId;
    a.sessionKey = 0;  // relayed
    a.requesterId = requester;
    a.answererId = u.userId;
    a.nickName = u.nick;
    a.answer = accepted ? wire::TIMFriendReply::kAccepted : wire::TIMFriendReply::kRefused;
    out.push_back(To(*r, wire::encode(a)));  // his client then asks for its list
  }
  // The answering client does not ask for its list: it gets it.
  if (accepted) FriendList(u, out);
  return out;
}

std::vector<ImReply> ImHandler::DeleteFriend(const ImRequest& q, const ImUser& u) {
  const auto req = wire::decodeExact<wire::TIMDeleteFriend>(q.data);
  if (!req) return {};
  const std::int32_t other = req->friendId;
  std::vector<ImReply> out;
  wire::TIMDeleteFriendAnswer a;
  a.friendId = other;
  if (!storage_.Im().RemoveFriendship(u.userId, other)) {
    a.result = 1;
    out.push_back(To(u, wire::encode(a), true));
    return out;
  }
  a.result = 0;
  out.push_back(To(u, wire::encode(a)));
  // A friendship is mutual: the other side's list loses him too, and a call
  // between them ends.
  const std::optional<ImUser> o = sessions_.Find(other);
  if (const std::optional<ImCall> call = calls_.End(u.userId, other); call && o)
    out.push_back(To(*o, StopRecord(u.userId, other)));
  if (o) {
    wire::TIMDeleteFriendAnswer b;
    b.friendId = u.userId;
    b.result = 0;
    out.push_back(To(*o, wire::encode(b)));
  }
  return out;
}

}  // namespace orv::server::im
