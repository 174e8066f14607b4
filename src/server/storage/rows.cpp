/*
 * Turns the current result row of a Statement into Account, Room and RoomGroup values, reading
 * each field by column position from the offset `c`, and maps RoomRole to the text stored in
 * room_members. The offsets must follow the column lists in rows.h.
 */
#include "server/storage/rows.h"

namespace orv::server::rows {
namespace {

template <class T>
T Narrow(std::int64_t v) {
  // A plain static_cast keeps only the low bits of a value outside T's range; the schema's CHECKs
  // keep stored values in range, e.g. port 1 to 65535 fits uint16.
  return static_cast<T>(v);
}

}  // namespace

// With c = 0, user_id is column 0; a query that selects two other columns first passes c = 2.
Account ReadAccount(const Statement& s, int c) {
  Account a;
  a.userId = Narrow<std::int32_t>(s.Int(c + 0));
  a.nick = s.Text(c + 1);
  a.email = s.Text(c + 2);
  a.userType = Narrow<std::uint8_t>(s.Int(c + 3));
  a.faceIndex = Narrow<std::uint16_t>(s.Int(c + 4));
  a.gold = s.Int(c + 5);
  a.score = s.Int(c + 6);
  // Any nonzero stored value counts as locked.
  a.locked = s.Int(c + 7) != 0;
  a.lastLoginIp = Narrow<std::uint32_t>(s.Int(c + 8));
  a.lastLoginTime = s.Real(c + 9);
  return a;
}

// Reads the 25 columns c to c+24 in the order of kRoomColumns and of the INSERT in
// RoomStore::CreateRoom.
Room ReadRoom(const Statement& s, int c) {
  Room r;
  r.roomId = Narrow<std::int32_t>(s.Int(c + 0));
  r.groupId = Narrow<std::int32_t>(s.Int(c + 1));
  r.name = s.Text(c + 2);
  r.message = s.Text(c + 3);
  r.password = s.Text(c + 4);
  r.ownerId = Narrow<std::int32_t>(s.Int(c + 5));
  r.ticket = Narrow<std::int32_t>(s.Int(c + 6));
  r.ownerTicketShare = Narrow<std::int32_t>(s.Int(c + 7));
  r.vip = s.Int(c + 8) != 0;
  r.closed = s.Int(c + 9) != 0;
  r.noPublicChat = s.Int(c + 10) != 0;
  r.noPrivateChat = s.Int(c + 11) != 0;
  r.noPublicMic = s.Int(c + 12) != 0;
  r.noPrivateMic = s.Int(c + 13) != 0;
  r.videoQuality = Narrow<std::uint8_t>(s.Int(c + 14));
  r.videoFrameRate = Narrow<std::uint8_t>(s.Int(c + 15));
  r.maxUsers = Narrow<std::int32_t>(s.Int(c + 16));
  r.port = Narrow<std::uint16_t>(s.Int(c + 17));
  r.giftBgUrl = s.Text(c + 18);
  r.publicBgUrl = s.Text(c + 19);
  r.privateBgUrl = s.Text(c + 20);
  r.loudspeakerBgUrl = s.Text(c + 21);
  r.gift2BgUrl = s.Text(c + 22);
  r.logoUrl = s.Text(c + 23);
  r.sortOrder = Narrow<std::int32_t>(s.Int(c + 24));
  return r;
}

RoomGroup ReadGroup(const Statement& s, int c) {
  RoomGroup g;
  g.groupId = Narrow<std::int32_t>(s.Int(c + 0));
  g.parentId = Narrow<std::int32_t>(s.Int(c + 1));
  g.name = s.Text(c + 2);
  g.sortOrder = Narrow<std::int32_t>(s.Int(c + 3));
  return g;
}

const char* RoleName(RoomRole role) {
  switch (role) {
    // These strings must be the ones the room_members CHECK accepts.
    case RoomRole::Manager: return "manager";
    case RoomRole::Blacklist: return "blacklist";
    case RoomRole::TicketFree: return "ticket_free";
  }
  // Reached only for a value outside the three enumerators, which falls back to "manager".
  return "manager";
}

}  // namespace orv::server::rows
