// Placeholder definitions; each area's file replaces its own function.
#include "offset_cases.h"

namespace orv::wire::testing {
std::vector<OffsetCase> hallOffsetCases() { return {}; }
std::vector<OffsetCase> roomOffsetCases() { return {}; }
std::vector<OffsetCase> roomEconomyOffsetCases() { return {}; }
std::vector<OffsetCase> imOffsetCases() { return {}; }
std::vector<OffsetCase> gameOffsetCases() { return {}; }
}  // namespace orv::wire::testing
