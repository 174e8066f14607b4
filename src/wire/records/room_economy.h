#pragma once
// The room's chat, gift, loudspeaker, placard, dice and exchange records and
// the data-file records of the transaction log and the favourite rooms.
#include "wire/records/favorite_room.h"
#include "wire/records/room_chat.h"
#include "wire/records/room_dice_exchange.h"
#include "wire/records/room_gifts.h"
#include "wire/records/room_loudspeaker.h"
