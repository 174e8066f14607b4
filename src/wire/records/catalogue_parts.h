#pragma once
// The hall and room catalogue is assembled from the entries of each area.
#include <vector>

#include "wire/catalogue.h"

namespace orv::wire::detail {
std::vector<CatalogueEntry> hallEntries();         // hall requests and the answers of login and hall
std::vector<CatalogueEntry> roomEntries();         // room requests and the answers of room, users, mics, administration
std::vector<CatalogueEntry> roomEconomyEntries();  // chat, gifts, loudspeaker, dice and exchanges
}  // namespace orv::wire::detail
