#pragma once
// A list of fixed-size records with an integer key, saved to and loaded from
// a file of its own (the favourite rooms, "Rooms.dat").
//
// File layout (little-endian):
//    0  4  magic "OVRL"
//    4  2  format version, 1
//    6  2  0
//    8  4  record size
//   12  4  record count
//   16     per record: int32 key, then `record size` bytes
//  end  4  CRC-32 (as zlib's crc32) of every byte before it
// A file whose magic, version, record size, count, length or checksum does
// not fit is not loaded at all. Saving writes a new file beside the old one
// and renames it over it, so a crash leaves either the old or the new list.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace orv::transport {

class RecordList {
 public:
  static constexpr std::uint16_t kFormatVersion = 1;

  // Empties the list and fixes its bounds.
  void Init(std::int32_t maxCount, std::int32_t recordSize);

  bool Exists(std::int32_t key) const;
  // Copies `size` bytes of `record` (cut or zero-filled to the record size).
  // False when the key is already there or the list is full.
  bool Add(std::int32_t key, const void* record, std::int32_t size);
  bool Delete(std::int32_t key);
  std::int32_t Count() const { return static_cast<std::int32_t>(entries_.size()); }
  // The record at `index` in the order records were added; the pointer stays
  // valid until the list changes.
  bool GetByIndex(std::int32_t index, const std::uint8_t*& record) const;
  bool GetKeyByIndex(std::int32_t index, std::int32_t& key) const;
  // Called before walking the records by index. The index order is always
  // current, so there is nothing to prepare; kept for the callers' sequence.
  void Prepare() const {}

  // Replaces the list with the file's records; false, and the list
  // unchanged, when the file is missing, unreadable or not a valid list of
  // this record size. Records beyond the maximum count or repeating a key are
  // not taken.
  bool LoadFromFile(const std::filesystem::path& path);
  bool SaveToFile(const std::filesystem::path& path) const;

  std::int32_t MaxCount() const { return static_cast<std::int32_t>(maxCount_); }
  std::int32_t RecordSize() const { return static_cast<std::int32_t>(recordSize_); }

 private:
  struct Entry {
    std::int32_t key = 0;
    std::vector<std::uint8_t> record;
  };
  std::vector<Entry> entries_;
  std::size_t maxCount_ = 0;
  std::size_t recordSize_ = 0;
};

}  // namespace orv::transport
