/*
 * Holds the two right tables as plain vectors and answers each lookup by scanning them in order,
 * so the first matching entry decides. Loading replaces a table with at most kMaxEntries entries
 * and marks it loaded.
 */
#include "room/right_tables.h"

#include <algorithm>

namespace orv::room {

void TRoomCmd::LoadRoomRights(const std::vector<wire::RoomRightEntry>& entries) {
  entries_.assign(entries.begin(),
                  entries.begin() + static_cast<std::ptrdiff_t>(std::min(entries.size(), kMaxEntries)));
  loaded_ = true;
}

bool TRoomCmd::RoomRight(std::uint8_t operation, std::uint8_t userType, bool managerFlag) const {
  for (const auto& e : entries_) {
    // The manager flag only overrides an entry that exists: an entry with allowed 0 gives true
    // when the flag is set, while a missing entry gives false either way.
    if (e.userType == userType && e.operation == operation) return managerFlag || e.allowed == 1;
  }
  return false;
}

void TMngCmd::LoadMngRights(const std::vector<wire::MngRightEntry>& entries) {
  entries_.assign(entries.begin(),
                  entries.begin() + static_cast<std::ptrdiff_t>(std::min(entries.size(), kMaxEntries)));
  loaded_ = true;
}

bool TMngCmd::MngRight(std::uint8_t actingUserType, std::uint8_t targetUserType, bool managerFlag,
                       std::uint8_t operation) const {
  for (const auto& e : entries_) {
    if (e.actingUserType == actingUserType && e.operation == operation && e.targetUserType == targetUserType)
      return managerFlag || e.allowed == 1;
  }
  return false;
}

}  // namespace orv::room
