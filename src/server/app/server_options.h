#pragma once
// The settings of one orvella-server process, from its command line and an
// optional configuration file ("key = value" lines, the keys being the long
// option names without their dashes; later settings win).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "server/game/wheel_table.h"
#include "server/storage/password_hash.h"

namespace orv::server {

// The parts of a site one process runs (--role); none: all of them in one
// process without a bus, as a single machine runs.
enum class Role : unsigned { Hall = 1, Rooms = 2, Media = 4, Game = 8, Web = 16 };

struct ServerOptions {
  std::string address = "127.0.0.1";  // where every service listens
  std::string advertiseAddress;       // the room service's address in room records; empty: `address`
  std::string mediaAddress;           // the media relay's address in the mic tables; empty: as advertised
  std::string dbPath = "orvella-server.db";
  std::uint16_t probePort = 6201;  // fixed: clients probe this port
  std::uint16_t hallPort = 6211;
  std::uint16_t auxPort = 6212;
  std::uint16_t roomPortBase = 7001;  // the first room's port; later rooms count up
  // Each room on any free port instead of its stored one (tests running side by
  // side); the room records then carry the ports in use.
  bool anyRoomPorts = false;
  std::uint16_t presencePort = 6202;  // TCP room presence ("tcpShakPort" of the clients)
  std::uint16_t webPort = 8088;
  bool web = true;
  std::int32_t serverId = 1;
  std::size_t workers = 2;
  HashCost hashCost = HashCost::Interactive;
  int registrationsPerMinute = 30;
  std::size_t maxSessions = 100000;   // logged-in users and guests together
  std::size_t maxGuests = 10000;      // guests at once
  std::size_t guestsPerAddress = 16;  // guests of one address at once
  // Logins one source address may try: a burst, then this many a second.
  double loginsPerSecond = 2;
  std::uint16_t gamePort = 18001;  // fixed: the game always logs in there
  std::int32_t gamePrice = 100;    // gold per spin of the wheel
  WheelTable gameTable = DefaultWheelTable();
  std::uint16_t imPort = 12001;      // fixed: the client logs in to the IM there
  int imTimeoutSeconds = 60;         // an IM user silent this long goes off line
  bool media = true;                 // the media relay of the microphones and IM calls
  bool mediaEphemeralPorts = false;  // tests: the media relay binds any free ports
  // A site on several processes: the roles of this one (Role bits; 0: all,
  // without a bus), the rooms a room process serves (empty: every room) and
  // the NATS server between them.
  unsigned roles = 0;
  std::vector<std::int32_t> rooms;
  std::string nats;

  bool Runs(Role r) const { return roles == 0 || (roles & static_cast<unsigned>(r)) != 0; }
};

struct ParsedOptions {
  ServerOptions options;
  bool help = false;
  bool version = false;  // --version: print the version and end
  std::string error;     // not empty: the command line was not understood
};

// Parses the arguments after the program name.
ParsedOptions ParseServerOptions(const std::vector<std::string>& args);
// Applies one "key = value" setting; false with a reason when not understood.
bool ApplySetting(ServerOptions& options, const std::string& key, const std::string& value, std::string& error);
// Reads a configuration file into the options.
bool ApplyConfigFile(ServerOptions& options, const std::string& path, std::string& error);

// The usage text of the program, the administrative commands included.
std::string UsageText();

}  // namespace orv::server
