/*
 * Keeps keyed, fixed-size records in insertion order in a vector and stores them in a checksummed
 * little-endian file. Init must come first, because a record size of 0 makes loading and saving
 * fail. SaveToFile builds the whole image in memory and writes it through a temporary file that is
 * renamed over the target. LoadFromFile checks the size, header, length and checksum before it
 * replaces entries_, so a rejected file leaves the list as it was.
 */
#include "transport/record_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unordered_set>

namespace orv::transport {
namespace {

constexpr std::array<std::uint8_t, 4> kMagic = {'O', 'V', 'R', 'L'};
constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kTrailerSize = 4;
// No list of this kind comes near it; a larger file is not a list.
constexpr std::uintmax_t kMaxFileSize = std::uintmax_t{64} << 20;

// Builds the reflected CRC-32 lookup table at compile time by running each byte index through
// eight shift-and-xor steps.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

// Table-driven CRC-32 that starts from all ones and inverts the result, matching the checksum the
// file layout names.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) c = kCrcTable[(c ^ data[i]) & 0xFFu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t GetU32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

// Loops because write may take fewer bytes than asked for; a call interrupted by a signal is
// retried, and any other error returns false.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void RecordList::Init(std::int32_t maxCount, std::int32_t recordSize) {
  entries_.clear();
  // Negative bounds become 0.
  maxCount_ = static_cast<std::size_t>(std::max<std::int32_t>(maxCount, 0));
  recordSize_ = static_cast<std::size_t>(std::max<std::int32_t>(recordSize, 0));
}

bool RecordList::Exists(std::int32_t key) const {
  return std::any_of(entries_.begin(), entries_.end(), [key](const Entry& e) { return e.key == key; });
}

bool RecordList::Add(std::int32_t key, const void* record, std::int32_t size) {
  // The full check comes first, so a full list refuses even a new key; a key already present is
  // refused, not replaced.
  if (entries_.size() >= maxCount_ || Exists(key)) return false;
  Entry e;
  e.key = key;
  e.record.assign(recordSize_, 0);
  // Every record holds exactly recordSize_ bytes: with a record size of 8 and a size of 3, three
  // bytes are copied and five stay zero; with a size of 20, only eight are copied.
  const std::size_t n = std::min(recordSize_, static_cast<std::size_t>(std::max<std::int32_t>(size, 0)));
  if (n > 0 && record != nullptr) std::memcpy(e.record.data(), record, n);
  entries_.push_back(std::move(e));
  return true;
}

bool RecordList::Delete(std::int32_t key) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [key](const Entry& e) { return e.key == key; });
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

bool RecordList::GetByIndex(std::int32_t index, const std::uint8_t*& record) const {
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return false;
  record = entries_[static_cast<std::size_t>(index)].record.data();
  return true;
}

bool RecordList::GetKeyByIndex(std::int32_t index, std::int32_t& key) const {
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return false;
  key = entries_[static_cast<std::size_t>(index)].key;
  return true;
}

bool RecordList::LoadFromFile(const std::filesystem::path& path) {
  if (recordSize_ == 0) return false;
  std::error_code ec;
  const std::uintmax_t fileSize = std::filesystem::file_size(path, ec);
  // A file shorter than header plus trailer cannot hold even an empty list, and an oversized one
  // is refused before any buffer is allocated.
  if (ec || fileSize < kHeaderSize + kTrailerSize || fileSize > kMaxFileSize) return false;

  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<std::uint8_t> file(static_cast<std::size_t>(fileSize));
  if (!in.read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(file.size()))) return false;
  if (in.peek() != std::char_traits<char>::eof()) return false;  // grew while read

  const std::uint8_t* p = file.data();
  if (!std::equal(kMagic.begin(), kMagic.end(), p)) return false;
  const std::uint32_t version = std::uint32_t{p[4]} | (std::uint32_t{p[5]} << 8);
  if (version != kFormatVersion) return false;
  if (GetU32(p + 8) != recordSize_) return false;
  const std::uint64_t count = GetU32(p + 12);
  // The length must match exactly: with a record size of 8 and a count of 3, the file must be 16 +
  // 3 × 12 + 4 = 56 bytes. The count is held in 64 bits, so the product does not wrap.
  if (fileSize != kHeaderSize + count * (4 + recordSize_) + kTrailerSize) return false;
  const std::size_t body = file.size() - kTrailerSize;
  // The checksum covers the header as well as the records.
  if (GetU32(p + body) != Crc32(p, body)) return false;

  std::vector<Entry> loaded;
  std::unordered_set<std::int32_t> keys;
  const std::uint8_t* at = p + kHeaderSize;
  // Records are taken in file order until maxCount_ is reached, and the rest are ignored. When
  // several records share a key, only the first is kept.
  for (std::uint64_t i = 0; i < count && loaded.size() < maxCount_; ++i, at += 4 + recordSize_) {
    const auto key = static_cast<std::int32_t>(GetU32(at));
    if (!keys.insert(key).second) continue;
    loaded.push_back(Entry{key, std::vector<std::uint8_t>(at + 4, at + 4 + recordSize_)});
  }
  entries_ = std::move(loaded);
  return true;
}

bool RecordList::SaveToFile(const std::filesystem::path& path) const {
  if (recordSize_ == 0) return false;
  std::vector<std::uint8_t> file;
  file.reserve(kHeaderSize + entries_.size() * (4 + recordSize_) + kTrailerSize);
  file.insert(file.end(), kMagic.begin(), kMagic.end());
  file.push_back(static_cast<std::uint8_t>(kFormatVersion));
  file.push_back(static_cast<std::uint8_t>(kFormatVersion >> 8));
  file.push_back(0);
  file.push_back(0);
  PutU32(file, static_cast<std::uint32_t>(recordSize_));
  PutU32(file, static_cast<std::uint32_t>(entries_.size()));
  for (const Entry& e : entries_) {
    PutU32(file, static_cast<std::uint32_t>(e.key));
    file.insert(file.end(), e.record.begin(), e.record.end());
  }
  PutU32(file, Crc32(file.data(), file.size()));

  std::filesystem::path temp = path;
  temp += ".tmp";
  // O_TRUNC empties a temporary file that already exists at this path.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // fsync makes the data reach the disk before the new name can point at it. close still runs when
  // writing failed.
  const bool written = WriteAll(fd, file.data(), file.size()) && ::fsync(fd) == 0;
  if (::close(fd) != 0 || !written) {
    ::unlink(temp.c_str());
    return false;
  }
  // rename replaces the target in one step, so the path names either the old file or the complete
  // new one. On any failure the temporary file is removed and the old file stays.
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace orv::transport
