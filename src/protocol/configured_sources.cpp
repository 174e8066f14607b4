/*
 * Allows each configured server address and the server in use as sources, so their records are
 * accepted before anything is sent to them.
 */
#include "protocol/configured_sources.h"

#include "foundation/configuration.h"

namespace orv::protocol {

void AllowConfiguredServers(SourceFilter& sources, const foundation::TCFG& cfg) {
  for (const auto& server : cfg.Servers) sources.Allow(server.Ip);  // empty entries (0) are ignored
  sources.Allow(cfg.ServerIp);
}

}  // namespace orv::protocol
