// The hall's side of a site: which economy records go to which room's
// process, admissions answered by the room's process or refused without
// one, and the site's one broadcast microphone.
#include "server/site/hall_site_link.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "fake_media_grants.h"
#include "server/bus/in_process_bus.h"
#include "server_test_env.h"
#include "wire/records/hall.h"
#include "wire/records/room_mics.h"

namespace orv::server::site {
namespace {

constexpr std::uint32_t kHome = 0x0100007F;  // 127.0.0.1, network order

// What reached the room processes' economy subjects.
class Forwarded {
 public:
  // The lambda captures this, so a Forwarded must outlive any subscription made with it; the tests
  // declare it before the subscription, which is therefore destroyed first. A payload that does
  // not decode as a hall record is dropped but still wakes waiters.
  bus::Bus::Handler Handler() {
    return [this](const std::string& subject, wire::ByteView p) {
      std::lock_guard lock(mutex_);
      if (auto m = DecodeHallRecord(p)) got_.push_back({subject, *m});
      changed_.notify_all();
    };
  }
  // Returns a copy of everything received once at least n records are in, or whatever arrived when
  // kPatience runs out, so a missing record fails the size check that follows instead of hanging
  // the test.
  std::vector<std::pair<std::string, HallRecordMessage>> WaitFor(std::size_t n) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, server::testing::kPatience, [&] { return got_.size() >= n; });
    return got_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<std::string, HallRecordMessage>> got_;
};

// Members are built in declaration order and torn down in reverse: board_ needs bus_ and
// presence_, link_ needs bus_, sessions_, board_ and imCalls_. Reordering them would hand unbuilt
// objects to the constructors.
class HallSiteLinkTest : public ::testing::Test {
 protected:
  bus::InProcessBus bus_;
  SessionTable sessions_;
  RoomPresence presence_;
  RoomBoard board_{bus_, presence_};
  FakeMediaGrants imCalls_;
  HallSiteLink link_{bus_, sessions_, board_, imCalls_};
};

TEST_F(HallSiteLinkTest, EconomyRecordsGoToTheProcessOfTheSendersAdmittedRoom) {
  Forwarded forwarded;
  // The wildcard catches every room's economy subject, so a record sent to the wrong room would
  // still show up in got instead of going unseen.
  auto sub = bus_.Subscribe("orv.hall.*", forwarded.Handler());
  const Session s = *sessions_.OpenAccount(10001, kHome);
  // Only 10001 is admitted, to room 305, which is why the forwarded subject ends in 305.
  sessions_.MarkAdmitted(10001, s.key, 305);
  const Session idle = *sessions_.OpenAccount(10002, kHome);  // admitted nowhere

  // Builds a zeroed record of size bytes with the command at offset 0 and the sender's user id and
  // session key at senderAt and senderAt + 4. For example, the gift puts them at 12 and 16, and
  // the dice at 16 and 20.
  auto record = [](std::int32_t cmd, std::size_t size, std::size_t senderAt, std::int32_t user, std::int32_t key) {
    return server::testing::Bytes(size).i32(0, cmd).i32(senderAt, user).i32(senderAt + 4, key).get();
  };
  const wire::Bytes gift = record(wire::GiveGiftRequest::kCmd, wire::GiveGiftRequest::kSize, 12, 10001, s.key);
  const wire::Bytes dice = record(wire::ThrowDiceRequest::kCmd, wire::ThrowDiceRequest::kSize, 16, 10001, s.key);
  const wire::Bytes release = record(wire::BroadcastMicReleaseRequest::kCmd, 20, 12, 10001, s.key);
  // The same user with his key off by one, so it matches no session.
  const wire::Bytes forged = record(wire::GiveGiftRequest::kCmd, wire::GiveGiftRequest::kSize, 12, 10001, s.key + 1);
  const wire::Bytes nowhere = record(wire::ThrowDiceRequest::kCmd, wire::ThrowDiceRequest::kSize, 16, 10002, idle.key);

  // Not the room economy's: the hall answers it itself.
  EXPECT_FALSE(link_.Forward(HallSocket::Hall, kHome, 4000, wire::view(gift), 1)) << "a gift comes to the aux port";
  EXPECT_FALSE(link_.Forward(HallSocket::Probe, kHome, 4000, wire::view(dice), 1));
  // Taken (acknowledged) but dropped: no session of this address, or no room.
  EXPECT_EQ(link_.Forward(HallSocket::Aux, kHome, 4000, wire::view(forged), 2), std::optional<bool>(true));
  EXPECT_EQ(link_.Forward(HallSocket::Aux, kHome + 1, 4000, wire::view(gift), 3), std::optional<bool>(true));
  EXPECT_EQ(link_.Forward(HallSocket::Hall, kHome, 4000, wire::view(nowhere), 4), std::optional<bool>(true));
  // Handed on, with source and record id.
  EXPECT_EQ(link_.Forward(HallSocket::Aux, kHome, 4000, wire::view(gift), 5), std::optional<bool>(true));
  EXPECT_EQ(link_.Forward(HallSocket::Hall, kHome, 4001, wire::view(dice), 6), std::optional<bool>(true));
  EXPECT_EQ(link_.Forward(HallSocket::Hall, kHome, 4001, wire::view(release), 7), std::optional<bool>(true));

  // The three handed-on records arrive in the order of the calls, carrying record ids 5, 6 and 7.
  const auto got = forwarded.WaitFor(3);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].first, "orv.hall.305");
  // aux follows the socket the record came in on: the gift came on Aux, while the dice (got[1])
  // came on Hall.
  EXPECT_TRUE(got[0].second.aux);
  EXPECT_EQ(got[0].second.recordId, 5u);
  EXPECT_EQ(got[0].second.record, gift);
  EXPECT_EQ(got[1].second.recordId, 6u);
  EXPECT_EQ(got[1].second.port, 4001);
  EXPECT_FALSE(got[1].second.aux);
  // release is built with a literal size of 20 rather than a record constant, and it is still
  // forwarded unchanged.
  EXPECT_EQ(got[2].second.record, release) << "a 20-byte record is handed on too";
}

