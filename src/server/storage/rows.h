/*
 * Each column list is paired with the reader that consumes it, so a SELECT built from a list lines
 * up with the reader's offsets.
 */
#pragma once
// Column lists and row readers shared by the stores that read the same tables.
#include "server/storage/database.h"
#include "server/storage/models.h"

namespace orv::server::rows {

// Same order as ReadAccount's offsets 0 to 9; password_hash is not selected, so rows read this way
// never carry it.
inline constexpr const char* kAccountColumns =
    "user_id, nick, email, user_type, face_index, gold, score, locked, last_login_ip, last_login_time";
Account ReadAccount(const Statement& s, int first = 0);

// Changing or reordering this list requires the same change in ReadRoom and in
// RoomStore::CreateRoom's INSERT.
inline constexpr const char* kRoomColumns =
    "room_id, group_id, name, message, password, owner_id, ticket, owner_ticket_share, vip, closed, "
    "no_public_chat, no_private_chat, no_public_mic, no_private_mic, video_quality, video_frame_rate, max_users, "
    "port, gift_bg_url, public_bg_url, private_bg_url, loudspeaker_bg_url, gift2_bg_url, logo_url, sort_order";
Room ReadRoom(const Statement& s, int first = 0);

inline constexpr const char* kGroupColumns = "group_id, parent_id, name, sort_order";
RoomGroup ReadGroup(const Statement& s, int first = 0);

const char* RoleName(RoomRole role);

}  // namespace orv::server::rows
