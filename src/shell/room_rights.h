#pragma once
// The two right tables the server hands out after login: what a user type
// may do in a room (TRoomCmd, from the 1034 answer) and what it may do to a
// user of another type (TMngCmd, from 1032). The hall loads them; the room
// consults them before it offers or sends an action.
#include <array>
#include <cstdint>

#include "wire/records/hall.h"

namespace orv::shell {

class TRoomCmd {
 public:
  static constexpr int kMaxCount = 999;
  // Empties the table, takes the answer's entries in order (those beyond the
  // maximum are dropped) and marks it loaded.
  void LoadRoomRights(const wire::RoomRightTableAnswer& answer);
  // The first entry for the user type and operation decides: allowed when the
  // manager flag is set or its allowed byte is 1; no entry: not allowed.
  bool RoomRight(std::uint8_t operation, std::uint8_t userType, bool manager) const;
  bool Loaded() const { return Loaded_ != 0; }
  std::int32_t Count() const { return Count_; }

 private:
  std::uint8_t Loaded_ = 0;
  std::int32_t Count_ = 0;
  std::array<wire::RoomRightEntry, 1000> Entries{};
};

class TMngCmd {
 public:
  static constexpr int kMaxCount = 4000;
  void LoadMngRights(const wire::MngRightTableAnswer& answer);
  // The first entry for the acting type, operation and target type decides,
  // as RoomRight.
  bool MngRight(std::uint8_t actingUserType, std::uint8_t targetUserType, bool manager, std::uint8_t operation) const;
  bool Loaded() const { return Loaded_ != 0; }
  std::int32_t Count() const { return Count_; }

 private:
  std::uint8_t Loaded_ = 0;
  std::int32_t Count_ = 0;
  std::array<wire::MngRightEntry, 4000> Entries{};
};

}  // namespace orv::shell
