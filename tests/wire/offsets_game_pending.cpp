// Placeholder until the area's records exist; delete this file when adding offsets_game.cpp.
#include "offset_cases.h"

namespace orv::wire::testing {
std::vector<OffsetCase> gameOffsetCases() { return {}; }
}  // namespace orv::wire::testing
