#pragma once
// The room window's dispatcher: the command id of a received record selects
// its handler. Every command of the room's table is recognised; a recognised
// command without a handler yet does nothing; any other id is dropped.
// Handlers never let an exception escape the dispatcher.
#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>

#include "wire/bytes.h"

namespace orv::room {

// The commands the room window handles, in the order of its table.
std::span<const std::int32_t> RoomCommands();
bool IsRoomCommand(std::int32_t cmd);
// Notices of the whole site (maintenance, loudspeaker, site-wide gifts and
// broadcast) and hall answers the room window shows: they may name any room.
bool IsSiteWideCommand(std::int32_t cmd);

enum class DispatchResult {
  Dropped,     // too short for a header, or not a room command
  Recognised,  // a room command without a handler (yet)
  Handled,
  Failed,  // the handler threw; the record is gone
};

class RoomDispatcher {
 public:
  using Handler = std::function<void(wire::ByteView record)>;

  // Replaces the handler of a room command; false for any other id.
  bool SetHandler(std::int32_t cmd, Handler handler);
  DispatchResult Dispatch(wire::ByteView record) const;

  static std::int32_t CommandOf(wire::ByteView record);
  // The header's room id (0 for a record shorter than the header).
  static std::int32_t RoomOf(wire::ByteView record);

 private:
  std::unordered_map<std::int32_t, Handler> handlers_;
};

}  // namespace orv::room
