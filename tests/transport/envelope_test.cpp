/*
 * Checks the 12-byte head of a datagram: the byte layout WriteEnvelope produces, ReadEnvelope's
 * round trip, and which datagrams ReadEnvelope refuses. Datagram builds a test datagram from head
 * bytes followed by a given number of filler record bytes.
 */
#include "transport/envelope.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace orv::transport {
namespace {

std::vector<std::uint8_t> Datagram(std::initializer_list<std::uint8_t> head, std::size_t recordBytes) {
  std::vector<std::uint8_t> d(head);
  d.resize(d.size() + recordBytes, 0xAB);
  return d;
}

TEST(Envelope, WritesTheTwelveByteHeadLittleEndian) {
  std::uint8_t out[kEnvelopeSize] = {};
  WriteEnvelope(out, Envelope{DatagramKind::Reliable, 0x11223344u, 0x01020304u});
  // The layout is two magic bytes, the kind (2 for Reliable), version 0, then the nonce and the
  // sequence, each least significant byte first. For example, 0x11223344 is written as 44 33 22
  // 11.
  const std::uint8_t expected[kEnvelopeSize] = {0x4F, 0x56, 2, 0, 0x44, 0x33, 0x22, 0x11, 0x04, 0x03, 0x02, 0x01};
  EXPECT_EQ(0, std::memcmp(out, expected, kEnvelopeSize));

  const auto back = ReadEnvelope(
      Datagram({out[0], out[1], out[2], out[3], out[4], out[5], out[6], out[7], out[8], out[9], out[10], out[11]}, 5));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->kind, DatagramKind::Reliable);
  EXPECT_EQ(back->nonce, 0x11223344u);
  EXPECT_EQ(back->sequence, 0x01020304u);
}

struct DropCase {
  std::string name;
  std::vector<std::uint8_t> datagram;
};

TEST(Envelope, DropsWhatIsNotAWellFormedDatagram) {
  // Only kinds 1 to 3 at version 0 pass. A zero nonce, a record or reliable kind with no record
  // bytes, an acknowledgement with bytes after its head, and a record longer than kMaxRecordSize
  // are all dropped.
  const std::vector<DropCase> cases = {
      {"empty", {}},
      {"shorter than the head", {0x4F, 0x56, 1, 0, 1, 0, 0, 0, 0, 0, 0}},
      {"other magic", Datagram({0x4F, 0x57, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0}, 4)},
      {"version 1", Datagram({0x4F, 0x56, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, 4)},
      {"kind 0", Datagram({0x4F, 0x56, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, 4)},
      {"kind 4", Datagram({0x4F, 0x56, 4, 0, 1, 0, 0, 0, 0, 0, 0, 0}, 4)},
      {"zero nonce", Datagram({0x4F, 0x56, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0}, 4)},
      {"record kind without record", Datagram({0x4F, 0x56, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0}, 0)},
      {"reliable kind without record", Datagram({0x4F, 0x56, 2, 0, 1, 0, 0, 0, 1, 0, 0, 0}, 0)},
      {"acknowledgement with trailing bytes", Datagram({0x4F, 0x56, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0}, 1)},
      {"longer than any UDP payload", Datagram({0x4F, 0x56, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0}, kMaxRecordSize + 1)},
  };
  for (const auto& c : cases) EXPECT_FALSE(ReadEnvelope(c.datagram)) << c.name;

  // The limits are exact: an acknowledgement with nothing after its head passes, and so does a
  // record of exactly kMaxRecordSize bytes.
  EXPECT_TRUE(ReadEnvelope(Datagram({0x4F, 0x56, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0}, 0)));
  EXPECT_TRUE(ReadEnvelope(Datagram({0x4F, 0x56, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0}, kMaxRecordSize)));
}

}  // namespace
}  // namespace orv::transport
