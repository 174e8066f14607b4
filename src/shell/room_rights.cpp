/*
 * Loads the room and manager right tables from their answers and answers queries against them.
 * Each load clears the table, copies the answer's entries up to the maximum, and marks it loaded;
 * each query scans the loaded entries in order and the first match decides.
 */
#include "shell/room_rights.h"

#include <algorithm>

namespace orv::shell {

void TRoomCmd::LoadRoomRights(const wire::RoomRightTableAnswer& answer) {
  // Clearing first removes entries left from a longer earlier table.
  Entries.fill({});
  // Capped at kMaxCount: an answer of 1200 entries keeps its first 999.
  Count_ = static_cast<std::int32_t>(std::min<std::size_t>(answer.entries.size(), kMaxCount));
  std::copy_n(answer.entries.begin(), Count_, Entries.begin());
  Loaded_ = 1;
}

bool TRoomCmd::RoomRight(std::uint8_t operation, std::uint8_t userType, bool manager) const {
  for (std::int32_t i = 0; i < Count_; ++i) {
    const auto& e = Entries[static_cast<std::size_t>(i)];
    // The manager flag only counts when an entry matches: with no matching entry the answer is
    // false even for a manager.
    if (e.userType == userType && e.operation == operation) return manager || e.allowed == 1;
  }
  return false;
}

void TMngCmd::LoadMngRights(const wire::MngRightTableAnswer& answer) {
  // Same load rule as the room table, capped at 4000 entries.
  Entries.fill({});
  Count_ = static_cast<std::int32_t>(std::min<std::size_t>(answer.entries.size(), kMaxCount));
  std::copy_n(answer.entries.begin(), Count_, Entries.begin());
  Loaded_ = 1;
}

bool TMngCmd::MngRight(std::uint8_t actingUserType, std::uint8_t targetUserType, bool manager,
                       std::uint8_t operation) const {
  for (std::int32_t i = 0; i < Count_; ++i) {
    const auto& e = Entries[static_cast<std::size_t>(i)];
    // All three of acting type, operation and target type must match.
    if (e.actingUserType == actingUserType && e.operation == operation && e.targetUserType == targetUserType)
      return manager || e.allowed == 1;
  }
  return false;
}

}  // namespace orv::shell
