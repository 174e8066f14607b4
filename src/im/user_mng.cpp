/*
 * Keeps friends as owned TUser objects in insertion order, unique by user id; every lookup is a
 * linear scan.
 */
#include "im/user_mng.h"

#include <algorithm>

namespace orv::im {

bool TUserMng::AddUser(std::unique_ptr<TUser> user) {
  // A null user or an id already present is rejected with false and not stored.
  if (!user || FindUser(user->UserID())) return false;
  friends_.push_back(std::move(user));
  return true;
}

bool TUserMng::RemoveUser(std::int32_t userId) {
  const auto it = std::find_if(friends_.begin(), friends_.end(), [&](const auto& u) { return u->UserID() == userId; });
  if (it == friends_.end()) return false;
  friends_.erase(it);
  return true;
}

TUser* TUserMng::FindUser(std::int32_t userId) const {
  for (const auto& u : friends_)
    if (u->UserID() == userId) return u.get();
  return nullptr;
}

// An index outside 0 … Count()-1 gives nullptr.
TUser* TUserMng::Items(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return friends_[static_cast<std::size_t>(index)].get();
}

bool TUserMng::IsOnline(std::int32_t userId) const {
  const TUser* u = FindUser(userId);
  return u && u->Online();
}

// An unknown user id gives face 0.
int TUserMng::FaceOf(std::int32_t userId) const {
  const TUser* u = FindUser(userId);
  return u ? u->Face() : 0;
}

// Lists every friend id in list order after the caller's own id, with queryByte set to 1.
wire::TIMStateQuery TUserMng::BuildStateQuery(std::int32_t ownId) const {
  wire::TIMStateQuery q;
  q.userId = ownId;
  q.queryByte = 1;
  q.friendIds.reserve(friends_.size());
  for (const auto& u : friends_) q.friendIds.push_back(u->UserID());
  return q;
}

}  // namespace orv::im
