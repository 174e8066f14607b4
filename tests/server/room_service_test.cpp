// The room service on loopback, driven by raw records: money under
// concurrent gifts and dice, a chat flood, random datagrams, and the session
// keys of everything relayed.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "server/app/admin_command.h"
#include "server/app/server_app.h"
#include "server/room/room_core.h"
#include "server/room/room_service.h"
#include "server_test_env.h"

namespace orv::server {
namespace {

using testing::I32;
using testing::Peer;
using testing::Request;
using testing::U8;

// A user on his own packet client, logged in and in a room.
struct RawUser {
  std::unique_ptr<Peer> peer = std::make_unique<Peer>();
  std::int32_t id = 0;
  std::int32_t key = 0;
  std::int32_t roomId = 0;
  std::uint16_t roomPort = 0;
};

class RoomServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(app_.Start()); }

  // Creates an account with this much gold (through the ledger).
  void Account(std::int32_t id, std::int64_t gold) {
    NewAccount a;
    a.nick = "user" + std::to_string(id);
    a.passwordGbk = "pw";
    ASSERT_TRUE(app_.Data().Accounts().CreateWithId(id, a));
    ASSERT_TRUE(app_.Data().Money().Grant(id, gold, 0, "test"));
  }
  RawUser Enter(std::int32_t id, const std::string& password, std::int32_t roomId) {
    RawUser u;
    u.id = id;
    u.roomId = roomId;
    u.roomPort = app_.RoomPort(roomId);
    const auto login = u.peer->Ask(app_.HallPort(), Request(52, 903, id).gbkText(16, password), 904);
    EXPECT_TRUE(login && I32(*login, 12) == 0) << id;
    u.key = login ? I32(*login, 16) : 0;
    const auto entry = u.peer->Ask(app_.HallPort(), Request(56, 911, id, u.key, roomId), 912);
    EXPECT_TRUE(entry && U8(*entry, 12) == 0) << id << " entry result " << (entry ? int(U8(*entry, 12)) : -1);
    const auto answer = u.peer->Ask(u.roomPort, Request(20, 1001, id, u.key, roomId), 1002);
    EXPECT_TRUE(answer && answer->size() == 1360 && U8(*answer, 1359) == 0) << id;
    return u;
  }
  static wire::Bytes Chat(const RawUser& u, const std::string& text, std::int32_t target = 0, bool whisper = false) {
    testing::Bytes b(31 + text.size());
    b.i32(0, 1042).i32(8, u.roomId).i32(12, u.id).i32(16, u.key).i32(20, target).u8(24, whisper ? 0 : 1);
    b.u8(26, whisper ? 1 : 0).u16(28, static_cast<std::uint16_t>(text.size()));
    b.raw(30, wire::Bytes(text.begin(), text.end()));
    return b.get();
  }

  // Members are built in the order they are declared, so dir_ exists before app_ uses it for its
  // database path, and app_ is destroyed before the folder is removed.
  testing::TempDir dir_;
  ServerApp app_{testing::TestOptions(dir_)};
};

