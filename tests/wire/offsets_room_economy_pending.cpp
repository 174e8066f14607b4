// Placeholder until the area's records exist; delete this file when adding offsets_room_economy.cpp.
#include "offset_cases.h"

namespace orv::wire::testing {
std::vector<OffsetCase> roomEconomyOffsetCases() { return {}; }
}  // namespace orv::wire::testing
