#pragma once
// Gold and points. Every change happens inside one write transaction
// together with its ledger row, so the ledger of a user always adds up to
// the balance; a change that would take a balance below zero (or beyond what
// the records carry) is refused as a whole.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <limits>

#include "server/storage/database.h"
#include "server/storage/models.h"

namespace orv::server {

enum class TicketOutcome {
  Paid,           // charged now
  AlreadyPaid,    // this user paid this room's ticket before: nothing charged
  NoTicket,       // the room asks for none
  NotEnoughGold,  // nothing charged
  UnknownRoom,
  UnknownUser,  // guests have no account and cannot pay
  FeeRaised,    // the room asks more than the user accepted: nothing charged
};

struct TicketCharge {
  TicketOutcome outcome = TicketOutcome::UnknownRoom;
  std::int32_t fee = 0;
  Balance balance;  // the payer's balance afterwards (when known)
};

// One change of a balance, written as one ledger row.
struct BalanceChange {
  std::int32_t userId = 0;
  std::int64_t goldDelta = 0;
  std::int64_t scoreDelta = 0;
  std::string reason;
  std::int32_t roomId = 0;
  std::int32_t counterpart = 0;
};

class Economy {
 public:
  explicit Economy(Database& db) : db_(db) {}

  std::optional<Balance> BalanceOf(std::int32_t userId);
  // Grants (or, negative, withdraws) gold and points; nullopt, changing
  // nothing, when the user is unknown or a balance would leave its range.
  std::optional<Balance> Grant(std::int32_t userId, std::int64_t gold, std::int64_t score, const std::string& reason);
  // Applies all changes or none; false when any one is refused. `after`
  // receives each change's balance right after it, in order.
  bool ApplyAll(const std::vector<BalanceChange>& changes, std::vector<Balance>* after = nullptr);

  // Charges the room's ticket once per user and room; the room owner gets
  // his share in the same transaction. A fee above `acceptedFee` (what the
  // user was offered) is not charged.
  TicketCharge PayTicket(std::int32_t userId, std::int32_t roomId,
                         std::int32_t acceptedFee = std::numeric_limits<std::int32_t>::max());
  bool HasPaidTicket(std::int32_t userId, std::int32_t roomId);

  std::vector<LedgerEntry> Ledger(std::int32_t userId);

  // For use inside an open write transaction, under the database lock: one
  // change and its ledger row; false (nothing written) when refused.
  static bool ApplyInTransaction(Database& db, const BalanceChange& change, Balance* after = nullptr);

 private:
  Database& db_;
};

}  // namespace orv::server
