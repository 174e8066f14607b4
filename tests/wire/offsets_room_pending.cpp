// Placeholder until the area's records exist; delete this file when adding offsets_room.cpp.
#include "offset_cases.h"

namespace orv::wire::testing {
std::vector<OffsetCase> roomOffsetCases() { return {}; }
}  // namespace orv::wire::testing
