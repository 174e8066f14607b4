// The media relay's questions across a site's processes: the hall answers
// for its sessions, the room's process for its room, the IM for its calls;
// the answers through the bus are the answers of those grants.
#include "server/site/bus_media_grants.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "fake_media_grants.h"
#include "server/bus/in_process_bus.h"

namespace orv::server::site {
namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;  // host order

TEST(BusMediaGrantsTest, AnswersComeFromTheHallAndTheRoomTheUserWasAdmittedTo) {
  bus::InProcessBus bus;
  SessionTable sessions;
  HallSessionGrants hall(sessions);
  FakeMediaGrants room301, im;
  auto s1 = ServeGrants(bus, subjects::kHallGrants, hall);
  auto s2 = ServeGrants(bus, subjects::RoomGrants(301), room301);
  auto s3 = ServeGrants(bus, subjects::kImGrants, im);

  const Session speaker = *sessions.OpenAccount(10001, htonl(kLoopback));
  const Session viewer = *sessions.OpenAccount(10002, htonl(kLoopback));
  const Session stranger = *sessions.OpenAccount(10003, htonl(kLoopback));
  sessions.MarkAdmitted(10001, speaker.key, 301);
  sessions.MarkAdmitted(10002, viewer.key, 301);
  sessions.MarkAdmitted(10003, stranger.key, 302);  // a room nobody serves
  room301.Enter(10001, 301);
  room301.Enter(10002, 301);
  room301.Grant(10001, 20101);
  room301.Grant(10001, 20005);
  room301.Restrict(20005, {10004});

  BusMediaGrants grants(bus, BusMediaGrants::Of::Rooms);
  EXPECT_TRUE(grants.HoldsRoomSession(10001, speaker.key, kLoopback));
  EXPECT_FALSE(grants.HoldsRoomSession(10001, speaker.key + 1, kLoopback));
  EXPECT_FALSE(grants.HoldsRoomSession(10001, speaker.key, kLoopback + 1));
  EXPECT_EQ(grants.RoomOfUser(10001), 301);
  EXPECT_TRUE(grants.MayPublish(10001, 20101));
  EXPECT_FALSE(grants.MayPublish(10002, 20101));
  EXPECT_TRUE(grants.MayReceive(10002, 20101, 10001)) << "a public microphone reaches the room";
  EXPECT_FALSE(grants.MayReceive(10002, 20005, 10001)) << "the private one only whom the room lets in";
  EXPECT_FALSE(grants.HoldsImCall(10001, speaker.key, kLoopback)) << "a room session proves no IM call";

  // Admitted to a room nobody serves, or not in the room he was admitted to.
  EXPECT_FALSE(grants.RoomOfUser(10003));
  EXPECT_FALSE(grants.MayPublish(10003, 20101));
  room301.Leave(10002);
  EXPECT_FALSE(grants.RoomOfUser(10002));
  EXPECT_FALSE(grants.RoomOfUser(10009)) << "no session at all";

  // The IM calls' ports ask the IM's grants only.
  im.Enter(10001, 7);
  im.Grant(10001, 20300);
  BusMediaGrants calls(bus, BusMediaGrants::Of::ImCalls);
  EXPECT_TRUE(calls.MayPublish(10001, 20300));
  EXPECT_FALSE(calls.MayPublish(10001, 20101));
  EXPECT_FALSE(calls.HoldsRoomSession(10001, speaker.key, kLoopback));
}

TEST(BusMediaGrantsTest, WithoutAnyoneAnsweringEverythingIsRefused) {
  bus::InProcessBus bus;
  BusMediaGrants grants(bus, BusMediaGrants::Of::Rooms, std::chrono::milliseconds(50));
  EXPECT_FALSE(grants.HoldsRoomSession(10001, 5, kLoopback));
  EXPECT_FALSE(grants.RoomOfUser(10001));
  EXPECT_FALSE(grants.MayPublish(10001, MediaPorts::kBroadcast));
}

}  // namespace
}  // namespace orv::server::site
