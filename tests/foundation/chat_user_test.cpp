/*
 * Checks that a default TBChatUser has zero ids and empty fields, and that Placeholder(id) sets
 * the id and uses its decimal text as the nickname.
 */
#include <gtest/gtest.h>

#include "foundation/chat_user.h"

namespace orv::foundation {
namespace {

TEST(SessionUser, NewUserIsZeroedAndAPlaceholderIsNamedByItsId) {
  const TBChatUser user;
  EXPECT_EQ(user.Info.userId, 0u);
  EXPECT_EQ(user.Info.nickName, "");
  EXPECT_EQ(user.VideoKey, 0);
  EXPECT_EQ(user.RoomPart.mngFlag, 0);
  const TBChatUser placeholder = TBChatUser::Placeholder(8123);
  EXPECT_EQ(placeholder.Info.userId, 8123u);
  EXPECT_EQ(placeholder.Info.nickName, "8123");
}

}  // namespace
}  // namespace orv::foundation
