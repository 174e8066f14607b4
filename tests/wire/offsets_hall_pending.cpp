// Placeholder until the area's records exist; delete this file when adding offsets_hall.cpp.
#include "offset_cases.h"

namespace orv::wire::testing {
std::vector<OffsetCase> hallOffsetCases() { return {}; }
}  // namespace orv::wire::testing