// Eight users with 100 gold each try to spend 60 on gifts and 100 on dice, 160 in all. The server
// must refuse part of it, and the test checks that no balance goes below zero and that each user's
// ledger agrees with what the server answered.
TEST_F(RoomServiceTest, ConcurrentGiftsAndDiceNeverOverspendAndTheLedgerAddsUp) {
  constexpr int kUsers = 8;
  constexpr int kGifts = 60;  // eggs at 1 gold each
  constexpr int kDice = 10;   // at 10 gold each
  std::vector<RawUser> users;
  for (int i = 0; i < kUsers; ++i) {
    Account(20001 + i, 100);
    users.push_back(Enter(20001 + i, "pw", 305));
  }
  std::vector<std::thread> threads;
  for (int i = 0; i < kUsers; ++i) {
    threads.emplace_back([&, i] {
      // Each thread reads only its own user's entry, and the vector is filled before any thread
      // starts, so the threads can share it without a lock.
      const RawUser& u = users[static_cast<std::size_t>(i)];
      // Gifts go round a ring, user i to user i+1 and the last to the first, so every account is
      // spending and receiving at the same time.
      const std::int32_t target = users[static_cast<std::size_t>((i + 1) % kUsers)].id;
      for (int n = 0; n < kGifts; ++n) {
        // The gift record goes to the aux port with the target at 20, then the fields at 24 and
        // 28.
        u.peer->Send(app_.AuxPort(), Request(32, 5003, u.id, u.key, u.roomId).i32(20, target).i32(24, 33).i32(28, 1));
        // kGifts / kDice is 60 / 10 = 6, so dice go out at n = 0, 6, …, 54: ten per user, mixed in
        // with the gifts. The dice record carries the user and key at 16 and 20, and leaves the
        // header's 12 and 16 at zero.
        if (n % (kGifts / kDice) == 0)
          u.peer->Send(app_.HallPort(),
                       Request(32, 5010, 0, 0, u.roomId).i32(16, u.id).i32(20, u.key).i32(24, 7).i32(28, 5));
      }
    });
  }
  // Joining only waits for the sends. Each Peer's handler stores every incoming record, so the
  // answers are collected afterwards from each inbox.
  for (auto& t : threads) t.join();

  for (const RawUser& u : users) {
    // Every request is answered once: a refusal or a gift notice naming him.
    int given = 0, refused = 0, thrown = 0;
    // Each gift request ends in either a 5004 refusal or a 5005 notice. A 5005 notice with someone
    // else's id at 12 is taken and thrown away, so only this user's own gifts count.
    while (given + refused < kGifts) {
      const auto r = u.peer->TakeAny({5004, 5005});
      ASSERT_TRUE(r) << u.id << " waits for gift answers: " << given << " + " << refused;
      if (I32(*r, 0) == 5004) {
        ++refused;
      } else if (I32(*r, 12) == u.id) {
        ++given;
      }
    }
    // Each dice request gets one 5011 answer. A zero byte at 24 counts as a throw that cost 10
    // gold.
    for (int n = 0; n < kDice; ++n) {
      const auto d = u.peer->Take(5011);
      ASSERT_TRUE(d);
      if (U8(*d, 24) == 0) ++thrown;
    }
    const Balance b = *app_.Data().Money().BalanceOf(u.id);
    EXPECT_GE(b.gold, 0);
    // For example, 40 gifts and 6 throws that went through give 40 + 60 = 100 spent, which leaves
    // a balance of 0.
    EXPECT_EQ(100 - b.gold, given * 1 + thrown * 10) << u.id;
    EXPECT_LT(b.gold, 10) << "refusals only when the balance ran short";
    // The rows are summed in order. The first is the grant of 100, so goldAfter should be 100
    // there, and each later row's goldAfter must equal the running sum.
    std::int64_t sum = 0;
    for (const LedgerEntry& e : app_.Data().Money().Ledger(u.id)) {
      sum += e.goldDelta;
      EXPECT_GE(e.goldAfter, 0);
      EXPECT_EQ(e.goldAfter, sum) << "each row's balance follows from the rows before it";
    }
    EXPECT_EQ(sum, b.gold);
  }
}

// The flooder sends 2000 chats from a thread while the main thread sprays 500 junk datagrams. The
// speaker then sends one public chat and one whisper to the flooder, and the watcher must still
// receive both.
TEST_F(RoomServiceTest, AChatFloodDoesNotStarveTheOthersAndNothingRelayedCarriesAKey) {
  RawUser flooder = Enter(10001, "123456", 301);
  RawUser speaker = Enter(10004, "123456", 301);
  RawUser watcher = Enter(10005, "123456", 301);  // sees copies of whispers

  constexpr int kFlood = 2000;
  std::thread flood([&] {
    // The flood uses a resend count of 1 instead of Send's default of 60.
    for (int i = 0; i < kFlood; ++i) flooder.peer->Send(flooder.roomPort, Chat(flooder, "flood"), 1);
  });
  // Random datagrams at the room's port, with the flooder's identity in place.
  std::mt19937 random(12345);
  for (int i = 0; i < 500; ++i) {
    // Sizes run from 0 to 120 bytes inclusive, so some datagrams are empty or shorter than any
    // header.
    wire::Bytes junk(std::uniform_int_distribution<std::size_t>(0, 120)(random));
    for (auto& b : junk) b = static_cast<std::uint8_t>(random());
    // On even i with at least 20 bytes, offsets 0, 8 and 12 get a real command, the flooder's room
    // and his id, while the key at 16 stays random. i / 2 modulo 12 walks through the command
    // list.
    if (junk.size() >= 20 && i % 2 == 0) {
      const std::int32_t cmds[] = {1001, 1003, 1041, 1042, 1047, 1051, 2131, 2133, 2134, 4031, 4053, 4065};
      const std::int32_t cmd = cmds[static_cast<std::size_t>(i / 2) % std::size(cmds)];
      std::memcpy(junk.data(), &cmd, 4);
      std::memcpy(junk.data() + 8, &flooder.roomId, 4);
      std::memcpy(junk.data() + 12, &flooder.id, 4);
    }
    flooder.peer->Send(flooder.roomPort, junk, 1);
  }
  ASSERT_TRUE(speaker.peer->Send(speaker.roomPort, Chat(speaker, "hello")));
  ASSERT_TRUE(speaker.peer->Send(speaker.roomPort, Chat(speaker, "secret", flooder.id, true)));
  flood.join();

  int fromFlooder = 0;
  bool heard = false, copied = false;
  // Flooder records are counted only until both of the speaker's records arrive. Byte 25 is 0 for
  // the public relay and 3 for the watcher's copy of the whisper.
  while (!(heard && copied)) {
    const auto r = watcher.peer->Take(1042);
    ASSERT_TRUE(r) << "the speaker's records never came";
    EXPECT_EQ(I32(*r, 16), 0) << "a relayed chat carries no session key";
    if (I32(*r, 12) == flooder.id) ++fromFlooder;
    if (I32(*r, 12) == speaker.id && U8(*r, 25) == 0) heard = true;
    if (I32(*r, 12) == speaker.id && U8(*r, 25) == 3) copied = true;
  }
  // The flooder keeps to his pace: a burst of ten, then four a second.
  EXPECT_LT(fromFlooder, kFlood / 10);
  // Records left in the watcher's inbox after the loop are checked too: the key slot at 16 must be
  // zero for chat-like commands, and the bytes at 17 must be zero for 1051.
  for (const auto& r : watcher.peer->Pending()) {
    const std::int32_t cmd = I32(r, 0);
    if (cmd == 1042 || cmd == 1047 || cmd == 2133) {
      EXPECT_EQ(I32(r, 16), 0) << cmd;
    }
    if (cmd == 1051) {
      EXPECT_EQ(I32(r, 17), 0);
    }
  }
  EXPECT_TRUE(app_.RoomLogic().MemberOf(301, flooder.id)) << "junk with his id did not log him out";
  EXPECT_TRUE(app_.RoomLogic().MemberOf(301, speaker.id));
}

