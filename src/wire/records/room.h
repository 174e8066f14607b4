#pragma once
// Every record of the room side of the hall/room protocol (chat, gifts,
// loudspeaker and dice have their own headers).
#include "wire/records/room_admin.h"
#include "wire/records/room_blocks.h"
#include "wire/records/room_mics.h"
#include "wire/records/room_relay.h"
#include "wire/records/room_session.h"
#include "wire/records/room_users.h"
