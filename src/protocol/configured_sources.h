#pragma once
// The servers a manager expects to hear from before it has sent them anything.
#include "protocol/source_filter.h"

namespace orv::foundation {
class TCFG;
}

namespace orv::protocol {

// Allows every configured server and the server in use (ServerIp).
void AllowConfiguredServers(SourceFilter& sources, const foundation::TCFG& cfg);

}  // namespace orv::protocol
