/*
 * Tests TPrivateReqMng, a waiting list of private requests keyed by the requester id at offset 12
 * of a 28-byte record. A repeat request keeps its first place and contents. TakeNext hands out the
 * oldest and sets CurrentRequester, which is 0 once the list is empty. Wire input is taken only at
 * exactly the record size. The list stops at kMaxWaiting, refusing newcomers.
 */
#include "protocol/private_req_mng.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace orv::protocol {
namespace {

// A 2133 record from `requester`, with `tag` in its last field so that copies can be told apart.
TPrivateReqMng::Record Request(std::int32_t requester, std::int32_t tag = 0) {
  // Zero-filled: command 2133 at 0, requester at 12 and tag at 24, so copies from one requester
  // differ only in the tag.
  TPrivateReqMng::Record r{};
  const std::int32_t cmd = 2133;
  std::memcpy(r.data(), &cmd, 4);
  std::memcpy(r.data() + 12, &requester, 4);
  std::memcpy(r.data() + 24, &tag, 4);
  return r;
}

std::vector<std::int32_t> TakeAll(TPrivateReqMng& q) {
  std::vector<std::int32_t> out;
  TPrivateReqMng::Record r;
  // Each taken record must become the current request, with CurrentRequester equal to the
  // requester read from that record.
  while (q.TakeNext(r)) {
    EXPECT_EQ(q.CurrentRequester(), TPrivateReqMng::RequesterOf(r));
    out.push_back(q.CurrentRequester());
  }
  return out;
}

TEST(PrivateReqMng, ARepeatedRequestKeepsTheFirstPlaceAndContents) {
  TPrivateReqMng q;
  q.Add(Request(5, 1));
  q.Add(Request(7, 2));
  q.Add(Request(5, 3));
  EXPECT_EQ(q.Count(), 2u);
  EXPECT_EQ(q.IndexOf(5), 0);
  EXPECT_EQ(q.IndexOf(7), 1);
  EXPECT_EQ(q.IndexOf(9), -1);

  TPrivateReqMng::Record r;
  ASSERT_TRUE(q.TakeNext(r));
  EXPECT_EQ(r, Request(5, 1));  // the whole first record, not the later one
  EXPECT_EQ(q.CurrentRequester(), 5);
  ASSERT_TRUE(q.TakeNext(r));
  EXPECT_EQ(r, Request(7, 2));
  EXPECT_EQ(q.CurrentRequester(), 7);
  EXPECT_FALSE(q.TakeNext(r));
  EXPECT_EQ(q.CurrentRequester(), 0);
}

TEST(PrivateReqMng, AUserTakenOutMayAskAgainAndQueuesLast) {
  TPrivateReqMng q;
  q.Add(Request(5));
  q.Add(Request(7));
  TPrivateReqMng::Record r;
  ASSERT_TRUE(q.TakeNext(r));
  // Once taken out, requester 5 is no longer a duplicate, so the new request goes behind 7.
  q.Add(Request(5));
  EXPECT_EQ(TakeAll(q), (std::vector<std::int32_t>{7, 5}));
}

TEST(PrivateReqMng, OnlyWholeRecordsAreTakenFromTheWire) {
  TPrivateReqMng q;
  const auto r = Request(5);
  // 27 and 29 bytes are refused as the wrong size, and null data is refused even at the right
  // size.
  q.Add(r.data(), 27);
  q.Add(r.data(), 29);
  q.Add(nullptr, 28);
  EXPECT_EQ(q.Count(), 0u);
  q.Add(r.data(), 28);
  EXPECT_EQ(q.IndexOf(5), 0);
}

TEST(PrivateReqMng, AFloodOfRequestersIsBounded) {
  TPrivateReqMng q;
  // kMaxWaiting + 50 distinct requesters, so the last 50 arrive at a full list.
  for (std::int32_t id = 1; id <= static_cast<std::int32_t>(TPrivateReqMng::kMaxWaiting) + 50; ++id) q.Add(Request(id));
  EXPECT_EQ(q.Count(), TPrivateReqMng::kMaxWaiting);
  const auto order = TakeAll(q);
  ASSERT_EQ(order.size(), TPrivateReqMng::kMaxWaiting);
  EXPECT_EQ(order.front(), 1);  // the oldest stay, the newest were refused
  EXPECT_EQ(order.back(), static_cast<std::int32_t>(TPrivateReqMng::kMaxWaiting));
}

}  // namespace
}  // namespace orv::protocol
