#include "room/room_dispatcher.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace orv::room {

namespace {
constexpr std::array<std::int32_t, 34> kRoomCommands{
    917,  924,  942,  951,  952,  954,  1002, 1013, 1014, 1015, 1023, 1042, 1047, 1051, 2032, 2132, 2133,
    2134, 4032, 4033, 4041, 4052, 4064, 5004, 5005, 5007, 5008, 5009, 5010, 5011, 6002, 6004, 6005, 13001};
}  // namespace

std::span<const std::int32_t> RoomCommands() { return kRoomCommands; }

bool IsRoomCommand(std::int32_t cmd) {
  return std::find(kRoomCommands.begin(), kRoomCommands.end(), cmd) != kRoomCommands.end();
}

std::int32_t RoomDispatcher::CommandOf(wire::ByteView record) {
  std::int32_t cmd = 0;
  if (record.size() >= 4) std::memcpy(&cmd, record.data(), 4);
  return cmd;
}

bool RoomDispatcher::SetHandler(std::int32_t cmd, Handler handler) {
  if (!IsRoomCommand(cmd)) return false;
  handlers_[cmd] = std::move(handler);
  return true;
}

DispatchResult RoomDispatcher::Dispatch(wire::ByteView record) const {
  if (record.size() < 12) return DispatchResult::Dropped;
  const std::int32_t cmd = CommandOf(record);
  if (!IsRoomCommand(cmd)) return DispatchResult::Dropped;
  const auto it = handlers_.find(cmd);
  if (it == handlers_.end() || !it->second) return DispatchResult::Recognised;
  try {
    it->second(record);
  } catch (...) {
    return DispatchResult::Failed;
  }
  return DispatchResult::Handled;
}

}  // namespace orv::room
