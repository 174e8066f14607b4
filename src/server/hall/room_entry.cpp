/*
 * Decides, without side effects, how a room entry request is answered. The checks run in a fixed
 * order, and the first failing check gives the refusal.
 */
#include "server/hall/room_entry.h"

#include <string>

#include "server/storage/password_hash.h"
#include "wire/gbk.h"

namespace orv::server {

bool RoomPasswordMatches(const Room& room, std::string_view passwordGbk) {
  // The stored password is converted to GBK so it is compared in the encoding the client sends.
  // Both sides go through ComparedPassword.
  const std::string stored = wire::utf8ToGbk(room.password);
  return ComparedPassword(stored) == ComparedPassword(passwordGbk);
}

EntryDecision DecideEntry(const EntryRequest& q) {
  using R = wire::RoomEntryResult;
  EntryDecision d;
  auto refuse = [&d](R result) {
    d.step = EntryStep::Refuse;
    d.result = result;
    return d;
  };
  if (!q.room) return refuse(R::NotOpen);
  const Room& room = *q.room;
  // An ownerId of 0 means no owner, so it can never match a user id.
  const bool privileged =
      !q.guest && (q.userType == kSiteAdministratorType || (room.ownerId != 0 && room.ownerId == q.userId));

  // The account lock is checked first and binds even the owner and the administrator.
  if (q.accountLocked) return refuse(R::AccountLocked);
  if (room.closed && !privileged) return refuse(R::RoomClosed);
  if (room.vip && q.guest) return refuse(R::NoGuests);
  if (q.blacklisted && !privileged) return refuse(R::Blacklisted);
  // A maxUsers of 0 means no limit. With maxUsers 50 and 50 online, an ordinary user is refused.
  if (room.maxUsers > 0 && q.online >= room.maxUsers && !privileged && !q.manager) return refuse(R::RoomFull);

  if (!room.password.empty() && !privileged && !q.manager && !q.passwordPassed) {
    if (!RoomPasswordMatches(room, q.passwordGbk)) return refuse(R::PasswordRequired);
    d.passwordGiven = true;
  }

  const bool ticketDue = room.ticket > 0 && !privileged && !q.manager && !q.ticketFree && !q.ticketPaid;
  if (ticketDue) {
    if (q.guest) return refuse(R::CannotPayTicket);  // guests hold no gold
    d.step = q.ticketAccepted ? EntryStep::ChargeTicket : EntryStep::AskTicket;
    d.result = R::Admitted;
    return d;
  }
  d.step = EntryStep::Admit;
  d.result = R::Admitted;
  return d;
}

}  // namespace orv::server
