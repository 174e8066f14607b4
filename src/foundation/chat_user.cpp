/*
 * Builds chat users from an id and a nick; the placeholder for id 1234 is named "1234".
 */
#include "foundation/chat_user.h"

#include <utility>

namespace orv::foundation {

TBChatUser::TBChatUser(std::uint32_t userId, std::string nickName) {
  Info.userId = userId;
  Info.nickName = std::move(nickName);
}

TBChatUser TBChatUser::Placeholder(std::uint32_t userId) { return TBChatUser(userId, std::to_string(userId)); }

}  // namespace orv::foundation
