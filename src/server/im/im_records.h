#pragma once
// The IM records the service builds from stored accounts: a user's brief and
// profile. Another user's profile carries his type and nothing of his money.
#include "server/storage/models.h"
#include "wire/records/im.h"

namespace orv::server::im {

inline wire::TIMUserBrief BriefOf(const Account& a) {
  wire::TIMUserBrief b;
  b.userId = a.userId;
  b.face = static_cast<std::uint8_t>(a.faceIndex > 255 ? 0 : a.faceIndex);
  b.nickName = a.nick;
  return b;
}

// `own`: the user's own profile (his login answer) with his gold and points.
inline wire::TIMUserProfile ProfileOf(const Account& a, bool own) {
  wire::TIMUserProfile p;
  p.userType = a.userType;
  if (own) {
    p.money = static_cast<std::int32_t>(a.gold);
    p.score = static_cast<std::int32_t>(a.score);
  }
  return p;
}

}  // namespace orv::server::im
