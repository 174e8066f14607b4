#pragma once
// Reading and writing a 4-byte field of a fuzzed record that may be too short
// for it: a field past the end reads as 0 and is not written.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "wire/bytes.h"

namespace orv::fuzzing {

inline void Put(wire::Bytes& b, std::size_t at, std::int32_t v) {
  if (at + 4 <= b.size()) std::memcpy(b.data() + at, &v, 4);
}

inline std::int32_t Get(const wire::Bytes& b, std::size_t at) {
  std::int32_t v = 0;
  if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
  return v;
}

}  // namespace orv::fuzzing
