// Room settings 4031 (answer 4032, the new record 4033 to the room), the
// announcements 4051 / 4053 (4052) and the room's lists 4063 / 4065 (4064).
// The database is written outside the room state's lock.
#include <algorithm>

#include "server/room/room_core.h"
#include "server/storage/hall_records.h"
#include "wire/record.h"
#include "wire/records/room.h"

namespace orv::server::room {
namespace {

// Index passed to HasRoomRight for changing settings and announcements; kListsRight is the one for
// reading and saving the lists.
constexpr std::uint8_t kSettingsRight = 4;
constexpr std::uint8_t kListsRight = 5;

// Who changes a room's settings and lists, highest first. A temporary
// manager holds the room for a while: he may change what the room shows
// and allows now, never who runs it, what it costs, its password or whether
// it is open.
enum class Standing { Other, TemporaryManager, Manager, Owner, SiteAdministrator };

// The checks run in order, so a site administrator outranks his own room ownership, and an owner
// counts as Owner whatever his mngFlag is. The temporary flag is tested before any other nonzero
// flag, so only that value maps to TemporaryManager.
Standing StandingOf(const Member& m, const Room& room) {
  if (m.UserType() == kSiteAdministratorType) return Standing::SiteAdministrator;
  if (m.userId == room.ownerId) return Standing::Owner;
  if (m.mngFlag == wire::TUserRoomState::kTemporaryManager) return Standing::TemporaryManager;
  if (m.mngFlag != 0) return Standing::Manager;
  return Standing::Other;
}

// Whether the member sees the room's password in the records he receives.
bool SeesPassword(const Member& m, const Room& room) { return StandingOf(m, room) >= Standing::Manager; }

}  // namespace

// Decodes the request, checks the sender and his standing under the lock, and copies the stored
// room. It then merges the allowed fields outside the lock and hands the result to
// SaveRoomSettings, which writes it and tells the room. An undecodable request or an unknown
// sender is ignored silently; only a sender without rights gets result 1.
void RoomCore::SaveSettings(Outbox& out, std::int32_t roomId, Endpoint from, wire::ByteView data) {
  const auto req = wire::decodeExact<wire::SaveRoomInfoRequest>(data);
  if (!req) return;
  Room next;
  Standing standing = Standing::Other;
  {
    std::lock_guard lock(mutex_);
    LiveRoom* room = RoomById(roomId);
    if (!room) return;
    Member* m = Sender(*room, req->sender.userId, req->sender.sessionKey, from.address);
    if (!m) return;
    standing = StandingOf(*m, room->stored);
    // Owners and site administrators pass without the right; managers, temporary managers and
    // others need kSettingsRight.
    if (standing < Standing::Owner && !HasRoomRight(*m, kSettingsRight)) {
      wire::RoomSettingsAnswer refused;
      refused.result = 1;
      Send(out, roomId, *m, wire::encode(refused));
      return;
    }
    // The copy lets the merge and the database write run without the lock.
    next = room->stored;
  }
  // The dialog sends the whole record: what the sender may not change keeps
  // its stored value.
  const wire::TRoomInfo& in = req->room;
  next.message = in.roomMessage;
  next.noPublicChat = in.noPublicChat != 0;
  next.noPrivateChat = in.noPrivateChat != 0;
  next.noPublicMic = in.noPublicMic != 0;
  next.noPrivateMic = in.noPrivateMic != 0;
  // Others and temporary managers who hold the right change only the message and the four chat and
  // microphone switches.
  if (standing < Standing::Manager) {
    SaveRoomSettings(out, roomId, req->sender.userId, next);
    return;
  }
  // An empty name keeps the stored one, but an empty password does replace it.
  if (!in.roomName.empty()) next.name = in.roomName;
  next.password = in.roomPassword;
  // Out-of-range values are pinned, not refused: a quality of 20 becomes 12, and a frame rate of 1
  // becomes 6.
  next.videoQuality = std::clamp<std::uint8_t>(in.videoQuality, 2, 12);
  next.videoFrameRate = std::clamp<std::uint8_t>(in.videoFrameRate, 6, 13);
  next.closed = in.roomClosed != 0;
  next.vip = in.vipRoom != 0;
  // A negative ticket is stored as 0.
  next.ticket = std::max(0, in.ticket);
  next.giftBgUrl = in.giftBgUrl;
  next.publicBgUrl = in.publicBgUrl;
  next.privateBgUrl = in.privateBgUrl;
  next.loudspeakerBgUrl = in.loudspeakerBgUrl;
  next.gift2BgUrl = in.gift2BgUrl;
  next.logoUrl = in.logoUrl;
  // The owner and his ticket share are the site administrator's to change.
  if (standing == Standing::SiteAdministrator) {
    // An owner id of 0 or below leaves the owner unchanged. A share of 150 is stored as 100.
    if (in.ownerId > 0) next.ownerId = in.ownerId;
    next.ownerTicketShare = std::clamp(in.ownerTicketShare, 0, 100);
  }
  SaveRoomSettings(out, roomId, req->sender.userId, next);
}

// Writes the database first, without the lock, then looks the room up again, since it may have
// stopped being served meanwhile. The sender, if still present, gets 0 or 1. On a failed write,
// `stored` keeps its old value and nobody else is told.
void RoomCore::SaveRoomSettings(Outbox& out, std::int32_t roomId, std::int32_t senderId, const Room& next) {
  const bool saved = storage_.Rooms().SaveSettings(next);

  std::lock_guard lock(mutex_);
  LiveRoom* room = RoomById(roomId);
  if (!room) return;
  Member* m = room->Find(senderId);
  if (m) {
    wire::RoomSettingsAnswer a;
    a.result = saved ? 0 : 1;
    Send(out, roomId, *m, wire::encode(a));
  }
  if (!saved) return;
  room->stored = next;
  // Everybody gets the new record; only the owner's side (not temporary
  // managers) sees the password.
  wire::RoomInfoUpdate open, full;
  open.room = RoomRecord(next, RoomRecordView{config_.mediaAddress, false});
  full.room = RoomRecord(next, RoomRecordView{config_.mediaAddress, true});
  // Each record is encoded once and shared by pointer across every member's send.
  auto openRecord = std::make_shared<const wire::Bytes>(Stamp(wire::encode(open), roomId));
  auto fullRecord = std::make_shared<const wire::Bytes>(Stamp(wire::encode(full), roomId));
  for (const auto& [id, member] : room->members)
    Send(out, roomId, member, SeesPassword(member, next) ? fullRecord : openRecord);
}

// Fixed-size request with the sender's user id at offset 12 and session key at 16. The sender is
// checked under the lock, the database is read without it, and the answer goes to the sender only
// if he is still in the room when the lock is taken again.
void RoomCore::Announcements(Outbox& out, std::int32_t roomId, Endpoint from, wire::ByteView data) {
  if (data.size() != wire::RoomAnnouncementsRequest::kSize) return;
  wire::Reader r(data);
  {
    std::lock_guard lock(mutex_);
    LiveRoom* room = RoomById(roomId);
    if (!room || !Sender(*room, r.i32(12), r.i32(16), from.address)) return;
  }
  wire::RoomAnnouncementsAnswer a;
  const std::vector<RoomNotice> notices = storage_.Rooms().Announcements(roomId);
  // Notices beyond the answer's fixed entry count are left out.
  for (std::size_t i = 0; i < notices.size() && i < a.announcements.entries.size(); ++i)
    a.announcements.entries[i] = wire::TRoomAnnouncement{1, roomId, notices[i].authorId, notices[i].text};
  std::lock_guard lock(mutex_);
  LiveRoom* room = RoomById(roomId);
  if (const Member* m = room ? room->Find(r.i32(12)) : nullptr) Send(out, roomId, *m, wire::encode(a));
}

// Allowed for holders of kSettingsRight and for the stored owner. Entries are read until the first
// one whose `used` is not 1; empty texts inside that run are skipped without ending it. The saved
// list is then sent to everyone in the room.
void RoomCore::SaveAnnouncements(Outbox& out, std::int32_t roomId, Endpoint from, wire::ByteView data) {
  const auto req = wire::decodeExact<wire::SaveRoomAnnouncementsRequest>(data);
  if (!req) return;
  {
    std::lock_guard lock(mutex_);
    LiveRoom* room = RoomById(roomId);
    Member* m = room ? Sender(*room, req->sender.userId, req->sender.sessionKey, from.address) : nullptr;
    if (!m || !(HasRoomRight(*m, kSettingsRight) || m->userId == room->stored.ownerId)) return;
  }
  std::vector<RoomNotice> notices;
  for (const wire::TRoomAnnouncement& e : req->announcements.entries) {
    if (e.used != 1) break;
    if (!e.text.empty()) notices.push_back(RoomNotice{e.authorId, e.text});
  }
  storage_.Rooms().ReplaceAnnouncements(roomId, notices);
  wire::RoomAnnouncementsAnswer a;
  for (std::size_t i = 0; i < notices.size() && i < a.announcements.entries.size(); ++i)
    a.announcements.entries[i] = wire::TRoomAnnouncement{1, roomId, notices[i].authorId, notices[i].text};
  std::lock_guard lock(mutex_);
  if (LiveRoom* room = RoomById(roomId)) ToRoom(out, *room, wire::encode(a));
}

// A temporary manager is refused even when he holds kListsRight.
bool RoomCore::MayEditLists(const Member& m, const Room& room) const {
  const Standing standing = StandingOf(m, room);
  if (standing == Standing::TemporaryManager) return false;
  return standing >= Standing::Owner || HasRoomRight(m, kListsRight);
}

// Only list editors get an answer. The three lists are read from the database outside the lock,
// and the answer is sent only if the sender is still present.
void RoomCore::Lists(Outbox& out, std::int32_t roomId, Endpoint from, wire::ByteView data) {
  if (data.size() != wire::RoomListsRequest::kSize) return;
  wire::Reader r(data);
  {
    std::lock_guard lock(mutex_);
    LiveRoom* room = RoomById(roomId);
    Member* m = room ? Sender(*room, r.i32(12), r.i32(16), from.address) : nullptr;
    if (!m || !MayEditLists(*m, room->stored)) return;
  }
  wire::RoomListsAnswer a;
  a.lists.roomId = roomId;
  a.lists.managers = wire::TRoomLists::listOf(storage_.Rooms().Members(roomId, RoomRole::Manager));
  a.lists.blacklist = wire::TRoomLists::listOf(storage_.Rooms().Members(roomId, RoomRole::Blacklist));
  a.lists.ticketFree = wire::TRoomLists::listOf(storage_.Rooms().Members(roomId, RoomRole::TicketFree));
  std::lock_guard lock(mutex_);
  LiveRoom* room = RoomById(roomId);
  if (const Member* m = room ? room->Find(r.i32(12)) : nullptr) Send(out, roomId, *m, wire::encode(a));
}

// Only the owner and the site administrator replace the managers; other editors resend the stored
// manager list unchanged. Ids of 0 or below and guest ids are dropped from every list. After the
// database writes, present members' flags are recomputed.
void RoomCore::SaveLists(Outbox& out, std::int32_t roomId, Endpoint from, wire::ByteView data) {
  const auto req = wire::decodeExact<wire::SaveRoomListsRequest>(data);
  if (!req) return;
  std::int32_t ownerId = 0;
  bool mayAppoint = false;
  {
    std::lock_guard lock(mutex_);
    LiveRoom* room = RoomById(roomId);
    Member* m = room ? Sender(*room, req->sender.userId, req->sender.sessionKey, from.address) : nullptr;
    if (!m || !MayEditLists(*m, room->stored)) return;
    ownerId = room->stored.ownerId;
    mayAppoint = StandingOf(*m, room->stored) >= Standing::Owner;
  }
  // Takes the ids by value and returns the filtered copy.
  auto valid = [](std::vector<std::int32_t> ids) {
    std::erase_if(ids, [](std::int32_t id) { return id <= 0 || IsGuestId(id); });
    return ids;
  };
  // Only the owner and the site administrator appoint the room's managers.
  std::vector<std::int32_t> managers = mayAppoint ? valid(wire::TRoomLists::idsOf(req->lists.managers))
                                                  : storage_.Rooms().Members(roomId, RoomRole::Manager);
  std::vector<std::int32_t> blacklist = valid(wire::TRoomLists::idsOf(req->lists.blacklist));
  // Neither the site administrator nor the owner can be blacklisted.
  std::erase_if(blacklist, [&](std::int32_t id) { return id == kSiteAdministratorId || id == ownerId; });
  const std::vector<std::int32_t> ticketFree = valid(wire::TRoomLists::idsOf(req->lists.ticketFree));
  storage_.Rooms().ReplaceMembers(roomId, RoomRole::Manager, managers);
  storage_.Rooms().ReplaceMembers(roomId, RoomRole::Blacklist, blacklist);
  storage_.Rooms().ReplaceMembers(roomId, RoomRole::TicketFree, ticketFree);

  wire::RoomListsAnswer a;
  a.lists.roomId = roomId;
  a.lists.managers = wire::TRoomLists::listOf(managers);
  a.lists.blacklist = wire::TRoomLists::listOf(blacklist);
  a.lists.ticketFree = wire::TRoomLists::listOf(ticketFree);
  std::lock_guard lock(mutex_);
  LiveRoom* room = RoomById(roomId);
  if (!room) return;
  if (const Member* m = room->Find(req->sender.userId)) Send(out, roomId, *m, wire::encode(a));
  // Managers present gain or lose their flag at once.
  for (auto& [id, member] : room->members) {
    // Temporary managers keep their flag whatever the lists say.
    if (member.mngFlag == wire::TUserRoomState::kTemporaryManager) continue;
    const bool privileged = id == ownerId || member.UserType() == kSiteAdministratorType ||
                            std::find(managers.begin(), managers.end(), id) != managers.end();
    // For example, a manager who was removed from the list goes from 1 to 0, and StateChanged
    // announces it; members whose flag already matches are not announced.
    const std::uint8_t flag = privileged ? 1 : 0;
    if (member.mngFlag == flag) continue;
    member.mngFlag = flag;
    StateChanged(out, *room, member);
  }
}

}  // namespace orv::server::room
