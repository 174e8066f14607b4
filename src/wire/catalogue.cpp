/*
 * Finds a command's catalogue entry by scanning its protocol's table for the first matching
 * command and direction.
 */
#include "wire/catalogue.h"

namespace orv::wire {

const CatalogueEntry* findEntry(Protocol p, std::int32_t cmd, Direction dir) {
  // Any protocol other than HallRoom and Im falls through to the game table.
  std::span<const CatalogueEntry> table = p == Protocol::HallRoom ? hallRoomCatalogue()
                                          : p == Protocol::Im     ? imCatalogue()
                                                                  : gameCatalogue();
  for (const auto& e : table)
    if (e.cmd == cmd && e.direction == dir) return &e;
  return nullptr;
}

}  // namespace orv::wire
