/*
 * Encodes and decodes the three hall list answers, which share one layout: an int32 count at 12,
 * then fixed-size entries from 16. Each answer's write, read and wireSize pass its own entry size
 * and cap to shared helpers, so the count sent, the entries written and the reported size agree.
 */
#include "wire/records/hall.h"

#include <algorithm>

namespace orv::wire {
namespace {

constexpr std::size_t kCountOffset = 12;
constexpr std::size_t kFirstEntry = 16;

// Writes the count and the entries; never more than the client keeps.
template <class Entry>
void writeEntries(Writer& w, const std::vector<Entry>& entries, std::size_t entrySize, std::size_t maxEntries) {
  // Capping here keeps the count equal to the entries written: 1200 room right entries with a cap
  // of 999 send the count 999 and 999 × 3 bytes.
  const std::size_t n = std::min(entries.size(), maxEntries);
  w.i32(kCountOffset, static_cast<std::int32_t>(n));
  Encoder e(w);
  // Entry i starts at 16 + i × entrySize, so a gift list's third entry sits at 16 + 2 ×
  // TGiftInfo::kSize.
  for (std::size_t i = 0; i < n; ++i) e.block(kFirstEntry + i * entrySize, entries[i]);
}

// Reads as many entries as the count asks for, but never more than the
// datagram holds or the client keeps; a negative count reads none.
template <class Entry>
std::vector<Entry> readEntries(Reader& r, std::size_t entrySize, std::size_t maxEntries) {
  const std::int32_t declared = r.i32(kCountOffset);
  // Checking the size first also keeps the subtraction below from wrapping on a datagram shorter
  // than 16 bytes.
  if (declared <= 0 || r.size() < kFirstEntry) return {};
  // Only whole entries count: a 30-byte room right answer holds (30 − 16) / 3 = 4 entries, and its
  // two trailing bytes are ignored.
  const std::size_t present = (r.size() - kFirstEntry) / entrySize;
  // The smallest of the three wins: count 10, 4 entries present and cap 999 keep 4; declared is
  // positive here, so the cast cannot wrap.
  const std::size_t n = std::min({static_cast<std::size_t>(declared), present, maxEntries});
  std::vector<Entry> out(n);
  Decoder d(r);
  for (std::size_t i = 0; i < n; ++i) d.block(kFirstEntry + i * entrySize, out[i]);
  return out;
}

// Applies the same cap as writeEntries, so the size matches the bytes written: 1200 room right
// entries give 16 + 999 × 3 = 3013.
std::size_t listSize(std::size_t entries, std::size_t entrySize, std::size_t maxEntries) {
  return kFirstEntry + std::min(entries, maxEntries) * entrySize;
}

}  // namespace

void MngRightTableAnswer::write(Writer& w) const { writeEntries(w, entries, kEntrySize, kMaxEntries); }
void MngRightTableAnswer::read(Reader& r) { entries = readEntries<MngRightEntry>(r, kEntrySize, kMaxEntries); }
std::size_t MngRightTableAnswer::wireSize() const { return listSize(entries.size(), kEntrySize, kMaxEntries); }

void RoomRightTableAnswer::write(Writer& w) const { writeEntries(w, entries, kEntrySize, kMaxEntries); }
void RoomRightTableAnswer::read(Reader& r) { entries = readEntries<RoomRightEntry>(r, kEntrySize, kMaxEntries); }
std::size_t RoomRightTableAnswer::wireSize() const { return listSize(entries.size(), kEntrySize, kMaxEntries); }

// The gift list's entry size is TGiftInfo::kSize, so its layout follows that record.
void GiftListAnswer::write(Writer& w) const { writeEntries(w, gifts, kEntrySize, kMaxEntries); }
void GiftListAnswer::read(Reader& r) { gifts = readEntries<TGiftInfo>(r, kEntrySize, kMaxEntries); }
std::size_t GiftListAnswer::wireSize() const { return listSize(gifts.size(), kEntrySize, kMaxEntries); }

}  // namespace orv::wire
