#pragma once
// Field offsets of encoded records, as the protocol documents give them.
// Each area lists its cases in its own file; offsets_test.cpp runs them all.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "wire/bytes.h"

namespace orv::wire::testing {

struct FieldAt {
  const char* what;
  std::size_t offset;
  Bytes expected;  // the bytes that must stand at offset
};

struct OffsetCase {
  const char* record;
  Bytes encoded;
  std::size_t length;  // the length the record must encode to
  std::vector<FieldAt> fields;
};

inline Bytes le(std::int64_t v, std::size_t width) {
  Bytes b(width);
  for (std::size_t i = 0; i < width; ++i) b[i] = static_cast<std::uint8_t>(std::uint64_t(v) >> (8 * i));
  return b;
}
inline Bytes le8(std::int64_t v) { return le(v, 1); }
inline Bytes le16(std::int64_t v) { return le(v, 2); }
inline Bytes le32(std::int64_t v) { return le(v, 4); }
inline Bytes f64(double d) {
  Bytes b(8);
  std::memcpy(b.data(), &d, 8);
  return b;
}
// A short text field's length byte followed by its GBK characters.
inline Bytes shortText(const std::string& gbk) {
  Bytes b(gbk.size() + 1);
  b[0] = static_cast<std::uint8_t>(gbk.size());
  for (std::size_t i = 0; i < gbk.size(); ++i) b[i + 1] = static_cast<std::uint8_t>(gbk[i]);
  return b;
}
// Raw GBK bytes (no length byte).
inline Bytes chars(const std::string& gbk) { return Bytes(gbk.begin(), gbk.end()); }

// The cases of each area (one function per file).
std::vector<OffsetCase> commonOffsetCases();
std::vector<OffsetCase> hallOffsetCases();
std::vector<OffsetCase> roomOffsetCases();
std::vector<OffsetCase> roomEconomyOffsetCases();
std::vector<OffsetCase> imOffsetCases();
std::vector<OffsetCase> gameOffsetCases();

}  // namespace orv::wire::testing
