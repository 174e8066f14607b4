#pragma once
// The two right tables the hall receives after login: what a user type may do
// in a room (TRoomCmd) and what a user type may do to a user of another type
// (TMngCmd). The room consults them before it offers an action; the server
// checks again.
#include <cstdint>
#include <vector>

#include "wire/records/hall.h"

namespace orv::room {

// Room right operations the room window asks about.
enum RoomOperation : std::uint8_t {
  kRoomSettings = 4,
  kRoomManagerPage = 5,
  kPointsExchange = 8,
  kOwnPublicMic = 10,
  kPrivateMic = 11,
  kTemporaryAnnouncement = 12,
  kAccountUnban = 14,
  kHideSelf = 15,
  kViewWhispers = 16,
  kViewIp = 17,
  kViewGold = 18,
  kGlobalBroadcast = 19,
};

// Management operations over another user.
enum MngOperation : std::uint8_t {
  kKick = 1,
  kBanIp = 2,
  kBanAccount = 3,
  kMicProgram = 5,
  kTemporaryManager = 8,
};

class TRoomCmd {
 public:
  static constexpr std::size_t kMaxEntries = wire::RoomRightTableAnswer::kMaxEntries;

  // Empties the table and takes the entries in order (beyond the maximum dropped).
  void LoadRoomRights(const std::vector<wire::RoomRightEntry>& entries);
  // The first entry for the user type and operation decides; the manager
  // flag allows everything that has an entry. No entry: false.
  bool RoomRight(std::uint8_t operation, std::uint8_t userType, bool managerFlag) const;

  bool Loaded() const { return loaded_; }
  std::size_t Count() const { return entries_.size(); }

 private:
  bool loaded_ = false;
  std::vector<wire::RoomRightEntry> entries_;
};

class TMngCmd {
 public:
  static constexpr std::size_t kMaxEntries = wire::MngRightTableAnswer::kMaxEntries;

  void LoadMngRights(const std::vector<wire::MngRightEntry>& entries);
  // The first entry for (acting type, operation, target type) decides, as above.
  bool MngRight(std::uint8_t actingUserType, std::uint8_t targetUserType, bool managerFlag,
                std::uint8_t operation) const;

  bool Loaded() const { return loaded_; }
  std::size_t Count() const { return entries_.size(); }

 private:
  bool loaded_ = false;
  std::vector<wire::MngRightEntry> entries_;
};

}  // namespace orv::room
