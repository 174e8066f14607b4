#include "server/storage/economy.h"

#include <limits>

namespace orv::server {
namespace {

constexpr std::int64_t kMaxBalance = std::numeric_limits<std::int32_t>::max();

bool InRange(std::int64_t v) { return v >= 0 && v <= kMaxBalance; }

// Adds without overflow; false when the sum leaves the balance range.
bool AddChecked(std::int64_t balance, std::int64_t delta, std::int64_t& out) {
  if (delta > kMaxBalance || delta < -kMaxBalance) return false;
  out = balance + delta;
  return InRange(out);
}

std::optional<Balance> ReadBalance(Database& db, std::int32_t userId) {
  Statement s = db.Prepare("SELECT gold, score FROM accounts WHERE user_id = ?");
  s.Bind(1, userId);
  if (!s.Step()) return std::nullopt;
  return Balance{s.Int(0), s.Int(1)};
}

// One change under a savepoint, so that a refusal half-way leaves nothing behind.
bool ApplyOne(Database& db, const BalanceChange& change, Balance* after) {
  const std::optional<Balance> before = ReadBalance(db, change.userId);
  if (!before) return false;
  Balance next;
  if (!AddChecked(before->gold, change.goldDelta, next.gold)) return false;
  if (!AddChecked(before->score, change.scoreDelta, next.score)) return false;
  Statement update = db.Prepare("UPDATE accounts SET gold = ?, score = ? WHERE user_id = ?");
  update.Bind(1, next.gold).Bind(2, next.score).Bind(3, change.userId);
  if (!update.Run()) return false;
  Statement row = db.Prepare(
      "INSERT INTO ledger (user_id, gold_delta, score_delta, gold_after, score_after, reason, room_id, counterpart) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  row.Bind(1, change.userId).Bind(2, change.goldDelta).Bind(3, change.scoreDelta).Bind(4, next.gold);
  row.Bind(5, next.score).Bind(6, change.reason).Bind(7, change.roomId).Bind(8, change.counterpart);
  if (!row.Run()) return false;
  if (after) *after = next;
  return true;
}

}  // namespace

bool Economy::ApplyInTransaction(Database& db, const BalanceChange& change, Balance* after) {
  db.Exec("SAVEPOINT balance_change");
  bool ok = false;
  try {
    ok = ApplyOne(db, change, after);
  } catch (...) {
    db.Exec("ROLLBACK TO balance_change; RELEASE balance_change");
    throw;
  }
  db.Exec(ok ? "RELEASE balance_change" : "ROLLBACK TO balance_change; RELEASE balance_change");
  return ok;
}

std::optional<Balance> Economy::BalanceOf(std::int32_t userId) {
  std::lock_guard lock(db_.Mutex());
  return ReadBalance(db_, userId);
}

std::optional<Balance> Economy::Grant(std::int32_t userId, std::int64_t gold, std::int64_t score,
                                      const std::string& reason) {
  std::lock_guard lock(db_.Mutex());
  WriteTransaction t(db_);
  Balance after;
  if (!ApplyInTransaction(db_, BalanceChange{userId, gold, score, reason, 0, 0}, &after)) return std::nullopt;
  t.Commit();
  return after;
}

bool Economy::ApplyAll(const std::vector<BalanceChange>& changes, std::vector<Balance>* after) {
  std::lock_guard lock(db_.Mutex());
  WriteTransaction t(db_);
  std::vector<Balance> balances(changes.size());
  for (std::size_t i = 0; i < changes.size(); ++i)
    if (!ApplyInTransaction(db_, changes[i], &balances[i])) return false;  // the transaction rolls back
  t.Commit();
  if (after) *after = std::move(balances);
  return true;
}

TicketCharge Economy::PayTicket(std::int32_t userId, std::int32_t roomId, std::int32_t acceptedFee) {
  TicketCharge out;
  std::lock_guard lock(db_.Mutex());
  // The write lock is taken before anything is read: a second request for
  // the same ticket, on this or another connection, waits here and then sees
  // the first one's row.
  WriteTransaction t(db_);
  Statement room = db_.Prepare("SELECT ticket, owner_id, owner_ticket_share FROM rooms WHERE room_id = ?");
  room.Bind(1, roomId);
  if (!room.Step()) return out;
  out.fee = static_cast<std::int32_t>(room.Int(0));
  const auto ownerId = static_cast<std::int32_t>(room.Int(1));
  const std::int64_t share = room.Int(2);

  const std::optional<Balance> balance = ReadBalance(db_, userId);
  if (!balance) {
    out.outcome = TicketOutcome::UnknownUser;
    return out;
  }
  out.balance = *balance;
  if (out.fee <= 0) {
    out.outcome = TicketOutcome::NoTicket;
    return out;
  }
  Statement paid = db_.Prepare("SELECT 1 FROM ticket_paid WHERE user_id = ? AND room_id = ?");
  paid.Bind(1, userId).Bind(2, roomId);
  if (paid.Step()) {
    out.outcome = TicketOutcome::AlreadyPaid;
    return out;
  }
  if (out.fee > acceptedFee) {
    out.outcome = TicketOutcome::FeeRaised;
    return out;
  }
  if (balance->gold < out.fee) {
    out.outcome = TicketOutcome::NotEnoughGold;
    return out;
  }
  Statement mark = db_.Prepare("INSERT INTO ticket_paid (user_id, room_id, amount) VALUES (?, ?, ?)");
  mark.Bind(1, userId).Bind(2, roomId).Bind(3, out.fee);
  if (!mark.Run()) {
    out.outcome = TicketOutcome::AlreadyPaid;
    return out;
  }
  if (!ApplyInTransaction(db_, BalanceChange{userId, -out.fee, 0, "ticket", roomId, ownerId}, &out.balance)) {
    out.outcome = TicketOutcome::NotEnoughGold;
    out.balance = *balance;
    return out;
  }
  const std::int64_t ownerShare = out.fee * share / 100;
  if (ownerShare > 0 && ownerId != userId && ReadBalance(db_, ownerId)) {
    // An owner whose balance is full loses his share rather than blocking the entry.
    ApplyInTransaction(db_, BalanceChange{ownerId, ownerShare, 0, "ticket share", roomId, userId});
  }
  t.Commit();
  out.outcome = TicketOutcome::Paid;
  return out;
}

bool Economy::HasPaidTicket(std::int32_t userId, std::int32_t roomId) {
  std::lock_guard lock(db_.Mutex());
  Statement s = db_.Prepare("SELECT 1 FROM ticket_paid WHERE user_id = ? AND room_id = ?");
  s.Bind(1, userId).Bind(2, roomId);
  return s.Step();
}

std::vector<LedgerEntry> Economy::Ledger(std::int32_t userId) {
  std::lock_guard lock(db_.Mutex());
  Statement s = db_.Prepare(
      "SELECT entry_id, user_id, gold_delta, score_delta, gold_after, score_after, reason, room_id, counterpart "
      "FROM ledger WHERE user_id = ? ORDER BY entry_id");
  s.Bind(1, userId);
  std::vector<LedgerEntry> out;
  while (s.Step()) {
    LedgerEntry e;
    e.entryId = s.Int(0);
    e.userId = static_cast<std::int32_t>(s.Int(1));
    e.goldDelta = s.Int(2);
    e.scoreDelta = s.Int(3);
    e.goldAfter = s.Int(4);
    e.scoreAfter = s.Int(5);
    e.reason = s.Text(6);
    e.roomId = static_cast<std::int32_t>(s.Int(7));
    e.counterpart = static_cast<std::int32_t>(s.Int(8));
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace orv::server
