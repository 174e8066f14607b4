/*
 * Maps the command id at the head of a received record to the room window's handler. Two fixed
 * tables name the commands: every room command, and a smaller site-wide set. Every entry of the
 * site-wide set also appears in the room table, so IsSiteWideCommand being true implies
 * IsRoomCommand is true. SetHandler fills the handler map only for room commands. Dispatch reads
 * the header, filters by the same table and runs the stored handler, turning any exception into a
 * result value instead of letting it through.
 */
#include "room/room_dispatcher.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "wire/records/hall.h"
#include "wire/records/room_admin.h"
#include "wire/records/room_chat.h"
#include "wire/records/room_dice_exchange.h"
#include "wire/records/room_gifts.h"
#include "wire/records/room_loudspeaker.h"
#include "wire/records/room_mics.h"
#include "wire/records/room_relay.h"
#include "wire/records/room_session.h"
#include "wire/records/room_users.h"

namespace orv::room {

namespace {
// The records the room window handles, in the order of its table.
constexpr std::array kRoomCommands{wire::ServerMaintenanceNotice::kCmd,
                                   wire::UserInfoAnswer::kCmd,
                                   wire::ScoreExchangeAnswer::kCmd,
                                   wire::LoudspeakerMessage::kCmd,
                                   wire::LoudspeakerAnswer::kCmd,
                                   wire::GoldSettlementAnswer::kCmd,
                                   wire::RoomLoginAnswer::kCmd,
                                   wire::RoomUserList::kCmd,
                                   wire::UserLeftNotice::kCmd,
                                   wire::UserStateNotice::kCmd,
                                   wire::MicList::kCmd,
                                   wire::ChatMessage::kCmd,
                                   wire::PlacardMessage::kCmd,
                                   wire::ManageUser::kCmd,
                                   wire::MicGrabAnswer::kCmd,
                                   wire::MicRequestAnswer::kCmd,
                                   wire::PrivateVideoRequest::kCmd,
                                   wire::PrivateVideoAnswer::kCmd,
                                   wire::RoomSettingsAnswer::kCmd,
                                   wire::RoomInfoUpdate::kCmd,
                                   wire::VideoPermissionNotice::kCmd,
                                   wire::RoomAnnouncementsAnswer::kCmd,
                                   wire::RoomListsAnswer::kCmd,
                                   wire::GiftRefused::kCmd,
                                   wire::GiftGiven::kCmd,
                                   wire::IgnoredRoomNotice5007::kCmd,
                                   wire::GiftRunway2Notice::kCmd,
                                   wire::GiftRunwayNotice::kCmd,
                                   wire::DiceThrown::kCmd,
                                   wire::DiceAnswer::kCmd,
                                   wire::BroadcastMicAnswer::kCmd,
                                   wire::BroadcastStoppedNotice::kCmd,
                                   wire::BroadcastStateNotice::kCmd,
                                   wire::VideoConnMessage::kCmd};

// Answers and notices that reach the room window from the hall service or from
// every room of the site.
constexpr std::array kSiteWideCommands{wire::ServerMaintenanceNotice::kCmd,
                                       wire::UserInfoAnswer::kCmd,
                                       wire::ScoreExchangeAnswer::kCmd,
                                       wire::LoudspeakerMessage::kCmd,
                                       wire::LoudspeakerAnswer::kCmd,
                                       wire::GoldSettlementAnswer::kCmd,
                                       wire::GiftRefused::kCmd,
                                       wire::GiftGiven::kCmd,
                                       wire::GiftRunway2Notice::kCmd,
                                       wire::GiftRunwayNotice::kCmd,
                                       wire::DiceThrown::kCmd,
                                       wire::DiceAnswer::kCmd,
                                       wire::BroadcastMicAnswer::kCmd,
                                       wire::BroadcastStoppedNotice::kCmd,
                                       wire::BroadcastStateNotice::kCmd};
}  // namespace

// The span views the static table, so it stays valid for the whole program and keeps the table's
// order.
std::span<const std::int32_t> RoomCommands() { return kRoomCommands; }

// A linear search over the 34 entries of the table; no index is kept beside it.
bool IsRoomCommand(std::int32_t cmd) {
  return std::find(kRoomCommands.begin(), kRoomCommands.end(), cmd) != kRoomCommands.end();
}

// Same search over the 15 site-wide entries; each of them is also a room command, so a true answer
// here always agrees with IsRoomCommand.
bool IsSiteWideCommand(std::int32_t cmd) {
  return std::find(kSiteWideCommands.begin(), kSiteWideCommands.end(), cmd) != kSiteWideCommands.end();
}

// The room id sits in bytes 8 to 11 of the 12-byte header and is copied in the machine's byte
// order; memcpy avoids an unaligned read. A record of 11 bytes or fewer yields 0 rather than
// reading past its end.
std::int32_t RoomDispatcher::RoomOf(wire::ByteView record) {
  std::int32_t room = 0;
  if (record.size() >= 12) std::memcpy(&room, record.data() + 8, 4);
  return room;
}

// The command id is the first 4 bytes, copied the same way; a record shorter than 4 bytes yields
// 0.
std::int32_t RoomDispatcher::CommandOf(wire::ByteView record) {
  std::int32_t cmd = 0;
  if (record.size() >= 4) std::memcpy(&cmd, record.data(), 4);
  return cmd;
}

// Only room commands are stored, so the map never holds a handler that Dispatch would drop anyway.
// A second call for the same command overwrites the first. An empty function may be stored;
// Dispatch then treats it as no handler.
bool RoomDispatcher::SetHandler(std::int32_t cmd, Handler handler) {
  if (!IsRoomCommand(cmd)) return false;
  handlers_[cmd] = std::move(handler);
  return true;
}

DispatchResult RoomDispatcher::Dispatch(wire::ByteView record) const {
  // The whole 12-byte header is required even though the command needs only 4 bytes: a 10-byte
  // record carrying a room command is still Dropped.
  if (record.size() < 12) return DispatchResult::Dropped;
  const std::int32_t cmd = CommandOf(record);
  if (!IsRoomCommand(cmd)) return DispatchResult::Dropped;
  const auto it = handlers_.find(cmd);
  // A command in the table with no entry, or with an empty function, is reported as Recognised and
  // nothing runs.
  if (it == handlers_.end() || !it->second) return DispatchResult::Recognised;
  // Every exception from a handler is caught here, whatever its type, so a record that makes its
  // handler throw cannot propagate to the caller; the caller only sees Failed.
  try {
    it->second(record);
  } catch (...) {
    return DispatchResult::Failed;
  }
  return DispatchResult::Handled;
}

}  // namespace orv::room
