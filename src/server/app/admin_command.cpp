/*
 * Parses the admin command line, opens the database and runs one of six commands against it:
 * granting gold, creating a room, showing a balance with its ledger, requesting a maintenance
 * notice, listing bans and lifting a ban. Shared options come first and are gathered into Common.
 * The first argument that does not start with "--" names the command, and it and everything after
 * it go to the command's function. Each command checks its own arguments and returns 0 when done,
 * 1 when storage refuses or finds nothing, and 2 when the arguments are not understood.
 */
#include "server/app/admin_command.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>

#include "server/app/server_options.h"
#include "server/room/room_service.h"
#include "server/storage/storage.h"
#include "transport/net_functions.h"
#include "wire/datetime.h"

namespace orv::server {
namespace {

// Accepts only a whole string that is a number fitting T. Empty text, trailing characters or an
// out-of-range value give nullopt, and from_chars takes no leading plus sign, so "12x", "+5" and
// "70000" as uint16 all fail.
template <class T>
std::optional<T> Number(const std::string& text) {
  T v{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return v;
}

struct Common {
  StorageOptions storage;
  std::vector<std::string> rest;  // the command and its arguments
};

// Takes --db, --pwhash and --room-port-base from anywhere before the command.
bool ParseCommon(const std::vector<std::string>& args, Common& c, std::string& error) {
  // Clears the path first, so --db stays required whatever the struct held.
  c.storage.path.clear();
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The first argument without a leading "--" ends the options. A repeated option keeps its last
    // value.
    if (a.rfind("--", 0) != 0) break;
    // Every option takes a value, so an option given as the last argument is an error rather than
    // being read as the command.
    if (i + 1 >= args.size()) {
      error = "missing value for " + a;
      return false;
    }
    const std::string& v = args[++i];
    if (a == "--db") {
      c.storage.path = v;
    } else if (a == "--pwhash") {
      if (!ParseHashCost(v, c.storage.hashCost)) {
        error = "bad value for --pwhash";
        return false;
      }
    } else if (a == "--room-port-base") {
      const auto port = Number<std::uint16_t>(v);
      if (!port || *port == 0) {
        error = "bad value for --room-port-base";
        return false;
      }
      c.storage.roomPortBase = *port;
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  if (c.storage.path.empty()) {
    error = "--db PATH is required";
    return false;
  }
  // The command word stays at rest[0], so each command sees its own name followed by its
  // arguments.
  c.rest.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  if (c.rest.empty()) {
    error = "no command given";
    return false;
  }
  return true;
}

int GrantGold(Storage& s, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
  if (a.size() < 3 || a.size() > 4) {
    err << "usage: grant-gold USER AMOUNT [REASON]\n";
    return 2;
  }
  const auto user = Number<std::int32_t>(a[1]);
  const auto amount = Number<std::int64_t>(a[2]);
  // The amount is 64-bit and may be negative. Only zero is rejected here; range limits are left to
  // Grant.
  if (!user || !amount || *amount == 0) {
    err << "grant-gold: USER and a non-zero AMOUNT must be numbers\n";
    return 2;
  }
  // With the reason "spam" the ledger entry reads "grant: spam"; without a reason it reads
  // "grant".
  const std::string reason = a.size() == 4 ? "grant: " + a[3] : "grant";
  const auto balance = s.Money().Grant(*user, *amount, 0, reason);
  if (!balance) {
    err << "grant-gold: refused (unknown user, or the balance would leave 0 … 2147483647)\n";
    return 1;
  }
  out << "user " << *user << ": gold " << balance->gold << ", points " << balance->score << "\n";
  return 0;
}

int CreateRoom(Storage& s, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
  // Options may come in any order. --vip and --closed are bare flags; every other option takes the
  // next word as its value.
  Room room;
  bool haveGroup = false;
  for (std::size_t i = 1; i < a.size(); ++i) {
    const std::string& k = a[i];
    if (k == "--vip") {
      room.vip = true;
      continue;
    }
    if (k == "--closed") {
      room.closed = true;
      continue;
    }
    if (i + 1 >= a.size()) {
      err << "create-room: missing value for " << k << "\n";
      return 2;
    }
    const std::string& v = a[++i];
    bool ok = true;
    // Parses v as an int32 within lo..hi inclusive and writes the field only when it fits. ok
    // carries the verdict to the check after the chain.
    auto num32 = [&](std::int32_t& field, std::int32_t lo, std::int32_t hi) {
      const auto n = Number<std::int32_t>(v);
      ok = n && *n >= lo && *n <= hi;
      if (ok) field = *n;
    };
    if (k == "--group") {
      num32(room.groupId, 1, std::numeric_limits<std::int32_t>::max());
      haveGroup = ok;
    } else if (k == "--name") {
      room.name = v;
      ok = !v.empty();
    } else if (k == "--id") {
      num32(room.roomId, 1, std::numeric_limits<std::int32_t>::max());
    } else if (k == "--password") {
      room.password = v;
    } else if (k == "--ticket") {
      num32(room.ticket, 0, std::numeric_limits<std::int32_t>::max());
    } else if (k == "--share") {
      num32(room.ownerTicketShare, 0, 100);
    } else if (k == "--owner") {
      num32(room.ownerId, 0, std::numeric_limits<std::int32_t>::max());
    } else if (k == "--message") {
      room.message = v;
    } else if (k == "--max-users") {
      num32(room.maxUsers, 0, std::numeric_limits<std::int32_t>::max());
    } else if (k == "--port") {
      std::int32_t port = 0;
      num32(port, 1, 65535);
      // On a bad value, port stays 0 and ok is false, so the error return below abandons the room
      // before that 0 is used.
      room.port = static_cast<std::uint16_t>(port);
    } else {
      err << "create-room: unknown option " << k << "\n";
      return 2;
    }
    if (!ok) {
      err << "create-room: bad value '" << v << "' for " << k << "\n";
      return 2;
    }
  }
  // Group and name are the only required options. The group must also exist in storage, which is
  // checked before the room is created.
  if (!haveGroup || room.name.empty()) {
    err << "create-room: --group and --name are required\n";
    return 2;
  }
  if (!s.Rooms().FindGroup(room.groupId)) {
    err << "create-room: no room group " << room.groupId << "\n";
    return 1;
  }
  const auto id = s.Rooms().CreateRoom(room, s.Options().roomPortBase);
  if (!id) {
    err << "create-room: refused (the room id is taken or no port is left)\n";
    return 1;
  }
  const auto created = s.Rooms().Find(*id);
  // The port is read back from the stored room; 0 is printed if the room cannot be found again.
  out << "room " << *id << " created, port " << (created ? created->port : 0) << "\n";
  return 0;
}

int ShowBalance(Storage& s, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
  const auto user = a.size() == 2 ? Number<std::int32_t>(a[1]) : std::nullopt;
  if (!user) {
    err << "usage: balance USER\n";
    return 2;
  }
  const auto balance = s.Money().BalanceOf(*user);
  if (!balance) {
    err << "balance: no user " << *user << "\n";
    return 1;
  }
  out << "user " << *user << ": gold " << balance->gold << ", points " << balance->score << "\n";
  for (const LedgerEntry& e : s.Money().Ledger(*user)) {
    // Non-negative deltas get an explicit plus sign, so a delta of 500 after a balance of 1000
    // prints "+500 → 1500". Room and counterpart appear only when they are nonzero.
    out << "  #" << e.entryId << " " << e.reason << ": gold " << (e.goldDelta >= 0 ? "+" : "") << e.goldDelta << " → "
        << e.goldAfter << ", points " << (e.scoreDelta >= 0 ? "+" : "") << e.scoreDelta << " → " << e.scoreAfter;
    if (e.roomId) out << ", room " << e.roomId;
    if (e.counterpart) out << ", with " << e.counterpart;
    out << "\n";
  }
  return 0;
}

// Asks the running server (which reads the setting every second) to send
// the maintenance notice to every user in every room.
int NotifyMaintenance(Storage& s, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
  if (a.size() != 1) {
    err << "usage: maintenance-notice\n";
    return 2;
  }
  // The value is the current clock count, so each request writes a value different from the
  // previous one.
  const std::string stamp = std::to_string(std::chrono::system_clock::now().time_since_epoch().count());
  s.Catalogue().SetSetting(room::kMaintenanceSetting, stamp);
  out << "maintenance notice requested; a running server sends it within a few seconds\n";
  return 0;
}

// The site's and the rooms' bans still in force.
int ListBans(Storage& s, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
  if (a.size() != 1) {
    err << "usage: bans\n";
    return 2;
  }
  for (const auto& [address, note] : s.Accounts().AddressBans())
    out << "site address " << transport::AddressToText(address) << (note.empty() ? "" : " (" + note + ")") << "\n";
  for (const std::int32_t user : s.Accounts().LockedAccounts()) out << "site account " << user << "\n";
  // Ban ends and now are both day counts, so the remaining minutes are (until - now) * 1440.
  // Adding 1 before truncation makes a ban with 0.0001 days left (about 9 seconds) show 1 min, and
  // half a day show 721.
  const double now = wire::nowLocalDayCount();
  for (const RoomBan& b : s.Rooms().Bans(now)) {
    out << "room " << b.roomId << " "
        << (b.userId ? "account " + std::to_string(b.userId) : "address " + transport::AddressToText(b.address)) << ", "
        << static_cast<long long>((b.until - now) * 24 * 60 + 1) << " min left"
        << (b.note.empty() ? "" : " (" + b.note + ")") << "\n";
  }
  return 0;
}

// An account id or a dotted IPv4 address.
struct BanTarget {
  std::int32_t userId = 0;
  std::uint32_t address = 0;
};
std::optional<BanTarget> ParseBanTarget(const std::string& text) {
  // Any dot makes the text an address, and an address that converts to 0 is refused. An account id
  // must be positive.
  if (text.find('.') != std::string::npos) {
    const std::uint32_t address = transport::TextToAddress(text);
    if (address == 0) return std::nullopt;
    return BanTarget{0, address};
  }
  const auto user = Number<std::int32_t>(text);
  if (!user || *user <= 0) return std::nullopt;
  return BanTarget{*user, 0};
}

// unban ACCOUNT|ADDRESS lifts a site ban; unban --room R ACCOUNT|ADDRESS a room's.
int LiftBan(Storage& s, const std::vector<std::string>& a, std::ostream& out, std::ostream& err) {
  // Two shapes are accepted: "unban TARGET" (two words) and "unban --room R TARGET" (four words).
  // Any other word count leaves target empty and prints usage.
  const bool room = a.size() == 4 && a[1] == "--room";
  const std::optional<std::int32_t> roomId = room ? Number<std::int32_t>(a[2]) : std::nullopt;
  const std::optional<BanTarget> target = a.size() == 2 ? ParseBanTarget(a[1])
                                          : room        ? ParseBanTarget(a[3])
                                                        : std::nullopt;
  if (!target || (room && !roomId)) {
    err << "usage: unban [--room ROOM] USER|ADDRESS\n";
    return 2;
  }
  bool lifted = false;
  // A site account ban is the account's locked flag. It counts as lifted only when the account
  // exists, is locked and the unlock succeeds, so unbanning an unlocked account reports no such
  // ban.
  if (room)
    lifted = s.Rooms().LiftBan(*roomId, target->userId, target->address);
  else if (target->userId)
    lifted = s.Accounts().Find(target->userId) && s.Accounts().Find(target->userId)->locked &&
             s.Accounts().SetLocked(target->userId, false);
  else
    lifted = s.Accounts().LiftAddressBan(target->address);
  if (!lifted) {
    err << "unban: no such ban\n";
    return 1;
  }
  out << "ban lifted\n";
  return 0;
}

}  // namespace

int RunAdminCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Common c;
  std::string error;
  if (!ParseCommon(args, c, error)) {
    err << "admin: " << error << "\n\n" << UsageText();
    return 2;
  }
  const std::string& command = c.rest[0];
  // The name is checked before Storage is constructed, so a mistyped command neither opens nor
  // creates the database file.
  if (command != "grant-gold" && command != "create-room" && command != "balance" && command != "maintenance-notice" &&
      command != "bans" && command != "unban") {
    err << "admin: unknown command '" << command << "'\n\n" << UsageText();
    return 2;
  }
  // Any exception thrown while opening storage or running a command becomes exit code 1, with the
  // exception's message.
  try {
    Storage storage(c.storage);
    if (storage.CreatedNow())
      err << "admin: created a new database with demo data at " << PrintableTarget(c.storage.path) << "\n";
    if (command == "grant-gold") return GrantGold(storage, c.rest, out, err);
    if (command == "create-room") return CreateRoom(storage, c.rest, out, err);
    if (command == "maintenance-notice") return NotifyMaintenance(storage, c.rest, out, err);
    if (command == "bans") return ListBans(storage, c.rest, out, err);
    if (command == "unban") return LiftBan(storage, c.rest, out, err);
    // Only "balance" is left after the checks above.
    return ShowBalance(storage, c.rest, out, err);
  } catch (const std::exception& e) {
    err << "admin: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace orv::server
