#include "server/storage/account_store.h"

#include <algorithm>

#include "server/common/text.h"
#include "server/storage/rows.h"

namespace orv::server {
namespace {

// Ordinary accounts are numbered from here on (10000 is the site administrator).
constexpr std::int64_t kFirstRegisteredId = 10001;

}  // namespace

AccountStore::AccountStore(Database& db, HashCost cost)
    : db_(db), cost_(cost), decoyHash_(HashPassword("not a password", cost)) {}

std::optional<Account> AccountStore::Find(std::int32_t userId) {
  std::lock_guard lock(db_.Mutex());
  Statement s = db_.Prepare(std::string("SELECT ") + rows::kAccountColumns + " FROM accounts WHERE user_id = ?");
  s.Bind(1, userId);
  if (!s.Step()) return std::nullopt;
  return rows::ReadAccount(s);
}

std::optional<std::string> AccountStore::StoredHash(std::int32_t userId) {
  std::lock_guard lock(db_.Mutex());
  Statement s = db_.Prepare("SELECT password_hash FROM accounts WHERE user_id = ?");
  s.Bind(1, userId);
  if (!s.Step()) return std::nullopt;
  return s.Text(0);
}

LoginOutcome AccountStore::CheckLogin(std::int32_t userId, std::string_view passwordGbk) {
  LoginOutcome out;
  const std::optional<Account> account = Find(userId);
  const std::optional<std::string> hash = account ? StoredHash(userId) : std::nullopt;
  const bool matches = VerifyPassword(hash ? *hash : decoyHash_, passwordGbk);
  if (!account || !hash) {
    out.check = LoginCheck::UnknownUser;
    return out;
  }
  out.account = *account;
  if (!matches) {
    out.check = LoginCheck::WrongPassword;
  } else {
    out.check = account->locked ? LoginCheck::Locked : LoginCheck::Ok;
  }
  return out;
}

void AccountStore::RecordLogin(std::int32_t userId, std::uint32_t address, double dayCount) {
  std::lock_guard lock(db_.Mutex());
  Statement s = db_.Prepare("UPDATE accounts SET last_login_ip = ?, last_login_time = ? WHERE user_id = ?");
  s.Bind(1, std::int64_t{address}).BindReal(2, dayCount).Bind(3, userId);
  s.Run();
}

std::optional<std::int32_t> AccountStore::Register(const NewAccount& account) {
  const std::string nick = Trimmed(account.nick);
  if (nick.empty() || ComparedPassword(account.passwordGbk).empty()) return std::nullopt;
  const std::string hash = HashPassword(account.passwordGbk, cost_);

  std::lock_guard lock(db_.Mutex());
  WriteTransaction t(db_);
  Statement next = db_.Prepare("SELECT COALESCE(MAX(user_id) + 1, 0) FROM accounts");
  next.Step();
  const std::int64_t id = std::max(next.Int(0), kFirstRegisteredId);
  if (id >= kFirstGuestId) return std::nullopt;
  Statement s = db_.Prepare(
      "INSERT INTO accounts (user_id, nick, password_hash, email, user_type, face_index) VALUES (?, ?, ?, ?, ?, ?)");
  s.Bind(1, id).Bind(2, nick).Bind(3, hash).Bind(4, account.email).Bind(5, std::int64_t{kMemberUserType});
  s.Bind(6, std::int64_t{account.faceIndex});
  if (!s.Run()) return std::nullopt;
  t.Commit();
  return static_cast<std::int32_t>(id);
}

bool AccountStore::CreateWithId(std::int32_t userId, const NewAccount& account) {
  if (userId <= 0 || userId >= kFirstGuestId) return false;
  const std::string hash = HashPassword(account.passwordGbk, cost_);
  std::lock_guard lock(db_.Mutex());
  Statement s = db_.Prepare(
      "INSERT INTO accounts (user_id, nick, password_hash, email, user_type, face_index) VALUES (?, ?, ?, ?, ?, ?)");
  s.Bind(1, userId).Bind(2, account.nick).Bind(3, hash).Bind(4, account.email);
  s.Bind(5, std::int64_t{account.userType}).Bind(6, std::int64_t{account.faceIndex});
  return s.Run();
}

bool AccountStore::ChangePassword(std::int32_t userId, std::string_view oldGbk, std::string_view newGbk) {
  if (ComparedPassword(newGbk).empty()) return false;
  const std::optional<std::string> before = StoredHash(userId);
  if (!before || !VerifyPassword(*before, oldGbk)) return false;
  const std::string hash = HashPassword(newGbk, cost_);
  std::lock_guard lock(db_.Mutex());
  // Only when the password is still the one just checked: two changes sent
  // at once cannot both succeed with the same old password.
  Statement s = db_.Prepare("UPDATE accounts SET password_hash = ? WHERE user_id = ? AND password_hash = ?");
  s.Bind(1, hash).Bind(2, userId).Bind(3, *before);
  s.Run();
  return db_.Changes() == 1;
}

bool AccountStore::SaveProfile(std::int32_t userId, const std::string& nick, std::uint16_t faceIndex) {
  std::lock_guard lock(db_.Mutex());
  Statement s = db_.Prepare("UPDATE accounts SET nick = ?, face_index = ? WHERE user_id = ?");
  s.Bind(1, nick).Bind(2, std::int64_t{faceIndex}).Bind(3, userId);
  s.Run();
  return db_.Changes() == 1;
}

bool AccountStore::SetLocked(std::int32_t userId, bool locked) {
  std::lock_guard lock(db_.Mutex());
  Statement s = db_.Prepare("UPDATE accounts SET locked = ? WHERE user_id = ?");
  s.Bind(1, std::int64_t{locked ? 1 : 0}).Bind(2, userId);
  s.Run();
  return db_.Changes() == 1;
}

std::vector<Account> AccountStore::Top(Ranking by, std::size_t limit) {
  std::lock_guard lock(db_.Mutex());
  const std::string order = by == Ranking::Gold ? "gold" : "score";
  Statement s = db_.Prepare(std::string("SELECT ") + rows::kAccountColumns +
                            " FROM accounts WHERE locked = 0 ORDER BY " + order + " DESC, user_id LIMIT ?");
  s.Bind(1, static_cast<std::int64_t>(std::min<std::size_t>(limit, 100000)));
  std::vector<Account> out;
  while (s.Step()) out.push_back(rows::ReadAccount(s));
  return out;
}

std::vector<Account> AccountStore::OfTypes(std::uint8_t first, std::uint8_t last, std::size_t limit) {
  std::lock_guard lock(db_.Mutex());
  Statement s = db_.Prepare(std::string("SELECT ") + rows::kAccountColumns +
                            " FROM accounts WHERE locked = 0 AND user_type BETWEEN ? AND ? "
                            "ORDER BY user_type DESC, user_id LIMIT ?");
  s.Bind(1, std::int64_t{first}).Bind(2, std::int64_t{last});
  s.Bind(3, static_cast<std::int64_t>(std::min<std::size_t>(limit, 100000)));
  std::vector<Account> out;
  while (s.Step()) out.push_back(rows::ReadAccount(s));
  return out;
}

bool AccountStore::IsAddressBanned(std::uint32_t address) {
  std::lock_guard lock(db_.Mutex());
  Statement s = db_.Prepare("SELECT 1 FROM ip_bans WHERE address = ?");
  s.Bind(1, std::int64_t{address});
  return s.Step();
}

void AccountStore::BanAddress(std::uint32_t address, const std::string& note) {
  std::lock_guard lock(db_.Mutex());
  Statement s = db_.Prepare(
      "INSERT INTO ip_bans (address, note) VALUES (?, ?) ON CONFLICT (address) DO UPDATE SET note = excluded.note");
  s.Bind(1, std::int64_t{address}).Bind(2, note);
  s.Run();
}

std::vector<std::pair<std::uint32_t, std::string>> AccountStore::AddressBans() {
  std::lock_guard lock(db_.Mutex());
  Statement s = db_.Prepare("SELECT address, note FROM ip_bans ORDER BY address");
  std::vector<std::pair<std::uint32_t, std::string>> out;
  while (s.Step()) out.emplace_back(static_cast<std::uint32_t>(s.Int(0)), s.Text(1));
  return out;
}

bool AccountStore::LiftAddressBan(std::uint32_t address) {
  std::lock_guard lock(db_.Mutex());
  Statement s = db_.Prepare("DELETE FROM ip_bans WHERE address = ?");
  s.Bind(1, std::int64_t{address});
  s.Run();
  return db_.Changes() == 1;
}

std::vector<std::int32_t> AccountStore::LockedAccounts() {
  std::lock_guard lock(db_.Mutex());
  Statement s = db_.Prepare("SELECT user_id FROM accounts WHERE locked = 1 ORDER BY user_id");
  std::vector<std::int32_t> out;
  while (s.Step()) out.push_back(static_cast<std::int32_t>(s.Int(0)));
  return out;
}

}  // namespace orv::server
