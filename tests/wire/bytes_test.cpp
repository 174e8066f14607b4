/*
 * Tests for the little-endian byte writer and reader, the record template that maps one io method
 * onto both encoding and decoding, and the conversion between civil times and fractional day
 * counts. The writer and reader check every field against the buffer size and mark overflow or a
 * failed read, not crashing.
 */
#include "wire/bytes.h"
#include "wire/datetime.h"
#include "wire/record.h"

#include <gtest/gtest.h>

namespace orv::wire {
namespace {

// Least significant byte comes first: 0x01020304 becomes 4,3,2,1; bytes never written stay 0.
TEST(Bytes, WriterIsLittleEndianAndZeroFilled) {
  Writer w(12);
  w.i32(0, 0x01020304);
  w.u16(4, 0xA0B0);
  const Bytes b = w.take();
  EXPECT_EQ(b, (Bytes{4, 3, 2, 1, 0xB0, 0xA0, 0, 0, 0, 0, 0, 0}));
}

// A 4-byte value at offset 2 would need bytes 2..5 of a 4-byte buffer, so nothing is written.
TEST(Bytes, WriterRefusesWritesPastTheEnd) {
  Writer w(4);
  w.i32(2, 7);
  EXPECT_TRUE(w.overflowed());
  EXPECT_EQ(w.take(), Bytes(4, 0));
}

// Six UTF-8 bytes become six GBK bytes, cut to 4 (ab plus one character); b[0] holds 4 and the
// unused b[5] stays 0.
TEST(Bytes, ShortTextOccupiesItsWholeFieldAndCutsAtGbkBytes) {
  Writer w(6);
  w.shortText(0, 4, "ab\xe5\xa4\xa7\xe5\xae\xb6");  // ab大家: 6 GBK bytes, cut to 4
  const Bytes b = w.take();
  EXPECT_EQ(b[0], 4);
  EXPECT_EQ(b[5], 0);
  Reader r(view(b));
  EXPECT_EQ(r.shortText(0, 4), "ab\xe5\xa4\xa7");
  EXPECT_TRUE(r.ok());
}

// A length byte of 200 is clamped to the field's 3; a field of 4 needs 5 bytes in total.
TEST(Bytes, ReaderClampsLengthByteAndRefusesTruncatedFields) {
  const Bytes b{200, 'x', 'y', 'z'};
  Reader r(view(b));
  EXPECT_EQ(r.shortText(0, 3), "xyz");
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.shortText(0, 4), "");  // field of 5 bytes in a 4-byte datagram
  EXPECT_FALSE(r.ok());
  Reader r2(view(b));
  EXPECT_EQ(r2.i32(1), 0);
  EXPECT_FALSE(r2.ok());
  Reader r3(view(b));
  EXPECT_EQ(r3.i32(size_t(-2)), 0);  // offset arithmetic must not wrap
  EXPECT_FALSE(r3.ok());
}

// Five bytes keep four characters and the zero; an unterminated array is read to its end.
TEST(Bytes, ZeroTerminatedArrays) {
  Writer w(5);
  w.zText(0, 5, "abcdefg");
  const Bytes b = w.take();
  EXPECT_EQ(b, (Bytes{'a', 'b', 'c', 'd', 0}));
  const Bytes noTerminator{'a', 'b', 'c'};
  Reader r(view(noTerminator));
  EXPECT_EQ(r.zText(0, 3), "abc");
}

// The io template names each field's offset once, so encode and decode read it alike; encode
// writes kCmd at offset 0.
struct Sample {
  static constexpr std::int32_t kCmd = 42;
  static constexpr std::size_t kSize = 10;
  static constexpr Length kLength = Length::Exact;
  std::int32_t a = 0;
  std::uint16_t b = 0;
  template <class IO>
  void io(IO& f) {
    f.i32(4, a);
    f.u16(8, b);
  }
};

TEST(Record, EncodesDecodesAndTellsExactLength) {
  const Bytes b = encode(Sample{7, 9});
  ASSERT_EQ(b.size(), 10u);
  EXPECT_EQ(peekCmd(view(b)), 42);
  auto d = decode<Sample>(view(b));
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->exact);
  EXPECT_EQ(d->rec.a, 7);
  EXPECT_EQ(d->rec.b, 9);

  // One extra byte still decodes, with exact false; 9 bytes, below kSize, are refused.
  Bytes longer = b;
  longer.push_back(0);
  auto l = decode<Sample>(view(longer));
  ASSERT_TRUE(l);
  EXPECT_FALSE(l->exact);
  EXPECT_FALSE(decodeExact<Sample>(view(longer)));

  EXPECT_FALSE(decode<Sample>(ByteView(b.data(), 9)));
}

// Day 0 is 1899-12-30; noon adds 0.5, and a count out of range gives year 1899.
TEST(DateTime, DayCountsSince1899) {
  EXPECT_DOUBLE_EQ(dayCountFromCivil({1899, 12, 30, 0, 0, 0}), 0.0);
  EXPECT_DOUBLE_EQ(dayCountFromCivil({1970, 1, 1, 0, 0, 0}), 25569.0);
  EXPECT_DOUBLE_EQ(dayCountFromCivil({2000, 1, 1, 12, 0, 0}), 36526.5);
  const CivilTime t = civilFromDayCount(36526.5);
  EXPECT_EQ(t.year, 2000);
  EXPECT_EQ(t.hour, 12);
  const CivilTime bad = civilFromDayCount(1e300);
  EXPECT_EQ(bad.year, 1899);
}

}  // namespace
}  // namespace orv::wire
