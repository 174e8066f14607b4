/*
 * RoomStore reads and writes room groups, rooms, each room's member lists, its bans and its
 * announcements through the shared Database. Every method holds the database mutex for its whole
 * run, prepares one or more statements, binds values by position and steps or runs them. Room and
 * group rows are selected with the column lists from rows.h and decoded by the matching rows
 * readers, so query column order and reader offsets stay in step. Writes that touch several rows
 * (CreateRoom, ReplaceMembers, ReplaceAnnouncements) run inside a WriteTransaction that is
 * committed only as the last step. Member lists come back in insertion order, so the order a list
 * is written in is the order it is read.
 */
#include "server/storage/room_store.h"

#include "server/storage/rows.h"

namespace orv::server {
namespace {

// Starts every room query with rows::kRoomColumns so the columns arrive in the order
// rows::ReadRoom expects; `where` is pasted in verbatim and carries both the filter and any ORDER
// BY.
std::string RoomSelect(const char* where) {
  return std::string("SELECT ") + rows::kRoomColumns + " FROM rooms " + where;
}

}  // namespace

// room_id is the primary key, so at most one row matches; no row gives nullopt.
std::optional<Room> RoomStore::Find(std::int32_t roomId) {
  std::lock_guard lock(db_.Mutex());
  Statement s = db_.Prepare(RoomSelect("WHERE room_id = ?"));
  s.Bind(1, roomId);
  if (!s.Step()) return std::nullopt;
  return rows::ReadRoom(s);
}

// sort_order ties are broken by group_id so the listing order is fixed.
std::vector<RoomGroup> RoomStore::Groups() {
  std::lock_guard lock(db_.Mutex());
  Statement s =
      db_.Prepare(std::string("SELECT ") + rows::kGroupColumns + " FROM room_groups ORDER BY sort_order, group_id");
  std::vector<RoomGroup> out;
  while (s.Step()) out.push_back(rows::ReadGroup(s));
  return out;
}

std::optional<RoomGroup> RoomStore::FindGroup(std::int32_t groupId) {
  std::lock_guard lock(db_.Mutex());
  Statement s = db_.Prepare(std::string("SELECT ") + rows::kGroupColumns + " FROM room_groups WHERE group_id = ?");
  s.Bind(1, groupId);
  if (!s.Step()) return std::nullopt;
  return rows::ReadGroup(s);
}

// An unknown group gives an empty vector, not an error.
std::vector<Room> RoomStore::RoomsInGroup(std::int32_t groupId) {
  std::lock_guard lock(db_.Mutex());
  Statement s = db_.Prepare(RoomSelect("WHERE group_id = ? ORDER BY sort_order, room_id"));
  s.Bind(1, groupId);
  std::vector<Room> out;
  while (s.Step()) out.push_back(rows::ReadRoom(s));
  return out;
}

std::vector<Room> RoomStore::AllRooms() {
  std::lock_guard lock(db_.Mutex());
  // Sorted by group first so callers can walk the rooms group by group, in the same column order
  // as the rooms_by_group index.
  Statement s = db_.Prepare(RoomSelect("ORDER BY group_id, sort_order, room_id"));
  std::vector<Room> out;
  while (s.Step()) out.push_back(rows::ReadRoom(s));
  return out;
}

// The role is stored as its text name, so reads and writes must both go through rows::RoleName.
bool RoomStore::HasMember(std::int32_t roomId, std::int32_t userId, RoomRole role) {
  std::lock_guard lock(db_.Mutex());
  Statement s = db_.Prepare("SELECT 1 FROM room_members WHERE room_id = ? AND role = ? AND user_id = ?");
  s.Bind(1, roomId).Bind(2, rows::RoleName(role)).Bind(3, userId);
  return s.Step();
}

std::vector<std::int32_t> RoomStore::Members(std::int32_t roomId, RoomRole role) {
  std::lock_guard lock(db_.Mutex());
  // rowid follows insertion order, and ReplaceMembers inserts in the caller's order, so a list
  // saved as [7, 3, 9] reads back as [7, 3, 9].
  Statement s = db_.Prepare("SELECT user_id FROM room_members WHERE room_id = ? AND role = ? ORDER BY rowid");
  s.Bind(1, roomId).Bind(2, rows::RoleName(role));
  std::vector<std::int32_t> out;
  while (s.Step()) out.push_back(static_cast<std::int32_t>(s.Int(0)));
  return out;
}

bool RoomStore::AddMember(std::int32_t roomId, std::int32_t userId, RoomRole role) {
  std::lock_guard lock(db_.Mutex());
  Statement s =
      db_.Prepare("INSERT INTO room_members (room_id, user_id, role) VALUES (?, ?, ?) ON CONFLICT DO NOTHING");
  s.Bind(1, roomId).Bind(2, userId).Bind(3, rows::RoleName(role));
  return s.Run();
}

bool RoomStore::RemoveMember(std::int32_t roomId, std::int32_t userId, RoomRole role) {
  std::lock_guard lock(db_.Mutex());
  Statement s = db_.Prepare("DELETE FROM room_members WHERE room_id = ? AND user_id = ? AND role = ?");
  s.Bind(1, roomId).Bind(2, userId).Bind(3, rows::RoleName(role));
  s.Run();
  // The primary key (room_id, role, user_id) allows at most one matching row, so true means the
  // user was on that list and false means nothing was removed.
  return db_.Changes() == 1;
}

void RoomStore::Ban(const RoomBan& ban) {
  std::lock_guard lock(db_.Mutex());
  // Upsert on the key (room, user, address): a repeated ban replaces the note but keeps the later
  // end, e.g. a stored until of 100.5 and a new 100.2 keep 100.5, while a new 101.0 replaces it.
  Statement s = db_.Prepare(
      "INSERT INTO room_bans (room_id, user_id, address, until, note) VALUES (?, ?, ?, ?, ?) "
      "ON CONFLICT (room_id, user_id, address) DO UPDATE SET note = excluded.note, "
      "until = CASE WHEN excluded.until > room_bans.until THEN excluded.until ELSE room_bans.until END");
  // The unsigned address is widened to int64 so values above 2147483647, such as 4000000000, are
  // stored as that positive number; Bans casts them back to uint32.
  s.Bind(1, ban.roomId).Bind(2, ban.userId).Bind(3, std::int64_t{ban.address}).BindReal(4, ban.until).Bind(5, ban.note);
  s.Run();
}

bool RoomStore::IsBanned(std::int32_t roomId, std::int32_t userId, std::uint32_t address, double now) {
  std::lock_guard lock(db_.Mutex());
  // A row blocks by account or by address; the != 0 tests stop the unset zero field of a ban of
  // the other kind from matching a caller who passes zero there. Rows whose until is not after
  // `now` stay in the table but no longer block.
  Statement s = db_.Prepare(
      "SELECT 1 FROM room_bans WHERE room_id = ? AND until > ? AND "
      "((user_id = ? AND user_id != 0) OR (address = ? AND address != 0))");
  s.Bind(1, roomId).BindReal(2, now).Bind(3, userId).Bind(4, std::int64_t{address});
  return s.Step();
}

std::vector<RoomBan> RoomStore::Bans(double now) {
  std::lock_guard lock(db_.Mutex());
  Statement s = db_.Prepare(
      "SELECT room_id, user_id, address, until, note FROM room_bans WHERE until > ? ORDER BY room_id, until");
  s.BindReal(1, now);
  std::vector<RoomBan> out;
  while (s.Step())
    out.push_back(RoomBan{static_cast<std::int32_t>(s.Int(0)), static_cast<std::int32_t>(s.Int(1)),
                          static_cast<std::uint32_t>(s.Int(2)), s.Real(3), s.Text(4)});
  return out;
}

bool RoomStore::LiftBan(std::int32_t roomId, std::int32_t userId, std::uint32_t address) {
  std::lock_guard lock(db_.Mutex());
  // The caller must give the exact key the ban was stored under, including the zero in whichever
  // field was not set; true only when that one row existed.
  Statement s = db_.Prepare("DELETE FROM room_bans WHERE room_id = ? AND user_id = ? AND address = ?");
  s.Bind(1, roomId).Bind(2, userId).Bind(3, std::int64_t{address});
  s.Run();
  return db_.Changes() == 1;
}

bool RoomStore::CreateGroup(const RoomGroup& group) {
  std::lock_guard lock(db_.Mutex());
  // group_id is taken from the caller, and the schema's CHECK (group_id > 0) refuses zero or
  // negative ids.
  Statement s = db_.Prepare("INSERT INTO room_groups (group_id, parent_id, name, sort_order) VALUES (?, ?, ?, ?)");
  s.Bind(1, group.groupId).Bind(2, group.parentId).Bind(3, group.name).Bind(4, group.sortOrder);
  return s.Run();
}

std::optional<std::int32_t> RoomStore::CreateRoom(Room room, std::uint16_t portBase) {
  std::lock_guard lock(db_.Mutex());
  // The id and port lookups and the INSERT run in one write transaction under the mutex, so the
  // chosen values are read and used together; any early return skips Commit.
  WriteTransaction t(db_);
  if (room.roomId == 0) {
    // One past the highest id, or 301 for an empty table, e.g. highest 512 gives 513; gaps left
    // below the highest id are not reused.
    Statement next = db_.Prepare("SELECT COALESCE(MAX(room_id) + 1, 301) FROM rooms");
    next.Step();
    const std::int64_t id = next.Int(0);
    // room_id is int32, so a highest id of 2147483647 would give 2147483648, which is refused
    // before the cast.
    if (id > 2147483647) return std::nullopt;
    room.roomId = static_cast<std::int32_t>(id);
  }
  if (room.port == 0) {
    // The same scheme for ports with portBase as the first value: no rooms and portBase 8000 give
    // 8000, a highest port of 8000 gives 8001.
    Statement next = db_.Prepare("SELECT COALESCE(MAX(port) + 1, ?) FROM rooms");
    next.Bind(1, std::int64_t{portBase});
    next.Step();
    const std::int64_t port = next.Int(0);
    // A highest port of 65535 gives 65536, which does not fit uint16 and is outside the schema's
    // port CHECK.
    if (port < 1 || port > 65535) return std::nullopt;
    room.port = static_cast<std::uint16_t>(port);
  }
  Statement s = db_.Prepare(
      "INSERT INTO rooms (room_id, group_id, name, message, password, owner_id, ticket, owner_ticket_share, vip, "
      "closed, no_public_chat, no_private_chat, no_public_mic, no_private_mic, video_quality, video_frame_rate, "
      "max_users, port, gift_bg_url, public_bg_url, private_bg_url, loudspeaker_bg_url, gift2_bg_url, logo_url, "
      "sort_order) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // Booleans are stored as 0 or 1; ReadRoom turns any nonzero value back into true.
  auto flag = [](bool b) { return std::int64_t{b ? 1 : 0}; };
  // Parameter numbers follow the INSERT's column list, which has the same order as
  // rows::kRoomColumns.
  s.Bind(1, room.roomId);
  s.Bind(2, room.groupId);
  s.Bind(3, room.name);
  s.Bind(4, room.message);
  s.Bind(5, room.password);
  s.Bind(6, room.ownerId);
  s.Bind(7, room.ticket);
  s.Bind(8, room.ownerTicketShare);
  s.Bind(9, flag(room.vip));
  s.Bind(10, flag(room.closed));
  s.Bind(11, flag(room.noPublicChat));
  s.Bind(12, flag(room.noPrivateChat));
  s.Bind(13, flag(room.noPublicMic));
  s.Bind(14, flag(room.noPrivateMic));
  s.Bind(15, std::int64_t{room.videoQuality});
  s.Bind(16, std::int64_t{room.videoFrameRate});
  s.Bind(17, room.maxUsers);
  s.Bind(18, std::int64_t{room.port});
  s.Bind(19, room.giftBgUrl);
  s.Bind(20, room.publicBgUrl);
  s.Bind(21, room.privateBgUrl);
  s.Bind(22, room.loudspeakerBgUrl);
  s.Bind(23, room.gift2BgUrl);
  s.Bind(24, room.logoUrl);
  s.Bind(25, room.sortOrder);
  // A refused INSERT, such as a duplicate room_id or a value outside the schema's CHECK ranges,
  // returns here without Commit.
  if (!s.Run()) return std::nullopt;
  t.Commit();
  // The id actually stored, i.e. the generated one when the caller passed 0.
  return room.roomId;
}

bool RoomStore::SaveSettings(const Room& r) {
  // These are the same ranges as the schema's CHECKs on ticket and owner_ticket_share, plus a
  // non-negative owner id, tested before the lock is taken.
  if (r.ticket < 0 || r.ownerTicketShare < 0 || r.ownerTicketShare > 100 || r.ownerId < 0) return false;
  std::lock_guard lock(db_.Mutex());
  // group_id, max_users, port and sort_order are not in the SET list, so saving settings never
  // moves a room or changes its capacity or port.
  Statement s = db_.Prepare(
      "UPDATE rooms SET name = ?, message = ?, password = ?, owner_id = ?, ticket = ?, owner_ticket_share = ?, "
      "vip = ?, closed = ?, no_public_chat = ?, no_private_chat = ?, no_public_mic = ?, no_private_mic = ?, "
      "video_quality = ?, video_frame_rate = ?, gift_bg_url = ?, public_bg_url = ?, private_bg_url = ?, "
      "loudspeaker_bg_url = ?, gift2_bg_url = ?, logo_url = ? WHERE room_id = ?");
  s.Bind(1, r.name).Bind(2, r.message).Bind(3, r.password).Bind(4, r.ownerId).Bind(5, r.ticket);
  s.Bind(6, r.ownerTicketShare).Bind(7, r.vip ? 1 : 0).Bind(8, r.closed ? 1 : 0).Bind(9, r.noPublicChat ? 1 : 0);
  s.Bind(10, r.noPrivateChat ? 1 : 0).Bind(11, r.noPublicMic ? 1 : 0).Bind(12, r.noPrivateMic ? 1 : 0);
  s.Bind(13, static_cast<std::int64_t>(r.videoQuality)).Bind(14, static_cast<std::int64_t>(r.videoFrameRate));
  s.Bind(15, r.giftBgUrl).Bind(16, r.publicBgUrl).Bind(17, r.privateBgUrl).Bind(18, r.loudspeakerBgUrl);
  s.Bind(19, r.gift2BgUrl).Bind(20, r.logoUrl).Bind(21, r.roomId);
  // Changes() is 0 when no room has r.roomId, so an unknown room gives false even though the
  // UPDATE ran.
  return s.Run() && db_.Changes() > 0;
}

void RoomStore::ReplaceMembers(std::int32_t roomId, RoomRole role, const std::vector<std::int32_t>& userIds) {
  std::lock_guard lock(db_.Mutex());
  // The DELETE and the inserts share one transaction, so the whole list is replaced in one commit;
  // an empty userIds just clears the list.
  WriteTransaction t(db_);
  Statement clear = db_.Prepare("DELETE FROM room_members WHERE room_id = ? AND role = ?");
  clear.Bind(1, roomId).Bind(2, rows::RoleName(role));
  clear.Run();
  for (std::int32_t id : userIds) {
    // Duplicate ids in userIds collapse to one row, kept at its first position.
    Statement add =
        db_.Prepare("INSERT INTO room_members (room_id, user_id, role) VALUES (?, ?, ?) ON CONFLICT DO NOTHING");
    add.Bind(1, roomId).Bind(2, id).Bind(3, rows::RoleName(role));
    add.Run();
  }
  t.Commit();
}

std::vector<RoomNotice> RoomStore::Announcements(std::int32_t roomId) {
  std::lock_guard lock(db_.Mutex());
  Statement s =
      db_.Prepare("SELECT author_id, text FROM room_announcements WHERE room_id = ? ORDER BY position LIMIT 4");
  s.Bind(1, roomId);
  std::vector<RoomNotice> out;
  while (s.Step()) out.push_back(RoomNotice{static_cast<std::int32_t>(s.Int(0)), s.Text(1)});
  return out;
}

void RoomStore::ReplaceAnnouncements(std::int32_t roomId, const std::vector<RoomNotice>& notices) {
  std::lock_guard lock(db_.Mutex());
  WriteTransaction t(db_);
  Statement clear = db_.Prepare("DELETE FROM room_announcements WHERE room_id = ?");
  clear.Bind(1, roomId);
  clear.Run();
  // Only the first four notices are stored, e.g. six notices keep the first four at positions 0 to
  // 3.
  for (std::size_t i = 0; i < notices.size() && i < 4; ++i) {
    Statement add =
        db_.Prepare("INSERT INTO room_announcements (room_id, position, author_id, text) VALUES (?, ?, ?, ?)");
    // The position is the notice's index in the vector, so (room_id, position) stays unique after
    // the DELETE above.
    add.Bind(1, roomId).Bind(2, static_cast<std::int64_t>(i)).Bind(3, notices[i].authorId).Bind(4, notices[i].text);
    add.Run();
  }
  t.Commit();
}

}  // namespace orv::server
