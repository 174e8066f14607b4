/*
 * Defines an IM catalogue that holds no entries.
 */
#include "wire/catalogue.h"

namespace orv::wire {

// Returns an empty span, so callers iterate over zero records.
std::span<const CatalogueEntry> imCatalogue() { return {}; }

}  // namespace orv::wire
