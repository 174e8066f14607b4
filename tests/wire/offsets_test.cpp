// Every record encodes to its catalogue length with its fields at the offsets
// the protocol documents give.
#include <gtest/gtest.h>

#include "offset_cases.h"

namespace orv::wire::testing {
namespace {

// Each case must encode to exactly its catalogue length, and each listed field's expected bytes
// must appear at its offset. An area whose case list is empty fails here rather than passing with
// nothing checked.
void checkAll(const std::vector<OffsetCase>& cases) {
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(c.encoded.size(), c.length);
    for (const auto& f : c.fields) {
      SCOPED_TRACE(f.what);
      // This keeps the slice below inside the encoding; as an ASSERT it returns from checkAll, so
      // the cases after it go unchecked.
      ASSERT_LE(f.offset + f.expected.size(), c.encoded.size());
      const Bytes actual(c.encoded.begin() + long(f.offset), c.encoded.begin() + long(f.offset + f.expected.size()));
      EXPECT_EQ(actual, f.expected) << "at offset " << f.offset;
    }
  }
}

TEST(Offsets, CommonBlocks) { checkAll(commonOffsetCases()); }
TEST(Offsets, HallRecords) { checkAll(hallOffsetCases()); }
TEST(Offsets, RoomRecords) { checkAll(roomOffsetCases()); }
TEST(Offsets, RoomEconomyRecords) { checkAll(roomEconomyOffsetCases()); }
TEST(Offsets, ImRecords) { checkAll(imOffsetCases()); }
TEST(Offsets, GameRecords) { checkAll(gameOffsetCases()); }

}  // namespace
}  // namespace orv::wire::testing
