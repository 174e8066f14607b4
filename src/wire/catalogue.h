#pragma once
// The command catalogues of the three protocols in one table: per command and
// direction, the record type's exact or minimal length, and a decoder entry
// point that the fuzz target and the tests walk.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "wire/record.h"

namespace orv::wire {

enum class Protocol { HallRoom, Im, Game };
enum class Direction { ToServer, ToClient };

struct CatalogueEntry {
  Protocol protocol;
  std::int32_t cmd;
  Direction direction;
  Length length;     // Exact, AtLeast (minimal length) or Variable (base length)
  std::size_t size;  // the exact, minimal or base length
  const char* name;  // the record type's name
  // Decodes the datagram; when it decodes, re-encodes it and checks that the
  // record fits its own length. Returns whether it decoded.
  bool (*tryDecode)(ByteView);
};

// Checks the decode/encode round trip of one record type; aborts on a
// record that cannot be encoded back into the length it calls for.
template <Record T>
bool tryDecodeRoundTrip(ByteView data) {
  auto d = decode<T>(data);
  if (!d) return false;
  Writer w(wireSize(d->rec));
  encodeInto(d->rec, w);
  if (w.overflowed()) std::abort();
  auto again = decode<T>(view(w.bytes()));
  if (!again || !again->exact) std::abort();
  return true;
}

template <Record T>
constexpr CatalogueEntry entry(Protocol p, Direction dir, const char* name) {
  return CatalogueEntry{p, T::kCmd, dir, T::kLength, T::kSize, name, &tryDecodeRoundTrip<T>};
}

// Every record of the three catalogues (each protocol lists its own).
std::span<const CatalogueEntry> hallRoomCatalogue();
std::span<const CatalogueEntry> imCatalogue();
std::span<const CatalogueEntry> gameCatalogue();

// The entry of a command in one direction, or nullptr.
const CatalogueEntry* findEntry(Protocol p, std::int32_t cmd, Direction dir);

}  // namespace orv::wire
