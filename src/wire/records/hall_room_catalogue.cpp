#include "wire/catalogue.h"

namespace orv::wire {

std::span<const CatalogueEntry> hallRoomCatalogue() { return {}; }

}  // namespace orv::wire
