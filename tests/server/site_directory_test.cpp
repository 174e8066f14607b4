// What the processes of a site tell each other: messages that refuse a wrong
// length, and the directory of room processes with its liveness time.
#include <gtest/gtest.h>

#include "server/site/room_directory.h"
#include "server/site/site_messages.h"

namespace orv::server::site {
namespace {

using namespace std::chrono_literals;

TEST(SiteMessagesTest, EachMessageComesBackAsSentAndACutOrLongerOneIsRefused) {
  Session s;
  s.userId = 10001;
  s.key = 77;
  s.address = 0x0100007F;
  s.guest = true;
  s.nick = "游客1";
  s.admittedRoom = 301;
  const wire::Bytes admission = EncodeAdmission(s);
  const auto back = DecodeAdmission(wire::view(admission));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->userId, 10001);
  EXPECT_EQ(back->key, 77);
  EXPECT_EQ(back->address, 0x0100007Fu);
  EXPECT_TRUE(back->guest);
  EXPECT_EQ(back->nick, "游客1");
  EXPECT_EQ(back->admittedRoom, 301);

  HallRecordMessage m{true, 0x0100007F, 4000, 0x1234, wire::Bytes(32, 7)};
  const wire::Bytes hall = EncodeHallRecord(m);
  const auto h = DecodeHallRecord(wire::view(hall));
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->aux);
  EXPECT_EQ(h->port, 4000);
  EXPECT_EQ(h->recordId, 0x1234u);
  EXPECT_EQ(h->record, m.record);

  Heartbeat beat{42, {{301, 1, 7001, 3}, {302, 1, 7002, 0}}};
  const wire::Bytes hb = EncodeHeartbeat(beat);
  const auto b = DecodeHeartbeat(wire::view(hb));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->instance, 42u);
  EXPECT_EQ(b->rooms, beat.rooms);

  // Every message cut by one byte, or with one more, is refused.
  const std::vector<std::pair<const char*, std::function<bool(const wire::Bytes&)>>> decoders = {
      {"admission", [](const wire::Bytes& x) { return DecodeAdmission(wire::view(x)).has_value(); }},
      {"hall record", [](const wire::Bytes& x) { return DecodeHallRecord(wire::view(x)).has_value(); }},
      {"heartbeat", [](const wire::Bytes& x) { return DecodeHeartbeat(wire::view(x)).has_value(); }},
      {"notice", [](const wire::Bytes& x) { return DecodeSiteNotice(wire::view(x)).has_value(); }},
      {"entered", [](const wire::Bytes& x) { return DecodeEntered(wire::view(x)).has_value(); }},
      {"ended", [](const wire::Bytes& x) { return DecodeSessionEnded(wire::view(x)).has_value(); }},
      {"answer", [](const wire::Bytes& x) { return DecodeAdmissionAnswer(wire::view(x)).has_value(); }},
      {"active", [](const wire::Bytes& x) { return DecodeActive(wire::view(x)).has_value(); }},
  };
  const std::vector<wire::Bytes> encoded = {admission,
                                            hall,
                                            hb,
                                            EncodeSiteNotice({true, wire::Bytes(20, 1)}),
                                            EncodeEntered({1, 2, 3}),
                                            EncodeSessionEnded({1, 2}),
                                            EncodeAdmissionAnswer({true, 1, 2}),
                                            EncodeActive({{10001, 5}, {10002, 6}})};
  for (std::size_t i = 0; i < decoders.size(); ++i) {
    const auto& [name, decode] = decoders[i];
    wire::Bytes whole = encoded[i];
    EXPECT_TRUE(decode(whole)) << name;
    wire::Bytes cut(whole.begin(), whole.end() - 1);
    EXPECT_FALSE(decode(cut)) << name;
    whole.push_back(0);
    EXPECT_FALSE(decode(whole)) << name;
  }
  EXPECT_EQ(*DecodeActive(wire::view(encoded.back())),
            (std::vector<std::pair<std::int32_t, std::int32_t>>{{10001, 5}, {10002, 6}}));
  // A heartbeat that claims more rooms than a process may serve is refused unread.
  wire::Bytes huge(12, 0xFF);
  EXPECT_FALSE(DecodeHeartbeat(wire::view(huge)));
}

TEST(RoomDirectoryTest, ASilentProcessIsGivenUpAfterTheLivenessTimeAndAStoppingOneAtOnce) {
  auto now = std::chrono::steady_clock::time_point{} + 1h;
  RoomDirectory d(3s, [&now] { return now; });
  d.Heard({1, {{301, 10, 7001, 4}, {302, 10, 7002, 1}}});
  d.Heard({2, {{305, 20, 7005, 2}}});
  EXPECT_EQ(d.Online(), (std::map<std::int32_t, std::int32_t>{{301, 4}, {302, 1}, {305, 2}}));
  EXPECT_EQ(d.Find(305)->address, 20u);

  now += 2s;
  d.Heard({1, {{301, 10, 7001, 5}, {302, 10, 7002, 1}}});
  now += 1500ms;  // process 2 silent for 3.5 s, process 1 for 1.5 s
  EXPECT_TRUE(d.Expire());
  EXPECT_FALSE(d.Find(305));
  EXPECT_EQ(d.Online(), (std::map<std::int32_t, std::int32_t>{{301, 5}, {302, 1}}));
  EXPECT_FALSE(d.Expire());

  // Process 2 comes back as a new instance with new ports: it serves 305 again.
  d.Heard({3, {{305, 20, 9005, 0}}});
  EXPECT_EQ(d.Find(305)->port, 9005);
  // A room claimed by two live processes: the one heard last serves it.
  now += 100ms;
  d.Heard({4, {{301, 30, 8001, 0}}});
  EXPECT_EQ(d.Find(301)->address, 30u);
  EXPECT_EQ(d.Online().at(301), 0);
  // A stopping process (no rooms) is forgotten at once.
  d.Heard({4, {}});
  EXPECT_EQ(d.Find(301)->address, 10u);
}

TEST(SiteDirectoryTest, RoomsAnotherProcessAlsoServesAreFound) {
  const std::vector<std::int32_t> ours{301, 302, 303};
  struct Case {
    const char* what;
    Heartbeat heard;
    std::vector<std::int32_t> contested;
  } cases[] = {
      {"our own heartbeat", {7, {{301, 1, 7301, 0}}}, {}},
      {"another process's own rooms", {8, {{305, 1, 7305, 0}}}, {}},
      {"a process stopping", {8, {}}, {}},
      {"an overlap", {8, {{303, 1, 7303, 0}, {304, 1, 7304, 0}, {301, 1, 7301, 2}}}, {303, 301}},
  };
  for (const Case& c : cases) EXPECT_EQ(ContestedRooms(c.heard, 7, ours), c.contested) << c.what;
}

}  // namespace
}  // namespace orv::server::site
