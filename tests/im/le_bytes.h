#pragma once
// Expected datagrams written out field by field, little-endian, so that the
// tests state each layout on their own instead of reusing the encoder.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace orv::testing {

class LeBytes {
 public:
  LeBytes& u8(std::uint8_t v) { return put(&v, 1); }
  LeBytes& u16(std::uint16_t v) { return put(&v, 2); }
  LeBytes& i32(std::int32_t v) { return put(&v, 4); }
  LeBytes& f64(double v) { return put(&v, 8); }
  LeBytes& zeros(std::size_t n) {
    bytes_.insert(bytes_.end(), n, 0);
    return *this;
  }
  LeBytes& raw(const std::string& b) { return put(b.data(), b.size()); }
  // A short text field: length byte, the (GBK) bytes, zeros up to `maxBytes`.
  LeBytes& shortText(std::size_t maxBytes, const std::string& gbk) {
    u8(static_cast<std::uint8_t>(gbk.size()));
    raw(gbk);
    return zeros(maxBytes - gbk.size());
  }
  std::vector<std::uint8_t> take() const { return bytes_; }
  operator std::vector<std::uint8_t>() const { return bytes_; }

 private:
  LeBytes& put(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
    return *this;
  }
  std::vector<std::uint8_t> bytes_;
};

}  // namespace orv::testing
