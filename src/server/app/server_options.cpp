/*
 * Turns the command line and configuration files into one ServerOptions. ParseServerOptions walks
 * the arguments and sends each "--key value" or "--key=value" to ApplySetting, except "--config",
 * whose file ApplyConfigFile reads line by line through the same ApplySetting. The command line
 * and a file therefore share one set of keys, and a later setting overwrites an earlier one.
 * ApplySetting checks each value with the range-checked helpers of the anonymous namespace.
 * Parsing stops at the first error, and the cross-checks between roles, rooms and the bus run only
 * after every argument has been seen.
 */
#include "server/app/server_options.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <limits>

#include "server/common/text.h"

namespace orv::server {
namespace {

// Parses the whole text as a decimal long long and accepts it only inside [minimum, maximum];
// `out` is written only on success. For a port, "70000" fails the range, "12x" and "12 " fail the
// end check, and "-5" fails a minimum of 0. Callers trim the text first.
template <class T>
bool ParseNumber(const std::string& text, T& out, T minimum, T maximum) {
  long long v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return false;
  if (v < static_cast<long long>(minimum) || v > static_cast<long long>(maximum)) return false;
  out = static_cast<T>(v);
  return true;
}

// Zero is accepted and means any free port; room-port-base alone refuses it in ApplySetting.
bool ParsePort(const std::string& text, std::uint16_t& out) { return ParseNumber<std::uint16_t>(text, out, 0, 65535); }

// Only these exact lowercase spellings count, so "True" or "Yes" fail. On failure `out` is left as
// it was.
bool ParseBool(const std::string& text, bool& out) {
  if (text == "1" || text == "true" || text == "yes" || text == "on") {
    out = true;
    return true;
  }
  if (text == "0" || text == "false" || text == "no" || text == "off") {
    out = false;
    return true;
  }
  return false;
}

// Comma-separated role names, each trimmed and ORed into a Role bit mask, so "hall, rooms" gives
// 1|2 = 3 and a repeated name changes nothing. An unknown or empty item fails, so "", "hall," and
// "hall,,web" are all rejected.
bool ParseRoles(const std::string& text, unsigned& out) {
  out = 0;
  std::size_t at = 0;
  while (at <= text.size()) {
    // With no further comma, find gives npos and min clamps it to the size, so the last item runs
    // to the end. `at` then becomes size+1, which ends the loop. The `<=` condition is what makes
    // a trailing empty item get checked.
    const std::size_t comma = std::min(text.find(',', at), text.size());
    const std::string name = Trimmed(text.substr(at, comma - at));
    if (name == "hall") {
      out |= static_cast<unsigned>(Role::Hall);
    } else if (name == "rooms") {
      out |= static_cast<unsigned>(Role::Rooms);
    } else if (name == "media") {
      out |= static_cast<unsigned>(Role::Media);
    } else if (name == "game") {
      out |= static_cast<unsigned>(Role::Game);
    } else if (name == "web") {
      out |= static_cast<unsigned>(Role::Web);
    } else {
      return false;
    }
    at = comma + 1;
  }
  return out != 0;
}

// "301-304", "301,302" or both ("301-304,310"); at most 65,535 rooms.
bool ParseRoomList(const std::string& text, std::vector<std::int32_t>& out) {
  // `out` is cleared first, so on failure it may hold a partial list.
  out.clear();
  std::size_t at = 0;
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  while (at <= text.size()) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    const std::string item = Trimmed(text.substr(at, comma - at));
    const std::size_t dash = item.find('-');
    std::int32_t low = 0, high = 0;
    if (dash == std::string::npos) {
      // A single id must be at least 1; it becomes the range id..id.
      if (!ParseNumber<std::int32_t>(item, low, 1, kMax)) return false;
      high = low;
    } else if (!ParseNumber<std::int32_t>(item.substr(0, dash), low, 1, kMax) ||
               !ParseNumber<std::int32_t>(item.substr(dash + 1), high, 1, kMax) || high < low) {
      return false;
    }
    // Counted in 64 bits against the ids gathered so far, duplicates included, so at most 65,535
    // entries are ever pushed. "1-65535" gives 65,534 + 0, which passes, and any further item then
    // fails.
    if (static_cast<std::int64_t>(high) - low + out.size() >= 65535) return false;
    // The loop counter is 64-bit so that a range ending at the largest int32 stops instead of
    // wrapping around.
    for (std::int64_t id = low; id <= high; ++id) out.push_back(static_cast<std::int32_t>(id));
    at = comma + 1;
  }
  // Sorted and deduplicated, so "302,301,301-302" ends as 301,302 however the items overlap.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return !out.empty();
}

}  // namespace

