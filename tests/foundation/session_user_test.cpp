#include <gtest/gtest.h>

#include "foundation/bchat_user.h"
#include "wire/record.h"

namespace orv::foundation {
namespace {

TEST(SessionUser, NewUserIsZeroedAndEveryoneIsUserZero) {
  const TBChatUser user;
  EXPECT_EQ(user.Info.userId, 0u);
  EXPECT_EQ(user.Info.nickName, "");
  EXPECT_EQ(user.VideoKey, 0);
  EXPECT_EQ(user.RoomPart.MngFlag, 0);
  const TBChatUser placeholder = TBChatUser::Placeholder(8123);
  EXPECT_EQ(placeholder.Info.userId, 8123u);
  EXPECT_EQ(placeholder.Info.nickName, "8123");
}

// The state block as the room's user list carries it after the user block.
TEST(SessionUser, RoomStateBlockOffsets) {
  wire::Bytes bytes(TBChatUserRoomState::kSize, 0);
  bytes[8] = 2;                  // MicState
  bytes[9] = 2;                  // MngFlag
  bytes[10] = 0xFF;              // MicIndex -1
  bytes[11] = 0xFF;
  bytes[12] = 1;                 // Hidden
  bytes[13] = 1;                 // VideoFlag
  bytes[14] = 127;               // UserIp 127.0.0.1 as received
  bytes[17] = 1;
  bytes[20] = 0x5A;              // kept as received
  const auto state = wire::decodeExact<TBChatUserRoomState>(bytes);
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->MicState, 2);
  EXPECT_EQ(state->MngFlag, 2);
  EXPECT_EQ(state->MicIndex, -1);
  EXPECT_EQ(state->Hidden, 1);
  EXPECT_EQ(state->VideoFlag, 1);
  EXPECT_EQ(state->UserIp, 0x0100007Fu);
  EXPECT_EQ(wire::encode(*state), bytes);
}

}  // namespace
}  // namespace orv::foundation
