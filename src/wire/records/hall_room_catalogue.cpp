/*
 * Joins the hall, room and room economy entries, in that order, into one table built on the first
 * call and kept from then on.
 */
#include "wire/records/catalogue_parts.h"

namespace orv::wire {

std::span<const CatalogueEntry> hallRoomCatalogue() {
  // A function-local static is initialised once, so the returned span stays valid for later calls.
  static const std::vector<CatalogueEntry> table = [] {
    std::vector<CatalogueEntry> all;
    for (auto part : {detail::hallEntries(), detail::roomEntries(), detail::roomEconomyEntries()})
      all.insert(all.end(), part.begin(), part.end());
    return all;
  }();
  return table;
}

}  // namespace orv::wire
