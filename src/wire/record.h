#pragma once
// Encoding and decoding of typed records.
//
// A record type T declares
//   static constexpr std::int32_t kCmd;      the command identifier at offset 0
//                                             (0 for embedded blocks without one)
//   static constexpr std::size_t kSize;      its exact length, or the minimal length
//                                             a decoder needs (see kLength)
//   static constexpr Length kLength;         Exact, AtLeast or Variable
// and its fields either through one member template used both ways
//   template <class IO> void io(IO& f) { f.i32(12, userId); f.shortText(16, 32, password); }
// or, where the layout depends on the data (counted texts, lists), through
//   void write(Writer&) const;  void read(Reader&);
// Variable records also give  std::size_t wireSize() const  (the length their
// fields call for) so that a decoder can tell an exact length from a longer one.
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "wire/bytes.h"

namespace orv::wire {

enum class Length {
  Exact,     // always kSize bytes
  AtLeast,   // from the server with no fixed length: kSize covers the fields read
  Variable,  // kSize is the length without its variable part; wireSize() gives the whole
};

// Writes the fields of an io() record through a Writer at a base offset.
class Encoder {
 public:
  Encoder(Writer& w, std::size_t base = 0) : w_(w), base_(base) {}
  Writer& writer() { return w_; }
  std::size_t base() const { return base_; }

  void u8(std::size_t o, const std::uint8_t& v) { w_.u8(base_ + o, v); }
  void i8(std::size_t o, const std::int8_t& v) { w_.i8(base_ + o, v); }
  void u16(std::size_t o, const std::uint16_t& v) { w_.u16(base_ + o, v); }
  void i16(std::size_t o, const std::int16_t& v) { w_.i16(base_ + o, v); }
  void u32(std::size_t o, const std::uint32_t& v) { w_.u32(base_ + o, v); }
  void i32(std::size_t o, const std::int32_t& v) { w_.i32(base_ + o, v); }
  void i64(std::size_t o, const std::int64_t& v) { w_.i64(base_ + o, v); }
  void f64(std::size_t o, const double& v) { w_.f64(base_ + o, v); }
  // A one-byte enumeration; values the enumeration does not name are kept as received.
  template <class E>
  requires(std::is_enum_v<E> && sizeof(E) == 1) void enumU8(std::size_t o, const E& v) {
    w_.u8(base_ + o, static_cast<std::uint8_t>(v));
  }
  void shortText(std::size_t o, std::size_t maxBytes, const std::string& v) { w_.shortText(base_ + o, maxBytes, v); }
  void zText(std::size_t o, std::size_t size, const std::string& v) { w_.zText(base_ + o, size, v); }
  template <std::size_t N>
  void bytes(std::size_t o, const std::array<std::uint8_t, N>& v) {
    w_.raw(base_ + o, ByteView(v.data(), N));
  }
  // An embedded record (one with io()) at offset o.
  template <class B>
  void block(std::size_t o, const B& b) {
    Encoder sub(w_, base_ + o);
    const_cast<B&>(b).io(sub);  // the encoder only reads the fields
  }
  // A fixed number of embedded records, `stride` bytes apart.
  template <class B, std::size_t N>
  void blocks(std::size_t o, std::size_t stride, const std::array<B, N>& a) {
    for (std::size_t i = 0; i < N; ++i) block(o + i * stride, a[i]);
  }
  template <class T, std::size_t N>
  void i32s(std::size_t o, const std::array<T, N>& a) {
    for (std::size_t i = 0; i < N; ++i) i32(o + 4 * i, a[i]);
  }

 private:
  Writer& w_;
  std::size_t base_;
};

// Reads the fields of an io() record through a Reader at a base offset.
class Decoder {
 public:
  Decoder(Reader& r, std::size_t base = 0) : r_(r), base_(base) {}
  Reader& reader() { return r_; }
  std::size_t base() const { return base_; }

