// The right lookups and the enabling of the user menu.
#include <gtest/gtest.h>

#include "room/right_tables.h"
#include "room/user_menu_rules.h"

namespace orv::room {
namespace {

TEST(RoomRights, FirstMatchingEntryDecides) {
  TRoomCmd r;
  EXPECT_FALSE(r.Loaded());
  // Entries read as type, right, allowed. Type 3 has two entries for right 17, and the first one
  // denies it, so a lookup has to stop at the first match rather than take any entry that allows.
  r.LoadRoomRights({{3, 17, 0}, {3, 17, 1}, {3, 18, 1}, {4, 17, 1}});
  EXPECT_TRUE(r.Loaded());
  EXPECT_FALSE(r.RoomRight(17, 3, false));  // the first entry says no
  EXPECT_TRUE(r.RoomRight(17, 3, true));    // the manager flag allows what has an entry
  EXPECT_TRUE(r.RoomRight(18, 3, false));
  EXPECT_FALSE(r.RoomRight(19, 3, true));  // no entry: no right, even for a manager
  // Loading again replaces the table.
  r.LoadRoomRights({{3, 19, 1}});
  // Right 18 existed only in the replaced table, so it now has no entry and is refused.
  EXPECT_FALSE(r.RoomRight(18, 3, false));
  EXPECT_TRUE(r.RoomRight(19, 3, false));
  // Entries beyond the table's room are dropped.
  std::vector<wire::RoomRightEntry> many(1200, {1, 1, 0});
  // The only allowing entry sits last, so it can be found only if nothing past the cap was kept;
  // the count equal to kMaxEntries and the refusal below together show the tail was cut.
  many.back() = {9, 9, 1};
  r.LoadRoomRights(many);
  EXPECT_EQ(r.Count(), TRoomCmd::kMaxEntries);
  EXPECT_FALSE(r.RoomRight(9, 9, false));
}

TEST(MngRights, ActingTypeOperationAndTargetTypeMatch) {
  TMngCmd m;
  // Entries read as acting type, operation, target type, allowed; MngRight takes the acting type,
  // the target type, the manager flag and the operation, in that order.
  m.LoadMngRights({{10, 1, 3, 1}, {10, 1, 4, 0}, {10, 2, 3, 1}});
  EXPECT_TRUE(m.MngRight(10, 3, false, 1));
  EXPECT_FALSE(m.MngRight(10, 4, false, 1));
  EXPECT_TRUE(m.MngRight(10, 4, true, 1));
  // Operation 1 on type 5 has no entry, so the manager flag cannot help.
  EXPECT_FALSE(m.MngRight(10, 5, true, 1));
  // With the roles swapped the acting type is 3, which has no entries at all.
  EXPECT_FALSE(m.MngRight(3, 10, false, 1));
}

// Builds a chat user with only the fields the menu rules read: id, type, mic state and management
// flag.
foundation::TBChatUser User(std::uint32_t id, std::uint8_t type, wire::MicState mic = wire::MicState::None,
                            std::uint8_t mng = 0) {
  foundation::TBChatUser u;
  u.Info.userId = id;
  u.Info.userType = type;
  u.RoomPart.micState = mic;
  u.RoomPart.mngFlag = mng;
  return u;
}

TEST(UserMenu, EnablingRules) {
  TRoomCmd room;
  room.LoadRoomRights({{10, 10, 1}, {10, 17, 1}, {10, 18, 0}});
  TMngCmd mng;
  // Acting type 10 may use operations 1, 3, 5 and 8 on type 3 but not operation 2; type 4 has no
  // entries, so its case keeps only the items that need no management right.
  mng.LoadMngRights({{10, 1, 3, 1}, {10, 2, 3, 0}, {10, 3, 3, 1}, {10, 5, 3, 1}, {10, 8, 3, 1}});
  const auto me = User(1, 10);
  using M = wire::MicState;
  struct Case {
    const char* name;
    foundation::TBChatUser target;
    UserMenuState expected;
  };
  const Case cases[] = {
      {"other user, no mic",
       User(2, 3),
       {.addMic = true,
        .drop = true,
        .dropWithNo = true,
        .setTempMng = true,
        .viewIp = true,
        .addFriend = true,
        .selByChat = true,
        .selByGive = true}},
      {"other user on a public mic",
       User(2, 3, M::Public),
       {.cancelMic = true,
        .drop = true,
        .dropWithNo = true,
        .setTempMng = true,
        .viewIp = true,
        .addFriend = true,
        .selByChat = true,
        .selByGive = true}},
      {"temporary manager on a private mic",
       User(2, 3, M::PrivateVip, 2),
       {.cancelMic = true,
        .drop = true,
        .dropWithNo = true,
        .unsetTempMng = true,
        .connect = true,
        .viewIp = true,
        .addFriend = true,
        .selByChat = true,
        .selByGive = true}},
      {"other user of a type without management entries",
       User(2, 4, M::PrivateOpen),
       {.connect = true, .viewIp = true, .addFriend = true, .selByChat = true, .selByGive = true}},
      {"myself, no mic", User(1, 10), {.addMic = true, .viewIp = true}},
      {"myself on a public mic", User(1, 10, M::Public), {.cancelMic = true, .viewIp = true}},
      {"myself in the queue", User(1, 10, M::Queued), {.addMic = true, .viewIp = true}},
  };
  for (const auto& c : cases) {
    // A target with id 1 is the user himself, so he is passed as the current user too; every other
    // target is judged from me, type 10, id 1.
    const auto current = c.target.Info.userId == 1 ? c.target : me;
    EXPECT_EQ(ComputeUserMenu(c.target, current, room, mng), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace orv::room