TEST_F(HallSiteLinkTest, AnAdmissionIsAnsweredByTheRoomsProcessOrRefused) {
  Session s = *sessions_.OpenAccount(10001, kHome);
  // This changes only the local copy of the session, not sessions_; the served handler below
  // checks that the admission carries it.
  s.admittedRoom = 301;
  EXPECT_FALSE(link_.Admit(s, 301)) << "nobody serves 301";
  // serving must stay alive across the Admit call below. Its handler captures s by reference and
  // answers with an address and port, and the port comes back as the pair's second member.
  auto serving = bus_.Serve(subjects::Admit(301), [&](const std::string&, wire::ByteView p) {
    const auto taken = DecodeAdmission(p);
    EXPECT_TRUE(taken && taken->key == s.key && taken->admittedRoom == 301);
    return std::optional<wire::Bytes>(EncodeAdmissionAnswer({true, kHome, 7301}));
  });
  const auto at = link_.Admit(s, 301);
  ASSERT_TRUE(at);
  EXPECT_EQ(at->second, 7301);
}

TEST_F(HallSiteLinkTest, TheBroadcastMicHasOneHolderUntilHeGivesItUpOrHisProcessIsGone) {
  // Room 301's process is alive.
  bus_.Publish(subjects::kHeartbeat, wire::view(EncodeHeartbeat({1, {{301, kHome, 7301, 1}}})));
  // Delivered on the bus's thread: waited for, within the patience of a failed test.
  const auto until = std::chrono::steady_clock::now() + server::testing::kPatience;
  while (!board_.Find(301) && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  // The heartbeat lists room 301 as served at kHome, port 7301; the claims below depend on the
  // board having taken it in.
  ASSERT_TRUE(board_.Find(301));
  EXPECT_TRUE(link_.ClaimBroadcast(10000, 301));
  EXPECT_TRUE(link_.ClaimBroadcast(10000, 301)) << "its holder asking again";
  // While 10000 holds the mic, a claim by anyone else is refused.
  EXPECT_FALSE(link_.ClaimBroadcast(10007, 305));
  link_.BroadcastReleased(10007);  // not the holder: nothing changes
  EXPECT_FALSE(link_.ClaimBroadcast(10007, 305));
  link_.BroadcastReleased(10000);
  EXPECT_TRUE(link_.ClaimBroadcast(10007, 305));
  // 305 is served by nobody alive: its holder's claim is void.
  EXPECT_TRUE(link_.ClaimBroadcast(10000, 301));
}

TEST_F(HallSiteLinkTest, WhenTheHoldersProcessIsGoneEveryRoomHearsTheBroadcastMicIsFree) {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<SiteNotice> notices;
  auto sub = bus_.Subscribe(subjects::kSiteNotice, [&](const std::string&, wire::ByteView p) {
    std::lock_guard lock(mutex);
    if (auto n = DecodeSiteNotice(p)) notices.push_back(*n);
    changed.notify_all();
  });
  bus_.Publish(subjects::kHeartbeat, wire::view(EncodeHeartbeat({1, {{301, kHome, 7301, 1}}})));
  const auto until = std::chrono::steady_clock::now() + server::testing::kPatience;
  while (!board_.Find(301) && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  ASSERT_TRUE(link_.ClaimBroadcast(10000, 301));
  // Another heartbeat of the live process changes nothing.
  bus_.Publish(subjects::kHeartbeat, wire::view(EncodeHeartbeat({1, {{301, kHome, 7301, 1}}})));
  // The process stops: its rooms go at once.
  bus_.Publish(subjects::kHeartbeat, wire::view(EncodeHeartbeat({1, {}})));

  std::unique_lock lock(mutex);
  ASSERT_TRUE(changed.wait_for(lock, server::testing::kPatience, [&] { return !notices.empty(); }));
  ASSERT_EQ(notices.size(), 1u) << "one notice, not one per heartbeat";
  // A userId of 0 in the broadcast state is what the room processes hear as no holder.
  const auto state = wire::decodeExact<wire::BroadcastStateNotice>(wire::view(notices[0].record));
  ASSERT_TRUE(state);
  EXPECT_EQ(state->userId, 0);
  EXPECT_TRUE(notices[0].stampEach);
  // The lock is released before calling into the link, so the subscription handler on the bus's
  // thread is not held back by the test's lock.
  lock.unlock();
  EXPECT_TRUE(link_.ClaimBroadcast(10007, 305)) << "free for the next one";
}

}  // namespace
}  // namespace orv::server::site
