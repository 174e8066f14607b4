#pragma once
// The reference server as the server benchmarks start it: every service on a
// free port, no media relay and no web pages, the cheapest password hash, and
// room for as many guests as they simulate (all of them from 127.0.0.1).
#include <string>

#include "server/app/server_options.h"

namespace orv::bench {

inline server::ServerOptions BenchServerOptions(const std::string& dbPath) {
  server::ServerOptions o;
  o.dbPath = dbPath;
  o.probePort = o.hallPort = o.auxPort = o.gamePort = o.imPort = o.presencePort = 0;
  o.anyRoomPorts = true;
  o.media = false;
  o.web = false;
  o.hashCost = server::HashCost::Minimal;
  o.maxGuests = o.guestsPerAddress = 100000;
  return o;
}

}  // namespace orv::bench
