// Delivery through a relay on 127.0.0.1 that loses 30 % of the datagrams in
// each direction (seeded, so a failure can be replayed).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "loopback_helpers.h"
#include "transport/pack_udp_client.h"

namespace orv::transport {
namespace {

using namespace testing;

constexpr int kRecords = 1000;
constexpr double kLoss = 0.3;

class Lossy : public ::testing::Test {
 protected:
  void SetUp() override {
    receiver.SetReceiveHandler(inbox.Handler());
    receiver.SetActive(1);
    sender.SetActive(1);
    ASSERT_TRUE(receiver.IsActive() && sender.IsActive());
    relay = std::make_unique<LossyRelay>(receiver.LocalPort(), kLoss, 20240601);
  }
  void SendAll(std::int32_t resendCount) {
    for (int i = 0; i < kRecords; ++i) {
      const std::string text = std::to_string(i);
      ASSERT_GT(
          sender.Send(Loopback(), relay->FrontPort(), resendCount, text.data(), static_cast<std::int32_t>(text.size())),
          0);
    }
  }

  Inbox inbox;
  PackUdpClient sender{FastOptions()}, receiver{FastOptions()};
  std::unique_ptr<LossyRelay> relay;
};

TEST_F(Lossy, AcknowledgedRecordsAllArriveExactlyOnceInOrder) {
  SendAll(60);
  ASSERT_TRUE(inbox.WaitForCount(kRecords)) << inbox.Items().size() << " arrived";
  EXPECT_TRUE(WaitUntil([&] { return sender.Counters().channel.pending == 0; }));

  const std::vector<Received> items = inbox.Items();
  ASSERT_EQ(items.size(), static_cast<std::size_t>(kRecords));
  for (int i = 0; i < kRecords; ++i) ASSERT_EQ(items[static_cast<std::size_t>(i)].record, std::to_string(i)) << i;

  const PacketClientCounters r = receiver.Counters();
  EXPECT_GT(relay->Dropped(), 0u);
  EXPECT_GT(r.channel.incoming.duplicates, 0u);  // lost acknowledgements were made good
  EXPECT_EQ(r.channel.incoming.gapsSkipped, 0u);
  const PacketClientCounters s = sender.Counters();
  RecordProperty("transmissions", std::to_string(s.channel.outgoing.transmissions));
  RecordProperty("relayDropped", std::to_string(relay->Dropped()));
  RecordProperty("duplicates", std::to_string(r.channel.incoming.duplicates));
}

TEST_F(Lossy, UnacknowledgedRecordsArriveAtMostOnce) {
  SendAll(1);
  // A record that must arrive, sent after the others: once it is there, every
  // earlier one that survived the relay is there too (one path, in order).
  const std::string marker = "end";
  ASSERT_GT(sender.Send(Loopback(), relay->FrontPort(), 60, marker.data(), 3), 0);
  ASSERT_TRUE(inbox.WaitFor(
      [&](const std::vector<Received>& items) { return !items.empty() && items.back().record == marker; }));

  std::set<std::string> seen;
  for (const Received& r : inbox.Items()) {
    if (r.record == marker) continue;
    EXPECT_TRUE(seen.insert(r.record).second) << r.record << " arrived twice";
  }
  EXPECT_LT(seen.size(), static_cast<std::size_t>(kRecords));
  EXPECT_GT(seen.size(), 0u);
}

}  // namespace
}  // namespace orv::transport
