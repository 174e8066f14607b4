/*
 * Gives the game protocol an empty catalogue, so no game record is listed.
 */
#include "wire/catalogue.h"

namespace orv::wire {

std::span<const CatalogueEntry> gameCatalogue() { return {}; }

}  // namespace orv::wire