// The admin command runs against the running server's database. Each user, one in room 301 and one
// in 305, must receive a 12-byte 917 record with his own room at offset 8.
TEST_F(RoomServiceTest, TheAdministrativeCommandSendsTheMaintenanceNotice) {
  RawUser a = Enter(10001, "123456", 301);
  RawUser b = Enter(10004, "123456", 305);
  std::ostringstream out, err;
  ASSERT_EQ(RunAdminCommand({"--db", app_.Options().dbPath, "maintenance-notice"}, out, err), 0) << err.str();
  for (RawUser* u : {&a, &b}) {
    const auto notice = u->peer->Take(917);
    ASSERT_TRUE(notice) << u->id;
    EXPECT_EQ(notice->size(), 12u);
    EXPECT_EQ(I32(*notice, 8), u->roomId);
  }
}

// The queues refuse every record of the source (its share is 0 here): its
// presence is still counted, so the member stays while he keeps sending it.
TEST(RoomServiceQueues, APresenceTheQueuesRefuseStillKeepsTheMemberInTheRoom) {
  testing::TempDir dir;
  StorageOptions so;
  so.path = dir.File("room.db");
  so.hashCost = HashCost::Minimal;
  Storage storage(so);
  SessionTable sessions;
  RoomPresence presence;
  // The core reads time only through config.clock, which returns now, so the test moves time
  // forward by adding to now instead of sleeping.
  room::Clock::time_point now = room::Clock::now();
  room::RoomConfig config;
  config.clock = [&now] { return now; };
  room::RoomCore core(storage, sessions, presence, config);
  room::RoomServiceOptions options;
  options.anyPorts = true;
  options.presencePort = 0;
  // A perSource of 0 is the zero share named above, under which the queues refuse each record of
  // this source.
  options.perSource = 0;
  options.sweepInterval = std::chrono::hours(1);
  room::RoomService service(core, storage, options);
  ASSERT_TRUE(service.Start());

  Peer peer;
  const auto session = sessions.OpenAccount(10001, testing::Address("127.0.0.1"));
  ASSERT_TRUE(session);
  sessions.MarkAdmitted(10001, session->key, 301);
  const room::Endpoint at{testing::Address("127.0.0.1"), peer.Port()};
  // The room login goes straight to the core and skips the service's queues, so the membership
  // does not depend on the zero share.
  core.HandleRoomRecord(301, at, wire::view(Request(20, 1001, 10001, session->key, 301).get()));
  ASSERT_TRUE(core.MemberOf(301, 10001));

  now += std::chrono::seconds(25);
  // At 25 s a 1004 goes through the service's port. WaitAcknowledged shows the service received
  // it, even though the queues refuse it.
  ASSERT_TRUE(peer.Send(service.RoomPort(301), Request(20, 1004, 10001, session->key, 301), 3));
  ASSERT_TRUE(peer.WaitAcknowledged(service.RoomPort(301)));
  // The sweep runs at 35 s, 10 s after the refused record, so only that record's presence can keep
  // the member in the room.
  now += std::chrono::seconds(10);
  core.Sweep();
  EXPECT_TRUE(core.MemberOf(301, 10001)) << "his presence 10 s ago counted";
}

}  // namespace
}  // namespace orv::server