  void u8(std::size_t o, std::uint8_t& v) { v = r_.u8(base_ + o); }
  void i8(std::size_t o, std::int8_t& v) { v = r_.i8(base_ + o); }
  void u16(std::size_t o, std::uint16_t& v) { v = r_.u16(base_ + o); }
  void i16(std::size_t o, std::int16_t& v) { v = r_.i16(base_ + o); }
  void u32(std::size_t o, std::uint32_t& v) { v = r_.u32(base_ + o); }
  void i32(std::size_t o, std::int32_t& v) { v = r_.i32(base_ + o); }
  void i64(std::size_t o, std::int64_t& v) { v = r_.i64(base_ + o); }
  void f64(std::size_t o, double& v) { v = r_.f64(base_ + o); }
  template <class E>
  requires(std::is_enum_v<E> && sizeof(E) == 1) void enumU8(std::size_t o, E& v) {
    v = static_cast<E>(r_.u8(base_ + o));
  }
  void shortText(std::size_t o, std::size_t maxBytes, std::string& v) { v = r_.shortText(base_ + o, maxBytes); }
  void zText(std::size_t o, std::size_t size, std::string& v) { v = r_.zText(base_ + o, size); }
  template <std::size_t N>
  void bytes(std::size_t o, std::array<std::uint8_t, N>& v) {
    ByteView b = r_.raw(base_ + o, N);
    v.fill(0);
    for (std::size_t i = 0; i < b.size(); ++i) v[i] = b[i];
  }
  template <class B>
  void block(std::size_t o, B& b) {
    Decoder sub(r_, base_ + o);
    b.io(sub);
  }
  template <class B, std::size_t N>
  void blocks(std::size_t o, std::size_t stride, std::array<B, N>& a) {
    for (std::size_t i = 0; i < N; ++i) block(o + i * stride, a[i]);
  }
  template <class T, std::size_t N>
  void i32s(std::size_t o, std::array<T, N>& a) {
    for (std::size_t i = 0; i < N; ++i) i32(o + 4 * i, a[i]);
  }

 private:
  Reader& r_;
  std::size_t base_;
};

template <class T>
concept IoRecord = requires(T t, Encoder& e, Decoder& d) {
  t.io(e);
  t.io(d);
};

template <class T>
concept RwRecord = requires(const T ct, T t, Writer& w, Reader& r) {
  ct.write(w);
  t.read(r);
};

template <class T>
concept Record = (IoRecord<T> || RwRecord<T>)&&requires {
  { T::kCmd } -> std::convertible_to<std::int32_t>;
  { T::kSize } -> std::convertible_to<std::size_t>;
  { T::kLength } -> std::convertible_to<Length>;
};

// The length the record's fields call for when encoded.
template <Record T>
std::size_t wireSize(const T& rec) {
  if constexpr (T::kLength == Length::Variable) {
    return rec.wireSize();
  } else {
    (void)rec;
    return T::kSize;
  }
}

// Writes the record's fields into `w` (the command identifier included).
template <Record T>
void encodeInto(const T& rec, Writer& w) {
  if constexpr (T::kCmd != 0) w.i32(0, T::kCmd);
  if constexpr (IoRecord<T>) {
    Encoder e(w);
    const_cast<T&>(rec).io(e);  // the encoder only reads the fields
  } else {
    rec.write(w);
  }
}

template <Record T>
Bytes encode(const T& rec) {
  Writer w(wireSize(rec));
  encodeInto(rec, w);
  return w.take();
}

template <class T>
struct Decoded {
  T rec;
  bool exact = false;  // the datagram had exactly the length the record calls for
};

// Decodes a datagram. nullopt when it is shorter than the record needs or a
// field would lie past its end; otherwise the record and whether the length
// was the exact one, so that each handler can apply its own length rule.
template <Record T>
std::optional<Decoded<T>> decode(ByteView data) {
  if (data.size() < T::kSize) return std::nullopt;
  Reader r(data);
  Decoded<T> out;
  if constexpr (IoRecord<T>) {
    Decoder d(r);
    out.rec.io(d);
  } else {
    out.rec.read(r);
  }
  if (!r.ok()) return std::nullopt;
  out.exact = data.size() == wireSize(out.rec);
  return out;
}

// decode() that also asks for the exact length.
template <Record T>
std::optional<T> decodeExact(ByteView data) {
  auto d = decode<T>(data);
  if (!d || !d->exact) return std::nullopt;
  return std::move(d->rec);
}

}  // namespace orv::wire
