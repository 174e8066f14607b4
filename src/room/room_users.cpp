/*
 * Holds the room's users as shared TBChatUser entries keyed by id, seeded with a copy of the
 * pseudo-user "大家" under 0. The pointers and references it hands out point into entries the table
 * owns, so they stay usable only until that id is removed.
 */
#include "room/room_users.h"

namespace orv::room {

RoomUsers::RoomUsers(const foundation::TBChatUser& everyone) {
  table_.Init(200);
  auto copy = std::make_shared<foundation::TBChatUser>(everyone);
  // Forces the copy's id to 0 so it matches its key.
  copy->Info.userId = 0;
  table_.Add(0, std::move(copy));
}

foundation::TBChatUser* RoomUsers::FindUser(std::int32_t id) const {
  UserPtr user;
  return table_.Find(id, user) ? user.get() : nullptr;
}

foundation::TBChatUser& RoomUsers::FindOrAdd(std::int32_t id) {
  if (auto* user = FindUser(id)) return *user;
  auto user = std::make_shared<foundation::TBChatUser>();
  user->Info.userId = static_cast<std::uint32_t>(id);
  table_.Add(id, user);
  return *user;
}

foundation::TBChatUser& RoomUsers::AddPlaceholder(std::int32_t id) {
  if (auto* user = FindUser(id)) return *user;
  auto user =
      std::make_shared<foundation::TBChatUser>(foundation::TBChatUser::Placeholder(static_cast<std::uint32_t>(id)));
  table_.Add(id, user);
  return *user;
}

bool RoomUsers::Remove(std::int32_t id) {
  if (id == 0) return false;
  return table_.Remove(id);
}

}  // namespace orv::room
