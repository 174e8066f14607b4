#pragma once
// What the storage hands out: plain values, texts in UTF-8. The services turn
// them into records (GBK, fixed widths) at the wire boundary.
#include <array>
#include <cstdint>
#include <string>

#include "server/common/user_ids.h"

namespace orv::server {

inline constexpr std::uint8_t kGuestUserType = 0;
inline constexpr std::uint8_t kMemberUserType = 1;
inline constexpr std::uint8_t kSiteAdministratorType = 40;
inline constexpr int kUserTypeCount = 41;

struct Account {
  std::int32_t userId = 0;
  std::string nick;
  std::string email;
  std::uint8_t userType = 0;
  std::uint16_t faceIndex = 0;
  std::int64_t gold = 0;
  std::int64_t score = 0;
  bool locked = false;
  std::uint32_t lastLoginIp = 0;  // network order
  double lastLoginTime = 0;       // day count since 1899-12-30
};

struct Balance {
  std::int64_t gold = 0;
  std::int64_t score = 0;
  friend bool operator==(const Balance&, const Balance&) = default;
};

struct RoomGroup {
  std::int32_t groupId = 0;
  std::int32_t parentId = 0;  // 0: a top-level group
  std::string name;
  std::int32_t sortOrder = 0;
};

struct Room {
  std::int32_t roomId = 0;
  std::int32_t groupId = 0;
  std::string name{};
  std::string message{};
  std::string password{};  // empty: none (kept readable: the owner's settings show it)
  std::int32_t ownerId = 0;
  std::int32_t ticket = 0;            // gold coins, 0: none
  std::int32_t ownerTicketShare = 0;  // percent of the ticket credited to the owner
  bool vip = false;
  bool closed = false;
  bool noPublicChat = false;
  bool noPrivateChat = false;
  bool noPublicMic = false;
  bool noPrivateMic = false;
  std::uint8_t videoQuality = 5;
  std::uint8_t videoFrameRate = 10;
  std::int32_t maxUsers = 200;
  std::uint16_t port = 0;
  std::string giftBgUrl{}, publicBgUrl{}, privateBgUrl{}, loudspeakerBgUrl{}, gift2BgUrl{}, logoUrl{};
  std::int32_t sortOrder = 0;
};

enum class RoomRole { Manager, Blacklist, TicketFree };

// A ban of one room: an account (userId) or an address (network order), until
// a local day count.
struct RoomBan {
  std::int32_t roomId = 0;
  std::int32_t userId = 0;
  std::uint32_t address = 0;
  double until = 0;
  std::string note{};
};

// One announcement of a room.
struct RoomNotice {
  std::int32_t authorId = 0;
  std::string text;
};

struct Gift {
  std::int32_t giftId = 0;  // also its position in the client's gift table
  std::string name;
  std::string unit;
  std::int32_t price = 0;
  std::int32_t receiverScoreGain = 0;
  std::int32_t receiverGoldGain = 0;
  std::int32_t ownerScoreGain = 0;
  std::int32_t ownerGoldGain = 0;
};

struct RoomRight {
  std::uint8_t userType = 0;
  std::uint8_t operation = 0;
  std::uint8_t allowed = 0;
};

struct MngRight {
  std::uint8_t actingType = 0;
  std::uint8_t operation = 0;
  std::uint8_t targetType = 0;
  std::uint8_t allowed = 0;
};

struct UserTypeInfo {
  std::uint8_t userType = 0;
  std::string name;
  std::uint8_t orderValue = 0;
};

using UserTypeOrder = std::array<std::uint8_t, kUserTypeCount>;

struct Prices {
  std::int32_t loudspeaker = 0;
  std::int32_t dice = 0;
};

struct LedgerEntry {
  std::int64_t entryId = 0;
  std::int32_t userId = 0;
  std::int64_t goldDelta = 0;
  std::int64_t scoreDelta = 0;
  std::int64_t goldAfter = 0;
  std::int64_t scoreAfter = 0;
  std::string reason;
  std::int32_t roomId = 0;
  std::int32_t counterpart = 0;
};

}  // namespace orv::server
