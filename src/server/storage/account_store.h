#pragma once
// Accounts: look-up, password check, registration, password and profile
// changes. Balances are not changed here (see Economy).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/storage/database.h"
#include "server/storage/models.h"
#include "server/storage/password_hash.h"

namespace orv::server {

enum class LoginCheck { Ok, UnknownUser, WrongPassword, Locked };

struct LoginOutcome {
  LoginCheck check = LoginCheck::UnknownUser;
  Account account;  // as stored before this login (the previous login's address and time)
};

struct NewAccount {
  std::string nick;         // UTF-8
  std::string passwordGbk;  // as received; its compared part is stored
  std::string email;
  std::uint8_t userType = kMemberUserType;
  std::uint16_t faceIndex = 0;
};

class AccountStore {
 public:
  AccountStore(Database& db, HashCost cost);

  std::optional<Account> Find(std::int32_t userId);
  // Checks the password against the first 16 GBK bytes; the slow hash runs
  // outside the database lock. An unknown user costs as much as a known one.
  LoginOutcome CheckLogin(std::int32_t userId, std::string_view passwordGbk);
  void RecordLogin(std::int32_t userId, std::uint32_t address, double dayCount);

  // A new ordinary account with the next free id; nullopt when the nick or
  // the password is empty or no id is left.
  std::optional<std::int32_t> Register(const NewAccount& account);
  // An account with a chosen id (seed data, administration); false when the
  // id is taken or out of range.
  bool CreateWithId(std::int32_t userId, const NewAccount& account);

  // False (nothing changed) when the user is unknown, the old password is
  // wrong or the new one is empty.
  bool ChangePassword(std::int32_t userId, std::string_view oldGbk, std::string_view newGbk);
  // Nick name and face picture; false when the user is unknown.
  bool SaveProfile(std::int32_t userId, const std::string& nick, std::uint16_t faceIndex);
  bool SetLocked(std::int32_t userId, bool locked);

  enum class Ranking { Gold, Score };
  // Unlocked accounts, richest first (ties by id), at most `limit`.
  std::vector<Account> Top(Ranking by, std::size_t limit);
  // Unlocked accounts of user types first … last, by type (highest first) and id.
  std::vector<Account> OfTypes(std::uint8_t first, std::uint8_t last, std::size_t limit);

  bool IsAddressBanned(std::uint32_t address);
  void BanAddress(std::uint32_t address, const std::string& note);
  // The site's bans, for the administrator: banned addresses with their
  // notes, locked accounts; and lifting them.
  std::vector<std::pair<std::uint32_t, std::string>> AddressBans();
  bool LiftAddressBan(std::uint32_t address);
  std::vector<std::int32_t> LockedAccounts();

  HashCost Cost() const { return cost_; }

 private:
  std::optional<std::string> StoredHash(std::int32_t userId);

  Database& db_;
  HashCost cost_;
  std::string decoyHash_;  // verified for unknown users
};

}  // namespace orv::server
