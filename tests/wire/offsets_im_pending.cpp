// Placeholder until the area's records exist; delete this file when adding offsets_im.cpp.
#include "offset_cases.h"

namespace orv::wire::testing {
std::vector<OffsetCase> imOffsetCases() { return {}; }
}  // namespace orv::wire::testing