// Each known key is parsed into its field. An unknown key fails with "unknown setting", and a bad
// value fails with "bad value 'V' for K". The "config" key is unknown here, so a configuration
// file cannot name another one.
bool ApplySetting(ServerOptions& o, const std::string& key, const std::string& value, std::string& error) {
  bool ok = true;
  if (key == "address") {
    // address and db are stored even when empty, but an empty value still makes the call return
    // false.
    ok = !value.empty();
    o.address = value;
  } else if (key == "advertise-address") {
    o.advertiseAddress = value;
  } else if (key == "media-address") {
    o.mediaAddress = value;
  } else if (key == "db") {
    ok = !value.empty();
    o.dbPath = value;
  } else if (key == "probe-port") {
    ok = ParsePort(value, o.probePort);
  } else if (key == "hall-port") {
    ok = ParsePort(value, o.hallPort);
  } else if (key == "aux-port") {
    ok = ParsePort(value, o.auxPort);
  } else if (key == "room-port-base") {
    // Zero is refused because later rooms count up from this port.
    ok = ParsePort(value, o.roomPortBase) && o.roomPortBase != 0;
  } else if (key == "any-room-ports") {
    ok = ParseBool(value, o.anyRoomPorts);
  } else if (key == "presence-port") {
    ok = ParsePort(value, o.presencePort);
  } else if (key == "web-port") {
    ok = ParsePort(value, o.webPort);
  } else if (key == "web") {
    ok = ParseBool(value, o.web);
  } else if (key == "media") {
    ok = ParseBool(value, o.media);
  } else if (key == "server-id") {
    ok = ParseNumber<std::int32_t>(value, o.serverId, 1, std::numeric_limits<std::int32_t>::max());
  } else if (key == "workers") {
    ok = ParseNumber<std::size_t>(value, o.workers, 1, 64);
  } else if (key == "pwhash") {
    ok = ParseHashCost(value, o.hashCost);
  } else if (key == "max-sessions") {
    ok = ParseNumber<std::size_t>(value, o.maxSessions, 1, 100000000);
  } else if (key == "max-guests") {
    // Zero is allowed for the guest limits, unlike max-sessions, whose minimum is 1.
    ok = ParseNumber<std::size_t>(value, o.maxGuests, 0, 100000000);
  } else if (key == "guests-per-address") {
    ok = ParseNumber<std::size_t>(value, o.guestsPerAddress, 0, 100000000);
  } else if (key == "logins-per-second") {
    // A decimal number in (0, 1e6], parsed with from_chars; the option is written only when it
    // passes.
    double v = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    ok = ec == std::errc() && end == value.data() + value.size() && v > 0 && v <= 1e6;
    if (ok) o.loginsPerSecond = v;
  } else if (key == "registrations-per-minute") {
    ok = ParseNumber<int>(value, o.registrationsPerMinute, 0, 1000000);
  } else if (key == "game-port") {
    ok = ParsePort(value, o.gamePort);
  } else if (key == "im-port") {
    ok = ParsePort(value, o.imPort);
  } else if (key == "im-timeout") {
    ok = ParseNumber<int>(value, o.imTimeoutSeconds, 15, 86400);
  } else if (key == "game-price") {
    ok = ParseNumber<std::int32_t>(value, o.gamePrice, 0, std::numeric_limits<std::int32_t>::max());
  } else if (key == "role") {
    ok = ParseRoles(value, o.roles);
  } else if (key == "rooms") {
    ok = ParseRoomList(value, o.rooms);
  } else if (key == "nats") {
    ok = value.rfind("nats://", 0) == 0 && value.size() > 7;
    o.nats = value;
  } else if (key == "game-table") {
    std::string reason;
    // The wheel table brings its own reason, which replaces the generic message; hence the early
    // return.
    if (!ParseWheelTable(value, o.gameTable, reason)) {
      error = "bad value '" + value + "' for game-table: " + reason;
      return false;
    }
  } else {
    error = "unknown setting '" + key + "'";
    return false;
  }
  if (!ok) error = "bad value '" + value + "' for " + key;
  return ok;
}

