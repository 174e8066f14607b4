// Placeholder until the area's records exist; delete this file when adding hall_catalogue.cpp.
#include "wire/records/catalogue_parts.h"

namespace orv::wire::detail {
std::vector<CatalogueEntry> hallEntries() { return {}; }
}  // namespace orv::wire::detail
