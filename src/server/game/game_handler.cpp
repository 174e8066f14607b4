/*
 * Decodes each game datagram by its command word and answers login, spin, keep-alive and logout;
 * every Handle first expires silent players. A login passes the login guard's back-off and the
 * account store's password check, and only then does GamePlayers issue the key the client must
 * echo with its address and port. A spin draws a sector with the roll function, then debits the
 * price and credits any prize inside one write transaction held under the database mutex. The
 * transaction commits only when both changes succeed, and a committed win is then announced to
 * every logged-in player.
 */
#include "server/game/game_handler.h"

#include <sodium.h>

#include "wire/record.h"
#include "wire/records/game.h"

namespace orv::server {
namespace {

template <class T>
GameReply Reply(const GameRequest& q, const T& record) {
  return GameReply{q.address, q.port, wire::encode(record)};
}

}  // namespace

GameHandler::GameHandler(Storage& storage, GameConfig config, Roll roll, std::function<Clock::time_point()> now)
    : storage_(storage),
      config_(std::move(config)),
      roll_(roll ? std::move(roll) : Roll([](std::uint32_t bound) { return randombytes_uniform(bound); })),
      now_(now ? std::move(now) : std::function<Clock::time_point()>([] { return Clock::now(); })),
      players_(config_.playerTimeout),
      logins_(config_.logins, now_) {}

std::vector<GameReply> GameHandler::Handle(const GameRequest& q) {
  // Expiry runs before any lookup, so a player silent past the timeout is already gone when his
  // late keep-alive or spin is matched.
  players_.Expire(now_());
  // Too short to hold a command word: nothing to peek at, no answer.
  if (q.data.size() < 4) return {};
  switch (wire::peekCmd(q.data)) {
    case wire::TRotoraLogin::kCmd: return Login(q);
    case wire::TRotoraSpin::kCmd: return Spin(q);
    case wire::TRotoraKeepAlive::kCmd:
      if (const auto r = wire::decodeExact<wire::TRotoraKeepAlive>(q.data))
        players_.Touch(r->userId, r->sessionKey, q.address, q.port, now_());
      return {};
    case wire::TRotoraLogout::kCmd:
      if (const auto r = wire::decodeExact<wire::TRotoraLogout>(q.data))
        players_.Remove(r->userId, r->sessionKey, q.address, q.port);
      return {};
    default: return {};
  }
}

std::vector<GameReply> GameHandler::Login(const GameRequest& q) {
  if (q.data.size() != wire::TRotoraLogin::kSize) return {};
  wire::TRotoraLoginAnswer a;
  wire::Reader reader(q.data);
  a.userId = reader.i32(4);
  const std::string password = reader.shortTextGbk(8, 16);
  auto answer = [&] {
    GameReply r = Reply(q, a);
    r.once = true;
    return std::vector<GameReply>{std::move(r)};
  };
  // An account in its back-off after wrong passwords gets no check at all.
  if (!logins_.AccountOpen(a.userId, q.address)) {
    a.result = kGameLoginRefused;
    return answer();
  }
  const LoginOutcome outcome = storage_.Accounts().CheckLogin(a.userId, password);
  // Only a wrong password feeds the back-off; an unknown user or a locked account does not count
  // as a failed attempt.
  if (outcome.check == LoginCheck::WrongPassword) logins_.Failed(a.userId);
  if (outcome.check != LoginCheck::Ok) {
    a.result = outcome.check == LoginCheck::Locked ? kGameLoginLocked : kGameLoginRefused;
    return answer();
  }
  logins_.Succeeded(a.userId, q.address);
  // A new login replaces any earlier entry of this user, so the old key, address and port stop
  // matching.
  a.sessionKey = players_.Add(a.userId, q.address, q.port, outcome.account.nick, now_());
  const std::optional<Balance> balance = storage_.Money().BalanceOf(a.userId);
  // Without a balance row the answer shows 0 gold.
  a.gold = balance ? static_cast<std::int32_t>(balance->gold) : 0;
  a.spinPrice = config_.spinPrice;
  a.onlineUsers = static_cast<std::int32_t>(players_.Count());
  a.result = kGameLoginOk;
  return answer();
}

std::vector<GameReply> GameHandler::Spin(const GameRequest& q) {
  const auto request = wire::decodeExact<wire::TRotoraSpin>(q.data);
  if (!request) return {};
  const std::optional<GamePlayer> player =
      players_.Touch(request->userId, request->sessionKey, q.address, q.port, now_());
  if (!player) return {};

  wire::TRotoraSpinResult r;
  // The sector is drawn before the transaction. E.g. with the default table (total weight 100), a
  // roll of 40 passes sector 1's weight 34, leaving 6, which falls in sector 2 (6 < 20).
  const WheelSector& drawn = SectorForRoll(config_.table, roll_(TotalWeight(config_.table)));
  {
    Database& db = storage_.Db();
    // The database mutex is held across the balance read and both writes, so no other holder of
    // that mutex changes the balance between the check and the debit.
    std::lock_guard lock(db.Mutex());
    WriteTransaction t(db);
    Balance after;
    const std::optional<Balance> before = storage_.Money().BalanceOf(player->userId);
    // No balance row or too little gold: nothing is written and the transaction is left
    // uncommitted.
    if (!before || before->gold < config_.spinPrice) {
      r.result = kSpinNotEnoughGold;
      r.gold = before ? static_cast<std::int32_t>(before->gold) : 0;
    } else if (!Economy::ApplyInTransaction(
                   db, BalanceChange{player->userId, -config_.spinPrice, 0, "wheel spin", 0, 0}, &after) ||
               (drawn.prize > 0 &&
                !Economy::ApplyInTransaction(db, BalanceChange{player->userId, drawn.prize, 0, "wheel prize", 0, 0},
                                             &after))) {
      r.result = kSpinFailed;  // the transaction rolls back: no gold moved
      r.gold = static_cast<std::int32_t>(before->gold);
    } else {
      // Commit only after the debit and, for a prize, the credit both succeeded; `after` then
      // holds the balance that follows the last change.
      t.Commit();
      r.result = kSpinOk;
      r.targetSector = drawn.sector;
      r.prize = drawn.prize;
      r.gold = static_cast<std::int32_t>(after.gold);
    }
  }
  std::vector<GameReply> out{Reply(q, r)};
  // The notice is encoded once and sent to every player in the table, the winner included.
  if (r.result == kSpinOk && drawn.prize > 0) {
    wire::TRotoraWinNotice n;
    n.winnerId = player->userId;
    n.winnerName = player->nick;
    n.amount = drawn.prize;
    const wire::Bytes notice = wire::encode(n);
    for (const GamePlayer& p : players_.All()) out.push_back(GameReply{p.address, p.port, notice});
  }
  return out;
}

}  // namespace orv::server
