#pragma once
// Who may enter a room: the checks of the room entry request, in order,
// without side effects (the hall charges the ticket and remembers a given
// password afterwards).
#include <cstdint>
#include <string_view>

#include "server/storage/models.h"
#include "wire/records/hall.h"

namespace orv::server {

struct EntryRequest {
  const Room* room = nullptr;  // null: no such room
  std::int32_t userId = 0;
  std::uint8_t userType = 0;
  bool guest = false;
  bool accountLocked = false;
  bool blacklisted = false;
  bool manager = false;         // one of the room's managers
  bool ticketFree = false;      // on the room's list of users who need no ticket
  bool ticketPaid = false;      // paid this room's ticket before
  bool passwordPassed = false;  // gave this room's password earlier in the session
  std::int32_t online = 0;
  std::string_view passwordGbk;  // as received
  bool ticketAccepted = false;
};

enum class EntryStep {
  Admit,         // answer 912 with result 0
  Refuse,        // answer 912 with `result`
  AskTicket,     // answer 913 with the fee
  ChargeTicket,  // charge the ticket, then admit (or refuse with "cannot pay")
};

struct EntryDecision {
  EntryStep step = EntryStep::Refuse;
  wire::RoomEntryResult result = wire::RoomEntryResult::NotOpen;
  bool passwordGiven = false;  // the request carried the room's password
};

// The room owner and the site administrator pass every check but the
// account lock; the room's managers need neither password nor ticket and
// may enter a full room.
EntryDecision DecideEntry(const EntryRequest& request);

// Whether the given password (its first 16 GBK bytes) is the room's.
bool RoomPasswordMatches(const Room& room, std::string_view passwordGbk);

}  // namespace orv::server
