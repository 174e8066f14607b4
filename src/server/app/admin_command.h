#pragma once
// orvella-server admin ...: administrative changes made directly on the
// database file (also beside a running server: SQLite serialises writers).
#include <ostream>
#include <string>
#include <vector>

namespace orv::server {

// Runs the arguments after "admin"; returns the process exit code (0 done,
// 1 refused, 2 not understood). Results go to `out`, reasons to `err`.
int RunAdminCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace orv::server