// A missing or unreadable file fails before any setting changes. After that, the lines before a
// bad one stay applied to `o`.
bool ApplyConfigFile(ServerOptions& o, const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read configuration file " + path;
    return false;
  }
  std::string line;
  // Every line is counted, comments and blank lines included, so an error's "path:N" points at the
  // real line of the file.
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string text = Trimmed(line);
    // Only whole lines starting with '#' or ';' are comments; such a sign after a value stays part
    // of the value.
    if (text.empty() || text[0] == '#' || text[0] == ';') continue;
    // The first '=' splits key from value, so a value may itself contain '='.
    const auto eq = text.find('=');
    if (eq == std::string::npos) {
      error = path + ":" + std::to_string(number) + ": expected key = value";
      return false;
    }
    std::string reason;
    if (!ApplySetting(o, Trimmed(text.substr(0, eq)), Trimmed(text.substr(eq + 1)), reason)) {
      error = path + ":" + std::to_string(number) + ": " + reason;
      return false;
    }
  }
  return true;
}

ParsedOptions ParseServerOptions(const std::vector<std::string>& args) {
  ParsedOptions p;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-h" || a == "--help") {
      p.help = true;
      continue;
    }
    if (a == "--version") {
      p.version = true;
      continue;
    }
    if (a == "--no-web") {
      p.options.web = false;
      continue;
    }
    if (a == "--no-media") {
      p.options.media = false;
      continue;
    }
    // Anything not starting with "--" that isn't one of the flags above ends parsing with an
    // error.
    if (a.rfind("--", 0) != 0) {
      p.error = "unexpected argument '" + a + "'";
      return p;
    }
    std::string key = a.substr(2);
    std::string value;
    // "--hall-port=0" carries its value inline. Otherwise the next argument is taken as the value,
    // even one starting with "--", so "--db --no-web" sets the database path to "--no-web".
    if (const auto eq = key.find('='); eq != std::string::npos) {
      value = key.substr(eq + 1);
      key = key.substr(0, eq);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      p.error = "missing value for " + a;
      return p;
    }
    const bool ok =
        key == "config" ? ApplyConfigFile(p.options, value, p.error) : ApplySetting(p.options, key, value, p.error);
    // The first failing setting ends the parse; p.error already holds its reason and the options
    // stay partly applied.
    if (!ok) return p;
  }
  // The parts of a site find each other on the bus only.
  if (p.options.roles != 0 && p.options.nats.empty()) p.error = "--role needs --nats nats://HOST:PORT";
  // These checks run after the loop, so the order of --role, --rooms and --nats on the command
  // line does not matter. Each failing check overwrites p.error, so only the last one is reported.
  // For roles without nats and rooms without the rooms role, the message is "--rooms needs --role
  // rooms".
  if (!p.options.rooms.empty() && (p.options.roles & static_cast<unsigned>(Role::Rooms)) == 0)
    p.error = "--rooms needs --role rooms";
  // A bus address without roles is refused, since a process without roles runs every part without
  // a bus.
  if (p.options.roles == 0 && !p.options.nats.empty()) p.error = "--nats needs --role";
  return p;
}

