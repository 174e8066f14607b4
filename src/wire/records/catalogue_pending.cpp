// Placeholder entries; each area's own file replaces its function here.
#include "wire/records/catalogue_parts.h"

namespace orv::wire::detail {
std::vector<CatalogueEntry> hallEntries() { return {}; }
std::vector<CatalogueEntry> roomEntries() { return {}; }
std::vector<CatalogueEntry> roomEconomyEntries() { return {}; }
}  // namespace orv::wire::detail
