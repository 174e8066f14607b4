// Placeholder until the area's records exist; delete this file when adding room_catalogue.cpp.
#include "wire/records/catalogue_parts.h"

namespace orv::wire::detail {
std::vector<CatalogueEntry> roomEntries() { return {}; }
}  // namespace orv::wire::detail