// One raw string, printed exactly as laid out. The defaults it names for ports, limits and rates
// match the ServerOptions initializers, so a change to a default there needs the same change here.
std::string UsageText() {
  return R"(Usage: orvella-server [options]
       orvella-server admin --db PATH|URL [--pwhash COST] COMMAND ...

The reference server of Orvella on one machine: the hall and game services
(UDP), the web pages (HTTP) and their database (an SQLite file, or PostgreSQL),
created and seeded with demo data on first start. Stops cleanly on SIGINT or SIGTERM.
With --role it runs only some parts of a site spread over several processes and hosts
that talk through a NATS server (a room process not heard for 3 s is given up; see
docs/deployment.md).

Options (also as "key = value" lines of a --config file):
  --address A             listen address (default 127.0.0.1)
  --advertise-address A   room service address written into room records
                          (default: the listen address; 127.0.0.1 for 0.0.0.0)
  --media-address A       the media relay's address written into the microphone
                          tables (default: the advertised address; a site whose
                          relay runs on another host names that host)
  --db PATH|URL           database: an SQLite file (default orvella-server.db), or a
                          PostgreSQL database postgresql://user@host:port/name
                          (also postgres://) that several processes can share
  --probe-port N          UDP server probe port (default 6201, fixed for clients)
  --hall-port N           UDP hall port (default 6211)
  --aux-port N            UDP auxiliary port (default 6212)
  --room-port-base N      UDP port of the first room; later rooms count up (default 7001)
  --any-room-ports true   every room on a free port instead of its stored one
  --presence-port N       TCP port of the room presence connections (default 6202)
  --web-port N            HTTP port of the web pages (default 8088)
  --no-web                do not serve the web pages
  --no-media              do not start the media relay (microphones, IM video)
  --server-id N           ServerId announced by the probe answer (default 1)
  --workers N             threads answering hall requests (default 2)
  --pwhash COST           password hash cost of new passwords: interactive (default,
                          libsodium's interactive Argon2id level) or min (fast, for
                          tests, benchmarks and throw-away demo databases)
  --registrations-per-minute N   new accounts per address and minute (default 30)
  --logins-per-second N   logins (hall and game) one address may try a second, after
                          a burst of four seconds' worth (default 2)
  --max-sessions N        logged-in users and guests at once (default 100000); when
                          full, guests idle for two minutes make room, else logins
                          get result 4
  --max-guests N          guests at once (default 10000)
  --guests-per-address N  guests of one address at once (default 16)
  --game-port N           UDP port of the wheel game (default 18001, fixed for the game)
  --game-price N          gold per spin of the wheel (default 100)
  --im-port N             UDP port of the IM service (default 12001, fixed for the
                          client)
  --im-timeout SECONDS    an IM user silent this long goes off line (default 60;
                          the client asks for its friends' states every 10 s)
  --game-table T          the wheel's sectors as sector:prize:weight,... (default
                          1:0:34,2:20:20,3:50:20,4:100:15,5:200:6,6:500:3,7:1000:1,8:2000:1)
  --role R[,R...]         run only these parts of a site on several processes or
                          hosts: hall (probe, hall and IM ports), rooms, media, game,
                          web; without --role one process runs all of them
  --rooms LIST            the rooms a room process serves: 301-304, 301,302 or both
                          (default: every room of the database)
  --nats URL              the NATS server the parts talk through (nats://HOST:PORT);
                          needed with --role
  --config FILE           read settings from FILE
  -h, --help              this text
  --version               print the version and end
  A port of 0 takes any free port (the ports in use are printed at start, after
  the line "orvella-server listening:"; a port already taken ends the server
  with status 1 and the reason on standard error).

Administrative commands (work on the database file, also beside a running server):
  admin --db PATH grant-gold USER AMOUNT [REASON]
        add AMOUNT gold coins (negative: withdraw) to USER, with a ledger row;
        a balance never goes below 0
  admin --db PATH create-room --group G --name NAME [--id N] [--password P]
        [--ticket GOLD] [--share PERCENT] [--owner USER] [--vip] [--closed]
        [--message TEXT] [--max-users N] [--port N]
        create a room; prints its id and port
  admin --db PATH balance USER
        print the user's gold, points and ledger
  admin --db PATH maintenance-notice
        a running server on that database tells every user in every room that
        the service is under maintenance (notice 917)
  admin --db PATH bans
        list the site's banned addresses and locked accounts, and the rooms'
        bans still in force
  admin --db PATH unban [--room ROOM] USER|ADDRESS
        lift a site ban (unlock the account, unban the address) or a room's ban

Demo accounts of a new database: 10000 (site administrator, password admin888),
10001 ... 10008 (password 123456; 10008 is locked). Guests log in with id 0.
)";
}

}  // namespace orv::server
