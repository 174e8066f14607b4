#pragma once
// Offset-addressed little-endian access to fixed-layout records.
//
// Every record layout is written down as the offsets its fields occupy, so a
// record is encoded with a Writer over a zero-filled buffer and decoded with
// a Reader that refuses any read past the end of the datagram.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "wire/gbk.h"

namespace orv::wire {

static_assert(std::endian::native == std::endian::little,
              "records are copied as little-endian; add byte swapping for big-endian hosts");

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline ByteView view(const Bytes& b) { return ByteView(b.data(), b.size()); }
inline ByteView view(const void* data, std::size_t size) {
  return ByteView(static_cast<const std::uint8_t*>(data), size);
}

// Builds a record in a zero-filled buffer of a fixed size (unset bytes go out
// as zero). A write that does not fit is a programming error: it is ignored
// and remembered so that tests can catch it.
class Writer {
 public:
  explicit Writer(std::size_t size) : buf_(size, 0) {}

  std::size_t size() const { return buf_.size(); }
  bool overflowed() const { return overflowed_; }
  Bytes take() { return std::move(buf_); }
  const Bytes& bytes() const { return buf_; }

  void u8(std::size_t off, std::uint8_t v) { put(off, &v, 1); }
  void i8(std::size_t off, std::int8_t v) { put(off, &v, 1); }
  void u16(std::size_t off, std::uint16_t v) { put(off, &v, 2); }
  void i16(std::size_t off, std::int16_t v) { put(off, &v, 2); }
  void u32(std::size_t off, std::uint32_t v) { put(off, &v, 4); }
  void i32(std::size_t off, std::int32_t v) { put(off, &v, 4); }
  void i64(std::size_t off, std::int64_t v) { put(off, &v, 8); }
  void f64(std::size_t off, double v) { put(off, &v, 8); }
  void raw(std::size_t off, ByteView b) { put(off, b.data(), b.size()); }

  // Short text: a length byte, then at most `maxBytes` GBK bytes; the field
  // occupies maxBytes + 1 bytes whatever the text's length.
  void shortText(std::size_t off, std::size_t maxBytes, std::string_view utf8) {
    shortTextGbk(off, maxBytes, utf8ToGbkCut(utf8, maxBytes));
  }
  void shortTextGbk(std::size_t off, std::size_t maxBytes, std::string_view gbk) {
    const std::size_t n = gbkCutLength(gbk, maxBytes < 255 ? maxBytes : 255);
    u8(off, static_cast<std::uint8_t>(n));
    put(off + 1, gbk.data(), n);
    if (off + 1 + maxBytes > buf_.size()) overflowed_ = true;
  }

  // Zero-terminated character array of `size` bytes: at most size - 1 text bytes.
  void zText(std::size_t off, std::size_t size, std::string_view utf8) {
    zTextGbk(off, size, utf8ToGbkCut(utf8, size ? size - 1 : 0));
  }
  void zTextGbk(std::size_t off, std::size_t size, std::string_view gbk) {
    if (size == 0) return;
    const std::size_t n = gbkCutLength(gbk, size - 1);
    put(off, gbk.data(), n);
    u8(off + n, 0);
    if (off + size > buf_.size()) overflowed_ = true;
  }

 private:
  void put(std::size_t off, const void* p, std::size_t n) {
    if (off > buf_.size() || n > buf_.size() - off) {
      overflowed_ = true;
      return;
    }
    if (n) std::memcpy(buf_.data() + off, p, n);
  }

  Bytes buf_;
  bool overflowed_ = false;
};

// Reads fields of a received datagram. A read past the end yields zero or an
// empty text and clears ok(); decoders refuse the datagram then.
class Reader {
 public:
  explicit Reader(ByteView data) : data_(data) {}

  std::size_t size() const { return data_.size(); }
  bool ok() const { return ok_; }
  ByteView data() const { return data_; }
  // Refuses the datagram: for values its layout forbids (a declared length
  // above the field's maximum, a negative count).
  void refuse() { ok_ = false; }

  std::uint8_t u8(std::size_t off) { return get<std::uint8_t>(off); }
  std::int8_t i8(std::size_t off) { return get<std::int8_t>(off); }
  std::uint16_t u16(std::size_t off) { return get<std::uint16_t>(off); }
  std::int16_t i16(std::size_t off) { return get<std::int16_t>(off); }
  std::uint32_t u32(std::size_t off) { return get<std::uint32_t>(off); }
  std::int32_t i32(std::size_t off) { return get<std::int32_t>(off); }
  std::int64_t i64(std::size_t off) { return get<std::int64_t>(off); }
  double f64(std::size_t off) { return get<double>(off); }

  // `n` bytes at `off`; empty (and !ok) when they do not fit.
  ByteView raw(std::size_t off, std::size_t n) {
    if (!fits(off, n)) return {};
    return data_.subspan(off, n);
  }
  Bytes rawCopy(std::size_t off, std::size_t n) {
    ByteView v = raw(off, n);
    return Bytes(v.begin(), v.end());
  }

  // Short text of `maxBytes`: a length byte above the maximum is clamped to it.
  std::string shortText(std::size_t off, std::size_t maxBytes) { return gbkToUtf8(shortTextGbk(off, maxBytes)); }
  std::string shortTextGbk(std::size_t off, std::size_t maxBytes) {
    if (!fits(off, 1)) return {};
    std::size_t n = data_[off];
    if (n > maxBytes) n = maxBytes;
    // The declared field must be there; the characters past the length are
    // not read, but a datagram that ends inside the field is still refused.
    if (!fits(off + 1, maxBytes)) return {};
    return std::string(reinterpret_cast<const char*>(data_.data() + off + 1), n);
  }

  // Zero-terminated array of `size` bytes (no terminator: the whole array).
  std::string zText(std::size_t off, std::size_t size) { return gbkToUtf8(zTextGbk(off, size)); }
  std::string zTextGbk(std::size_t off, std::size_t size) {
    if (!fits(off, size)) return {};
    const char* p = reinterpret_cast<const char*>(data_.data() + off);
    std::size_t n = 0;
    while (n < size && p[n] != '\0') ++n;
    return std::string(p, n);
  }

  // Text of a length given elsewhere in the record, at `off`.
  std::string countedText(std::size_t off, std::size_t n) { return gbkToUtf8(countedTextGbk(off, n)); }
  std::string countedTextGbk(std::size_t off, std::size_t n) {
    if (!fits(off, n)) return {};
    return std::string(reinterpret_cast<const char*>(data_.data() + off), n);
  }

 private:
  bool fits(std::size_t off, std::size_t n) {
    if (off > data_.size() || n > data_.size() - off) {
      ok_ = false;
      return false;
    }
    return true;
  }
  template <class T>
  T get(std::size_t off) {
    T v{};
    if (fits(off, sizeof v)) std::memcpy(&v, data_.data() + off, sizeof v);
    return v;
  }

  ByteView data_;
  bool ok_ = true;
};

// The command identifier at offset 0 of every hall, room, IM and game record;
// nullopt-like 0 when the datagram is shorter than 4 bytes.
inline std::int32_t peekCmd(ByteView data) {
  Reader r(data);
  return r.size() >= 4 ? r.i32(0) : 0;
}

}  // namespace orv::wire
