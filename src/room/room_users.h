#pragma once
// The room's user table `Users`: one TBChatUser per user the room knows, keyed
// by id. The entry with key 0 is a copy of the pseudo-user "大家" and is never
// removed.
#include <cstdint>
#include <memory>

#include "foundation/chat_user.h"
#include "transport/hash_table.h"

namespace orv::room {

using UserPtr = std::shared_ptr<foundation::TBChatUser>;

class RoomUsers {
 public:
  // Starts with a copy of `everyone` under key 0.
  explicit RoomUsers(const foundation::TBChatUser& everyone);

  foundation::TBChatUser* FindUser(std::int32_t id) const;
  // The user of that id, created (all zero but the id) and added when unknown.
  foundation::TBChatUser& FindOrAdd(std::int32_t id);
  // Adds a placeholder (nick = the decimal id) unless the id is known.
  foundation::TBChatUser& AddPlaceholder(std::int32_t id);
  // Removes and frees the user; false for an unknown id and for id 0.
  bool Remove(std::int32_t id);
  std::int32_t Count() const { return table_.Count(); }

 private:
  transport::HashTable<foundation::TBChatUser> table_;
};

}  // namespace orv::room
