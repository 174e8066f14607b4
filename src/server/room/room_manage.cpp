// Management actions 1051: kick (with a ten-minute refusal), temporary
// managers, inviting to and taking off the mic, bans by account and by
// address. The management right table decides, as in the client; the notice
// goes to the whole room without the actor's session key (the banned address
// only to those who may see addresses). A ban by the room's staff is the
// room's, for a time; only the site administrator bans site-wide.
#include <optional>

#include "server/room/room_core.h"
#include "wire/record.h"
#include "wire/records/room.h"

namespace orv::server::room {
namespace {

// The management operation that guards each kind of action.
std::optional<std::uint8_t> OperationOf(wire::ManageKind kind) {
  switch (kind) {
    case wire::ManageKind::Kick: return 1;
    case wire::ManageKind::IpBanned: return 2;
    case wire::ManageKind::AccountBanned: return 3;
    case wire::ManageKind::InviteToMic:
    case wire::ManageKind::CancelProgram: return 5;
    case wire::ManageKind::AppointTempManager:
    case wire::ManageKind::DismissTempManager: return 8;
    default: return std::nullopt;
  }
}

// 0 a member, 1 a temporary manager, 2 a manager.
int StaffRank(const Member& m) {
  if (m.mngFlag == 0) return 0;
  return m.mngFlag == wire::TUserRoomState::kTemporaryManager ? 1 : 2;
}

}  // namespace

void RoomCore::Manage(Outbox& out, std::int32_t roomId, Endpoint from, wire::ByteView data) {
  if (data.size() != wire::ManageUser::kSize) return;
  wire::Reader r(data);
  const auto kind = static_cast<wire::ManageKind>(r.u8(12));
  const std::int32_t actorId = r.i32(13);
  const std::int32_t targetId = r.i32(21);
  if (kind == wire::ManageKind::AccountBanLifted || kind == wire::ManageKind::IpBanLifted)
    return LiftBan(out, roomId, from, data);
  const std::optional<std::uint8_t> operation = OperationOf(kind);
  if (!operation) return;

  std::optional<std::int32_t> lockAccount;
  std::optional<std::uint32_t> banAddress;
  std::optional<RoomBan> roomBan;
  {
    std::lock_guard lock(mutex_);
    LiveRoom* room = RoomById(roomId);
    if (!room) return;
    Member* actor = Sender(*room, actorId, r.i32(17), from.address);
    Member* target = room->Find(targetId);
    if (!actor || !target || targetId == actorId) return;
    // Nobody but the site administrator acts on him or on the room's owner,
    // whatever a manager's flag would allow.
    const bool actorIsAdmin = actor->UserType() == kSiteAdministratorType;
    const RoomBan forThisRoom{roomId, 0, 0, LocalTime() + config_.roomBanDays, "by " + std::to_string(actorId)};
    if (!actorIsAdmin && (target->UserType() == kSiteAdministratorType || targetId == room->stored.ownerId)) return;
    // The flag does not reach the room's staff who stand as high: a
    // temporary manager acts by it only on members without a manager's flag,
    // a manager not on another manager. The owner and the site administrator
    // act on all of them; others by their type, as the table says.
    if (!actorIsAdmin && actorId != room->stored.ownerId && actor->mngFlag != 0 && target->mngFlag != 0 &&
        StaffRank(*target) >= StaffRank(*actor))
      return;
    if (!HasMngRight(*actor, *target, *operation)) return;

    wire::ManageUser notice;
    notice.kind = kind;
    notice.userId = actorId;
    notice.targetUserId = targetId;
    auto announce = [&] { ToRoom(out, *room, wire::encode(notice)); };

    switch (kind) {
      case wire::ManageKind::Kick:
        announce();
        room->kickedUntil[targetId] = Now() + config_.kickRefusal;
        RemoveMember(out, *room, targetId);
        break;
      case wire::ManageKind::AppointTempManager:
        if (target->mngFlag != 0) return;
        target->mngFlag = wire::TUserRoomState::kTemporaryManager;
        announce();
        StateChanged(out, *room, *target);
        break;
      case wire::ManageKind::DismissTempManager:
        if (target->mngFlag != wire::TUserRoomState::kTemporaryManager) return;
        target->mngFlag = 0;
        announce();
        StateChanged(out, *room, *target);
        break;
      case wire::ManageKind::InviteToMic: {
        if (target->micState != wire::MicState::None && target->micState != wire::MicState::Queued) return;
        std::size_t free = room->publicMics.size();
        for (std::size_t i = 0; i < room->publicMics.size(); ++i)
          if (room->publicMics[i] == 0) {
            free = i;
            break;
          }
        if (free == room->publicMics.size()) return;
        ReleaseMic(*room, *target);  // out of the queue
        room->publicMics[free] = targetId;
        target->micState = wire::MicState::Public;
        target->micIndex = static_cast<std::int16_t>(free);
        announce();
        wire::MicRequestAnswer invited;
        invited.kind = wire::MicState::Public;
        Send(out, roomId, *target, wire::encode(invited));
        StateChanged(out, *room, *target);
        MicListChanged(out, *room);
        break;
      }
      case wire::ManageKind::CancelProgram: {
        const wire::MicState was = target->micState;
        if (!ReleaseMic(*room, *target)) return;
        announce();
        StateChanged(out, *room, *target);
        if (was == wire::MicState::Public) FillPublicMics(out, *room);
        if (was == wire::MicState::Public || was == wire::MicState::Queued) MicListChanged(out, *room);
        break;
      }
      case wire::ManageKind::AccountBanned:
        if (target->guest) return;  // a guest has no account to lock
        announce();
        if (actorIsAdmin) {
          lockAccount = targetId;
        } else {
          roomBan = forThisRoom;
          roomBan->userId = targetId;
        }
        RemoveMember(out, *room, targetId);
        break;
      case wire::ManageKind::IpBanned: {
        // The address the server knows, not the one the request names.
        wire::ManageUser withAddress = notice;
        withAddress.value = target->boundAddress;
        ToRoomByAddressRight(out, *room, wire::encode(withAddress), wire::encode(notice), 0, targetId);
        if (actorIsAdmin) {
          banAddress = target->boundAddress;
        } else {
          roomBan = forThisRoom;
          roomBan->address = target->boundAddress;
        }
        RemoveMember(out, *room, targetId);
        break;
      }
      default: return;
    }
  }
  if (roomBan) storage_.Rooms().Ban(*roomBan);
  if (lockAccount) storage_.Accounts().SetLocked(*lockAccount, true);
  if (banAddress) storage_.Accounts().BanAddress(*banAddress, "banned in room " + std::to_string(roomId));
}

// "解除" of the room settings: kind 8 lifts an account's ban (and his
// ten-minute refusal after a kick), kind 10 an address's ban. The room's
// owner and permanent managers lift their room's bans; the site
// administrator also lifts the site-wide lock or address ban. Only the actor
// hears the outcome: 8 or 10, or 6 when only the kick refusal was running.
void RoomCore::LiftBan(Outbox& out, std::int32_t roomId, Endpoint from, wire::ByteView data) {
  wire::Reader r(data);
  const auto kind = static_cast<wire::ManageKind>(r.u8(12));
  const std::int32_t actorId = r.i32(13);
  const bool account = kind == wire::ManageKind::AccountBanLifted;
  const std::int32_t userId = account ? r.i32(21) : 0;
  const std::uint32_t address = account ? 0 : r.u32(25);
  if (account ? userId <= 0 : address == 0) return;
  bool admin = false;
  bool kickLifted = false;
  {
    std::lock_guard lock(mutex_);
    LiveRoom* room = RoomById(roomId);
    if (!room) return;
    Member* actor = Sender(*room, actorId, r.i32(17), from.address);
    if (!actor) return;
    admin = actor->UserType() == kSiteAdministratorType;
    const bool owner = actorId == room->stored.ownerId;
    // A temporary manager holds the room for a while; lifting bans is not his.
    const bool temporary = actor->mngFlag == wire::TUserRoomState::kTemporaryManager;
    constexpr std::uint8_t kAccountUnbanRight = 14;
    constexpr std::uint8_t kSettingsRight = 4;
    if (!admin && !owner && (temporary || !HasRoomRight(*actor, account ? kAccountUnbanRight : kSettingsRight))) return;
    if (account) kickLifted = room->kickedUntil.erase(userId) > 0;
  }
  bool lifted = storage_.Rooms().LiftBan(roomId, userId, address);
  if (admin && account) lifted = storage_.Accounts().SetLocked(userId, false) || lifted;
  if (admin && !account) lifted = storage_.Accounts().LiftAddressBan(address) || lifted;

  wire::ManageUser answer;
  answer.kind = account && kickLifted && !lifted ? wire::ManageKind::RestrictionLifted : kind;
  answer.userId = actorId;
  answer.targetUserId = userId;
  answer.value = address;
  std::lock_guard lock(mutex_);
  LiveRoom* room = RoomById(roomId);
  if (const Member* actor = room ? room->Find(actorId) : nullptr) Send(out, roomId, *actor, wire::encode(answer));
}

}  // namespace orv::server::room
