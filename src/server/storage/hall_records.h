#pragma once
// Stored values as the hall's records carry them.
#include <cstdint>

#include "server/common/session_table.h"
#include "server/storage/models.h"
#include "wire/records/common.h"

namespace orv::server {

// The user block of an account (balances clamped to what the fields hold).
wire::TChatUserInfo UserBlock(const Account& account);
// The user block of a guest session.
wire::TChatUserInfo GuestBlock(const Session& guest);

struct RoomRecordView {
  std::uint32_t serverAddress = 0;  // the room service's address, network order
  bool showPassword = false;        // only the owner and the room's managers see it
};
wire::TRoomInfo RoomRecord(const Room& room, const RoomRecordView& view);

wire::TGiftInfo GiftRecord(const Gift& gift);

}  // namespace orv::server
