// The room service's logic without sockets: records in, deliveries out, on
// an injected clock. Liveness, the private video handshake, the session
// checks of relayed records and the user lists.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "server/room/room_core.h"
#include "server_test_env.h"
#include "wire/record.h"
#include "wire/records/room.h"
#include "wire/records/room_chat.h"

namespace orv::server::room {
namespace {

using testing::Address;
using testing::Request;

// One logged-in test user: the account id, the session key the table issued, and the endpoint the
// core sees his records come from. Tests copy it and change the endpoint (forger, elsewhere) to
// send a record from somewhere the session does not belong to.
struct User {
  std::int32_t id = 0;
  std::int32_t key = 0;
  Endpoint at;
};

// Runs a RoomCore over a real Storage in a temporary directory, with its own session table and
// presence. The fixture owns now_ and day_, so a test moves time by changing them, and reads what
// the core sent from the returned Outbox or from last_.
class RoomCoreTest : public ::testing::Test {
 protected:
  RoomCoreTest() {
    // Only rooms 301 and 305 are registered with the core. Tests use 305 as the other room a user
    // can be admitted to, or whose users should hear cross-room notices.
    for (std::int32_t roomId : {301, 305}) core_.AddRoom(*storage_.Rooms().Find(roomId));
  }

  static StorageOptions Options(const testing::TempDir& dir) {
    // Each fixture has its own TempDir, so every test starts from a fresh room.db seeded by
    // Storage. Data written by an earlier test never leaks into the next.
    StorageOptions o;
    o.path = dir.File("room.db");
    o.hashCost = HashCost::Minimal;
    return o;
  }
  RoomConfig Config() {
    RoomConfig c;
    // Both clocks are lambdas reading the fixture's fields at call time rather than copies.
    // Advancing now_ by 20 s is therefore seen by the very next HandleRoomRecord or Sweep without
    // rebuilding the core.
    c.clock = [this] { return now_; };
    c.localTime = [this] { return day_; };
    c.mediaAddress = Address("127.0.0.1");
    return c;
  }

  // A user admitted by the hall and logged in to the room.
  User Enter(std::int32_t id, std::int32_t roomId, std::uint16_t port, const char* from = "127.0.0.1") {
    // The same 32-bit address goes into the session and into the endpoint. Session checks that
    // compare a record's source address with the session's address therefore match for the genuine
    // user.
    const std::uint32_t address = Address(from);
    // The hall opens the account session first and then marks it admitted to roomId. A room login
    // (1001) is only answered after this admission, so later re-logins into another room repeat
    // the MarkAdmitted step.
    const auto s = sessions_.OpenAccount(id, address);
    EXPECT_TRUE(s);
    sessions_.MarkAdmitted(id, s->key, roomId);
    User u{id, s->key, Endpoint{address, port}};
    // The login reply is kept in last_ as well as checked. Callers then read what the arrival sent
    // to the other members, such as the user lists the newcomer's entry produced.
    last_ = core_.HandleRoomRecord(roomId, u.at, wire::view(Request(20, 1001, id, s->key, roomId).get()));
    // EXPECT rather than ASSERT because the helper returns a value. A failed login still yields
    // the User, and the test goes on to report further failures.
    EXPECT_TRUE(Find(last_, u.at, 1002)) << id;
    return u;
  }
  Outbox Handle(const User& from, std::int32_t roomId, const wire::Bytes& record) {
    // Every record handled through this helper replaces last_. A test that ignores the returned
    // Outbox can still inspect the deliveries of its latest step, but only of that one.
    return last_ = core_.HandleRoomRecord(roomId, from.at, wire::view(record));
  }
  // The records of a command delivered to one endpoint.
  static std::vector<wire::Bytes> To(const Outbox& out, const Endpoint& at, std::int32_t cmd) {
    // Matches a delivery only when both the endpoint (address and port) and the peeked command
    // agree. Records are returned in outbox order, so Find below sees the first match only.
    std::vector<wire::Bytes> found;
    for (const Delivery& d : out)
      if (d.to == at && wire::peekCmd(wire::view(*d.record)) == cmd) found.push_back(*d.record);
    return found;
  }
  static std::optional<wire::Bytes> Find(const Outbox& out, const Endpoint& at, std::int32_t cmd) {
    auto all = To(out, at, cmd);
    // An empty optional means nothing of that command went to that endpoint. Tests use this to
    // prove a refused record produced no delivery, not only no change.
    if (all.empty()) return std::nullopt;
    return all.front();
  }

  // Member order is construction order. dir_ must exist before storage_ opens its file, and core_
  // is declared after everything it refers to, so those are built before it and destroyed after
  // it.
  testing::TempDir dir_;
  Storage storage_{Options(dir_)};
  SessionTable sessions_;
  RoomPresence presence_;
  // Starts at the real time, but only the differences the tests add matter to the core's timeouts
  // and pacing.
  Clock::time_point now_ = Clock::now();
  double day_ = 46000.5;  // the local time as a day count
  // Config() is called here, while now_ and day_ are already initialised. Its lambdas capture
  // this, so they stay valid for the core's whole life inside the fixture.
  RoomCore core_{storage_, sessions_, presence_, Config()};
  Outbox last_;
};

TEST_F(RoomCoreTest, AUserWhosePresenceStopsForThirtySecondsIsRemoved) {
  const User a = Enter(10001, 301, 5001);
  const User b = Enter(10002, 301, 5002);
  // Timeline: both users entered at t0. At t0+20 a refreshes his presence, and b sends one under a
  // wrong key that must not count. At t0+35 b has been silent 35 s and a only 15 s.
  now_ += std::chrono::seconds(20);
  Handle(a, 301, Request(20, 1004, a.id, a.key, 301));
  // A presence with another key keeps nobody alive.
  Handle(b, 301, Request(20, 1004, b.id, b.key + 1, 301));
  now_ += std::chrono::seconds(15);
  Outbox out = core_.Sweep();
  const auto left = Find(out, a.at, 1014);
  ASSERT_TRUE(left) << "b was silent for 35 s";
  // The leave notice (1014) names the user who left in the field at offset 12; the copy sent to b
  // also carries the room at offset 8.
  EXPECT_EQ(testing::I32(*left, 12), b.id);
  // b himself is told that the room let him go, not left to talk to nobody.
  const auto told = Find(out, b.at, 1014);
  ASSERT_TRUE(told);
  EXPECT_EQ(testing::I32(*told, 12), b.id);
  EXPECT_EQ(testing::I32(*told, 8), 301);
  // The core's count and the shared RoomPresence must both drop. Other services reading presence_
  // would otherwise still see b in room 301.
  EXPECT_EQ(core_.Online(301), 1);
  EXPECT_EQ(presence_.Online(301), 1);
  Handle(a, 301, Request(20, 1004, a.id, a.key, 301));
  // a spoke again at t0+35. Sweeps at +29 s and +30 s show the limit is reached at exactly thirty
  // seconds, not after it.
  now_ += std::chrono::seconds(29);
  EXPECT_TRUE(core_.Sweep().empty()) << "a spoke 29 s ago";
  now_ += std::chrono::seconds(1);
  EXPECT_TRUE(Find(core_.Sweep(), a.at, 1014)) << "the last member is told too";
  EXPECT_EQ(core_.Online(301), 0);
  EXPECT_EQ(presence_.Online(301), 0);
  EXPECT_FALSE(core_.RoomOfUser(a.id));

  // After a hall logout the presence keeps nobody in the room.
  const User c = Enter(10004, 301, 5004);
  // The hall session is closed before the presence is sent. At the sweep, c has been in the room
  // 30 s, but his presence only 10 s ago, so removal shows a closed session's presence refreshes
  // nothing.
  ASSERT_TRUE(sessions_.Close(c.id, c.key, c.at.address));
  now_ += std::chrono::seconds(20);
  Handle(c, 301, Request(20, 1004, c.id, c.key, 301));
  now_ += std::chrono::seconds(10);
  core_.Sweep();
  EXPECT_FALSE(core_.MemberOf(301, c.id));
}

TEST_F(RoomCoreTest, UserListsCarryAtLeastTwoUsersAndOneUserAnnouncesAnArrival) {
  const User a = Enter(10001, 301, 5001);
  // When a enters an empty room, the list field at offset 12 still counts two entries, as the
  // existing message in the test says.
  auto lists = To(last_, a.at, 1013);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(testing::U16(lists[0], 12), 2) << "a lone newcomer still gets two entries";
  const User b = Enter(10004, 301, 5004);
  // last_ now holds b's login outbox. a receives a one-entry list naming b at offset 14, while b
  // himself gets the two-entry list.
  lists = To(last_, a.at, 1013);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(testing::U16(lists[0], 12), 1);
  EXPECT_EQ(testing::I32(lists[0], 14), b.id);
  lists = To(last_, b.at, 1013);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(testing::U16(lists[0], 12), 2);
  // Entering another room leaves this one.
  const auto s = sessions_.Find(b.id);
  sessions_.MarkAdmitted(b.id, s->key, 305);
  Outbox out = core_.HandleRoomRecord(305, b.at, wire::view(Request(20, 1001, b.id, b.key, 305).get()));
  EXPECT_TRUE(Find(out, a.at, 1014));
  EXPECT_EQ(core_.RoomOfUser(b.id), 305);
}

TEST_F(RoomCoreTest, PrivateVideoHandshakeByMicKind) {
  // The owner enters first; the member is type 1 and the VIP type 10. The outcomes below differ
  // only by mic kind and by these types.
  const User owner = Enter(10002, 301, 5002);
  const User member = Enter(10001, 301, 5001);  // type 1
  const User vip = Enter(10004, 301, 5004);     // type 10
  auto ask = [&](const User& who, std::int32_t key) {
    // Asks for the owner's private video (2133): the owner's id at offset 20 and a key at offset
    // 24, where zero means no key.
    return Request(28, 2133, who.id, who.key, 301).i32(20, owner.id).i32(24, key);
  };
  auto result = [&](const User& who) {
    const auto a = Find(last_, who.at, 2134);
    EXPECT_TRUE(a);
    // The reply's result byte at offset 20 (0 accepted, 1 refused, 2 passed to the owner, as the
    // cases below show); -1 when no reply reached that user at all.
    return a ? static_cast<int>(testing::U8(*a, 20)) : -1;
  };
  auto takeMic = [&](int kind, std::int32_t key) {
    Handle(owner, 301,
           Request(25, 2131, owner.id, owner.key, 301).u8(20, static_cast<std::uint8_t>(kind)).i32(21, key));
    const auto a = Find(last_, owner.at, 2132);
    ASSERT_TRUE(a);
    EXPECT_EQ(testing::U8(*a, 12), 0);
    EXPECT_EQ(testing::U16(*a, 18), 20000);
  };

  // What the media relay lets through on the owner's private mic port.
  const std::uint16_t port = MediaPorts::kPrivateBase;
  auto mayWatch = [&](const User& who) { return core_.MayReceive(who.id, port, owner.id); };

  // Kind 3 lets a type-1 member watch as soon as he asks.
  takeMic(3, 0);
  Handle(member, 301, ask(member, 0));
  EXPECT_EQ(result(member), 0);
  EXPECT_TRUE(mayWatch(member));
  // Kind 4 refuses type 1 but accepts the type-10 VIP. Taking a new mic also withdrew the member's
  // earlier permission, as the check after the VIP's request shows.
  takeMic(4, 0);
  Handle(member, 301, ask(member, 0));
  EXPECT_EQ(result(member), 1) << "not a VIP";
  Handle(vip, 301, ask(vip, 0));
  EXPECT_EQ(result(vip), 0);
  EXPECT_FALSE(mayWatch(member));
  EXPECT_TRUE(mayWatch(vip));

  // Kind 5 with key 4321 admits nobody by request alone. The owner still may receive his own
  // stream.
  takeMic(5, 4321);
  EXPECT_FALSE(mayWatch(vip)) << "a confirm-kind mic needs the owner's yes, even for a VIP";
  EXPECT_TRUE(core_.MayReceive(owner.id, port, owner.id));
  Handle(member, 301, ask(member, 0));
  EXPECT_EQ(result(member), 2);
  EXPECT_FALSE(mayWatch(member)) << "asked, not yet answered";
  // A kind-5 request is relayed to the owner: the requester's id at offset 12 and the key field at
  // offset 16 cleared.
  const auto relayed = Find(last_, owner.at, 2133);
  ASSERT_TRUE(relayed);
  EXPECT_EQ(testing::I32(*relayed, 12), member.id);
  EXPECT_EQ(testing::I32(*relayed, 16), 0) << "the requester's key is not passed on";

  // An answer from anywhere but the owner's endpoint is nobody's.
  User forger = member;
  // Header sender fields are zero; the answer names the member at offset 12 and the owner at
  // offset 16, with result 0 at offset 20. It is accepted or dropped purely by the endpoint it
  // arrives from.
  auto answer = Request(25, 2134, 0, 0, 301).i32(12, member.id).i32(16, owner.id).u8(20, 0);
  EXPECT_TRUE(Handle(forger, 301, answer).empty());
  Handle(owner, 301, answer);
  const auto passed = Find(last_, member.at, 2134);
  ASSERT_TRUE(passed);
  EXPECT_EQ(testing::U8(*passed, 20), 0);
  EXPECT_EQ(testing::I32(*passed, 21), 0) << "the owner's private mic";
  // Acceptance sends the member two records: the 2134 result, and a 4041 that carries the owner's
  // id and the mic key 4321 at offset 20.
  const auto grant = Find(last_, member.at, 4041);
  ASSERT_TRUE(grant);
  EXPECT_EQ(testing::I32(*grant, 12), owner.id);
  EXPECT_EQ(testing::I32(*grant, 20), 4321);
  // Sending the same answer again yields an empty outbox, since the pending request was consumed
  // by the first answer.
  EXPECT_TRUE(Handle(owner, 301, answer).empty()) << "answered once";
  EXPECT_TRUE(mayWatch(member));
  // The permission covers only the owner's private port. The next private port is refused, while a
  // public port stays open to the member.
  EXPECT_FALSE(core_.MayReceive(member.id, port + 1, owner.id)) << "not his mic";
  EXPECT_TRUE(core_.MayReceive(member.id, MediaPorts::kPublic[0], owner.id));
  // With the key, the next request is accepted at once.
  Handle(vip, 301, ask(vip, 4321));
  EXPECT_EQ(result(vip), 0);
  EXPECT_TRUE(mayWatch(vip));
  // A new confirm-kind mic (a new key) lets nobody in until he answers again.
  takeMic(5, 5555);
  EXPECT_FALSE(mayWatch(member));
  EXPECT_FALSE(mayWatch(vip));
  Handle(member, 301, ask(member, 4321));
  EXPECT_EQ(result(member), 2) << "the old key opens nothing";
}

TEST_F(RoomCoreTest, RecordsWithWrongKeysLengthsOrRoomsChangeNothing) {
  const User a = Enter(10001, 301, 5001);
  const User b = Enter(10004, 301, 5004);
  // Builds a chat (1042) of 31 + textBytes bytes with the declared text length at offset 28. For
  // example, textBytes 2 gives a 33-byte record declaring 2, the one valid shape; each case alters
  // exactly one thing from it.
  auto chat = [&](std::int32_t key, std::uint16_t declared, std::size_t textBytes, std::int32_t roomId = 301) {
    auto r = Request(31 + textBytes, 1042, a.id, key, roomId).i32(20, 0).u8(24, 1).u16(28, declared);
    return r.get();
  };
  struct Case {
    const char* what;
    wire::Bytes record;
    std::int32_t portRoom;
  };
  const std::vector<Case> cases = {
      {"forged key", chat(a.key + 1, 2, 2), 301},
      {"key zero", chat(0, 2, 2), 301},
      {"length says more than sent", chat(a.key, 5, 2), 301},
      {"length says less than sent", chat(a.key, 1, 2), 301},
      {"text over 800 bytes", chat(a.key, 801, 801), 301},
      {"another room's port", chat(a.key, 2, 2, 305), 305},
      {"header names another room", chat(a.key, 2, 2, 305), 301},
      {"short", wire::Bytes(11, 0xFF), 301},
      {"leave with a forged key", Request(20, 1003, a.id, a.key ^ 0x55, 301), 301},
      {"mic with a forged key", Request(25, 2131, a.id, a.key + 7, 301).u8(20, 2), 301},
      {"kick with a forged key", Request(33, 1051, 0, 0, 301).u8(12, 0).i32(13, a.id).i32(17, 1).i32(21, b.id), 301},
      {"relay of something else", Request(62 + 8, 1041, a.id, a.key, 301).i32(20, b.id).u16(60, 8).i32(62, 1042), 301},
  };
  // Every malformed or misdirected record must produce no delivery at all, not even an error reply
  // to a.
  for (const Case& c : cases) {
    EXPECT_TRUE(core_.HandleRoomRecord(c.portRoom, a.at, wire::view(c.record)).empty()) << c.what;
  }
  EXPECT_TRUE(core_.MemberOf(301, a.id));
  // The forged mic request left a's mic state at None, and b's membership shows the forged kick
  // did nothing.
  EXPECT_EQ(core_.MemberOf(301, a.id)->micState, wire::MicState::None);
  EXPECT_TRUE(core_.MemberOf(301, b.id));
  // From another address the right key is no key.
  User elsewhere = a;
  // Only the address changes; the port stays 5001. The right id and key from another address are
  // still rejected.
  elsewhere.at.address = Address("127.0.0.9");
  EXPECT_TRUE(Handle(elsewhere, 301, chat(a.key, 2, 2)).empty());
  // The genuine record goes through, without the key.
  Outbox out = Handle(a, 301, chat(a.key, 2, 2));
  const auto relayed = Find(out, b.at, 1042);
  ASSERT_TRUE(relayed);
  // The relayed chat reaches b with the key field at offset 16 zeroed, and no copy echoes back to
  // a.
  EXPECT_EQ(testing::I32(*relayed, 16), 0);
  EXPECT_FALSE(Find(out, a.at, 1042));
  // The video connection message names its real sender.
  out = Handle(a, 301,
               Request(62 + 21, 1041, a.id, a.key, 301).i32(20, b.id).u16(60, 21).i32(62, 13001).i32(62 + 12, 4242));
  const auto conn = Find(out, b.at, 13001);
  ASSERT_TRUE(conn);
  EXPECT_EQ(conn->size(), 21u);
  EXPECT_EQ(testing::I32(*conn, 12), a.id);
}

TEST_F(RoomCoreTest, AKickRefusesTheUserForTenMinutesOnly) {
  const User admin = Enter(10000, 301, 5000);
  const User kicked = Enter(10001, 301, 5001);
  // Admin 10000 kicks with kind 0 at offset 12. His id and key sit in the body at offsets 13 and
  // 17, since the header's sender fields are zero in this command.
  Handle(admin, 301, Request(33, 1051, 0, 0, 301).u8(12, 0).i32(13, admin.id).i32(17, admin.key).i32(21, kicked.id));
  ASSERT_TRUE(Find(last_, kicked.at, 1051));
  ASSERT_FALSE(core_.MemberOf(301, kicked.id));
  auto login = [&] {
    // Reuses the original key without a new MarkAdmitted. The room admission from Enter is still
    // in force, so only the kick refusal can stop the login.
    Handle(kicked, 301, Request(20, 1001, kicked.id, kicked.key, 301));
    const auto a = Find(last_, kicked.at, 1002);
    // Reads the login reply's result byte at offset 1359; -1 when no reply came.
    return a ? static_cast<int>(testing::U8(*a, 1359)) : -1;
  };
  // 599 s after the kick the refusal (7) still holds; one more second, at exactly 600 s, lets him
  // in (0).
  now_ += std::chrono::seconds(599);
  EXPECT_EQ(login(), 7);
  now_ += std::chrono::seconds(1);
  EXPECT_EQ(login(), 0);
}

TEST_F(RoomCoreTest, AnAddressBanCarriesTheKnownAddressAndRefusesTheNextLogin) {
  const User admin = Enter(10000, 301, 5000);
  User banned = Enter(10001, 301, 5001);
  // The request names some other address; the ban takes the one the server knows.
  Handle(admin, 301,
         Request(33, 1051, 0, 0, 301)
             .u8(12, 9)
             .i32(13, admin.id)
             .i32(17, admin.key)
             .i32(21, banned.id)
             .i32(25, 0x01020304));
  const auto notice = Find(last_, banned.at, 1051);
  ASSERT_TRUE(notice);
  EXPECT_EQ(static_cast<std::uint32_t>(testing::I32(*notice, 25)), banned.at.address);
  // The admin's key at offset 17 is cleared in the notice the banned user receives.
  EXPECT_EQ(testing::I32(*notice, 17), 0);
  EXPECT_FALSE(core_.MemberOf(301, banned.id));
  // This ban is stored site-wide in the accounts storage, unlike the room bans tested below; the
  // next login gets result 11.
  EXPECT_TRUE(storage_.Accounts().IsAddressBanned(banned.at.address));
  Handle(banned, 301, Request(20, 1001, banned.id, banned.key, 301));
  const auto refused = Find(last_, banned.at, 1002);
  ASSERT_TRUE(refused);
  EXPECT_EQ(testing::U8(*refused, 1359), 11);
}

TEST_F(RoomCoreTest, SettingsAnnouncementsAndListsAreStoredAndReachTheRoom) {
  const User owner = Enter(10002, 301, 5002);
  const User member = Enter(10001, 301, 5001);

  wire::SaveRoomInfoRequest settings;
  settings.roomId = 301;
  settings.sender = {owner.id, owner.key};
  settings.room = wire::TRoomInfo{};
  settings.room.roomName = "新名字";
  settings.room.roomPassword = "pw";
  settings.room.noPublicChat = 1;
  settings.room.videoQuality = 1;
  settings.room.videoFrameRate = 10;
  settings.room.ownerId = 10001;  // only the site administrator changes the owner
  // A member without the right is refused and changes nothing.
  settings.sender = {member.id, member.key};
  // The refused member receives 4032 with 1 at offset 12, and the room keeps its seeded name.
  Handle(member, 301, wire::encode(settings));
  EXPECT_EQ(testing::U8(*Find(last_, member.at, 4032), 12), 1);
  EXPECT_EQ(storage_.Rooms().Find(301)->name, "欢乐大厅");

  settings.sender = {owner.id, owner.key};
  Handle(owner, 301, wire::encode(settings));
  EXPECT_EQ(testing::U8(*Find(last_, owner.at, 4032), 12), 0);
  // A successful save sends 4033 to everyone in the room. The owner's copy keeps the password; the
  // member's copy has it blanked.
  const auto toOwner = wire::decode<wire::RoomInfoUpdate>(wire::view(*Find(last_, owner.at, 4033)));
  const auto toMember = wire::decode<wire::RoomInfoUpdate>(wire::view(*Find(last_, member.at, 4033)));
  ASSERT_TRUE(toOwner && toMember);
  EXPECT_EQ(toMember->rec.room.roomName, "新名字");
  EXPECT_EQ(toOwner->rec.room.roomPassword, "pw");
  EXPECT_EQ(toMember->rec.room.roomPassword, "") << "the password is for the owner's side only";
  // The member's copy shows video quality 2, not the 1 the owner sent.
  EXPECT_EQ(toMember->rec.room.videoQuality, 2);
  const Room stored = *storage_.Rooms().Find(301);
  EXPECT_EQ(stored.name, "新名字");
  EXPECT_TRUE(stored.noPublicChat);
  // The ownerId of 10001 in the request is ignored; the stored owner stays 10002.
  EXPECT_EQ(stored.ownerId, 10002);
  // The room's ban on public chat holds on the server too.
  auto chat = Request(33, 1042, member.id, member.key, 301).u8(24, 1).u16(28, 2);
  // With noPublicChat stored, the member's public chat is dropped with no delivery.
  EXPECT_TRUE(Handle(member, 301, chat).empty());

  wire::SaveRoomAnnouncementsRequest notices;
  notices.roomId = 301;
  notices.sender = {owner.id, owner.key};
  // Only entries 0 and 1 are filled. The broadcast answer (4052) shows entry 2 still unused, and a
  // member may ask for it himself with 4051.
  notices.announcements.entries[0] = {1, 301, owner.id, "第一条"};
  notices.announcements.entries[1] = {1, 301, owner.id, "第二条"};
  Handle(owner, 301, wire::encode(notices));
  const auto heard = wire::decodeExact<wire::RoomAnnouncementsAnswer>(wire::view(*Find(last_, member.at, 4052)));
  ASSERT_TRUE(heard);
  EXPECT_EQ(heard->announcements.entries[1].text, "第二条");
  EXPECT_EQ(heard->announcements.entries[2].used, 0);
  Handle(member, 301, Request(20, 4051, member.id, member.key, 301));
  EXPECT_TRUE(Find(last_, member.at, 4052));

  wire::SaveRoomListsRequest lists;
  lists.roomId = 301;
  lists.sender = {owner.id, owner.key};
  lists.lists.managers = wire::TRoomLists::listOf({10001});
  // The blacklist asked for 10000, 10002 and 10003, and only 10003 is kept. The administrator
  // (10000) and the owner (10002) cannot be blacklisted.
  lists.lists.blacklist = wire::TRoomLists::listOf({10000, 10002, 10003});
  Handle(owner, 301, wire::encode(lists));
  const auto answer = wire::decodeExact<wire::RoomListsAnswer>(wire::view(*Find(last_, owner.at, 4064)));
  ASSERT_TRUE(answer);
  EXPECT_EQ(wire::TRoomLists::idsOf(answer->lists.blacklist), std::vector<std::int32_t>{10003})
      << "neither the site administrator nor the owner";
  // Naming 10001 as a manager changes the live member record to flag 1 and sends him a state
  // update (1015) right away.
  EXPECT_EQ(core_.MemberOf(301, member.id)->mngFlag, 1) << "a new manager gets his flag at once";
  EXPECT_TRUE(Find(last_, member.at, 1015));
  Handle(member, 301, Request(20, 4063, member.id, member.key, 301));
  EXPECT_TRUE(Find(last_, member.at, 4064)) << "a manager may read the lists";
}

TEST_F(RoomCoreTest, RightsDecideHidingPlacardsAndTheBroadcastMic) {
  const User member = Enter(10001, 301, 5001);  // type 1
  const User vip = Enter(10004, 301, 5004);     // type 10
  const User agent = Enter(10007, 305, 5007);   // type 35, in another room
  auto placard = [](const User& u) {
    return Request(24 + 4, 1047, u.id, u.key, 301).i32(20, 4).i32(24, 0x41414141).get();
  };
  // Hiding (1048 with 1 at offset 20) is refused for type 1 with no delivery, but allowed for type
  // 10. Others learn of it through 1015 with 1 at offset 20.
  EXPECT_TRUE(Handle(member, 301, Request(21, 1048, member.id, member.key, 301).u8(20, 1)).empty());
  Handle(vip, 301, Request(21, 1048, vip.id, vip.key, 301).u8(20, 1));
  const auto hidden = Find(last_, member.at, 1015);
  ASSERT_TRUE(hidden);
  EXPECT_EQ(testing::U8(*hidden, 20), 1);
  // The placard (1047) likewise needs the VIP's rights. The member receives the VIP's placard with
  // the key field at offset 16 zeroed, as with relayed chat.
  EXPECT_TRUE(Handle(member, 301, placard(member)).empty());
  Handle(vip, 301, placard(vip));
  const auto shown = Find(last_, member.at, 1047);
  ASSERT_TRUE(shown);
  EXPECT_EQ(testing::I32(*shown, 16), 0);

  // The broadcast mic: one holder at a time, every room hears who.
  auto ask = [](const User& u) { return Request(41, 6001, u.id, u.key).text(20, "x").i32(37, 0).get(); };
  // The broadcast mic request (6001) comes through the hall port with no room in its header.
  // Result 1 at offset 16 refuses the type-10 user, and 0 grants the type-35 agent.
  Outbox out = core_.HandleHallRecord(HallPort::Hall, vip.at, wire::view(ask(vip)));
  EXPECT_EQ(testing::U8(*Find(out, vip.at, 6002), 16), 1) << "type 10 has no broadcast right";
  out = core_.HandleHallRecord(HallPort::Hall, agent.at, wire::view(ask(agent)));
  EXPECT_EQ(testing::U8(*Find(out, agent.at, 6002), 16), 0);
  // The holder's id at offset 12 of 6005 reaches member in room 301 although the agent is in 305.
  // After the agent leaves, the same notice carries 0 and publishing on the broadcast port is
  // withdrawn.
  const auto state = Find(out, member.at, 6005);
  ASSERT_TRUE(state) << "another room hears it";
  EXPECT_EQ(testing::I32(*state, 12), agent.id);
  EXPECT_TRUE(core_.MayPublish(agent.id, MediaPorts::kBroadcast));
  // Leaving the room gives it up.
  out = Handle(agent, 305, Request(20, 1003, agent.id, agent.key, 305));
  EXPECT_EQ(testing::I32(*Find(out, member.at, 6005), 12), 0);
  EXPECT_FALSE(core_.MayPublish(agent.id, MediaPorts::kBroadcast));

  // The maintenance notice reaches everybody in every room.
  out = core_.MaintenanceNotice();
  EXPECT_TRUE(Find(out, member.at, 917));
  EXPECT_TRUE(Find(out, vip.at, 917));
}

// A manager's action on a user of the room (1051 as the client sends it).
wire::Bytes ManageRecord(const User& actor, wire::ManageKind kind, std::int32_t targetId) {
  // The header's sender fields are zero. The actor's id and key go at offsets 13 and 17 and the
  // target at 21; offset 25 stays zero unless a caller writes an address there.
  return Request(33, 1051, 0, 0, 301)
      .u8(12, static_cast<std::uint8_t>(kind))
      .i32(13, actor.id)
      .i32(17, actor.key)
      .i32(21, targetId);
}

TEST_F(RoomCoreTest, RoomStaffBansStayInTheirRoomAndEnd) {
  const User owner = Enter(10002, 301, 5002);
  const User byAccount = Enter(10001, 301, 5001, "127.0.0.2");
  const User byAddress = Enter(10004, 301, 5004, "127.0.0.3");
  Handle(owner, 301, ManageRecord(owner, wire::ManageKind::AccountBanned, byAccount.id));
  EXPECT_FALSE(core_.MemberOf(301, byAccount.id));
  Handle(owner, 301, ManageRecord(owner, wire::ManageKind::IpBanned, byAddress.id));
  EXPECT_FALSE(core_.MemberOf(301, byAddress.id));

  // Nothing site-wide: the account is not locked, the address not banned.
  EXPECT_FALSE(storage_.Accounts().Find(byAccount.id)->locked);
  EXPECT_FALSE(storage_.Accounts().IsAddressBanned(byAddress.at.address));
  // Two room bans are stored, active on the current day_, while the account's locked flag and the
  // site-wide address ban stay untouched.
  EXPECT_EQ(storage_.Rooms().Bans(day_).size(), 2u);

  struct Case {
    const User* user;
    std::int32_t room;
    double daysLater;
    std::uint8_t result;
  };
  const Case cases[] = {
      {&byAccount, 301, 0, 8},                                 // blacklisted in this room
      {&byAddress, 301, 0, 11},                                // this room refuses the address
      {&byAccount, 305, 0, 0},                                 // another room admits him
      {&byAddress, 305, 0, 0},    {&byAccount, 301, 1.01, 0},  // the ban has ended
      {&byAddress, 301, 1.01, 0},
  };
  for (const Case& c : cases) {
    // Each case sets the local day afresh. 1.01 days later both bans have ended, while at +0 they
    // hold and answer 8 or 11 in room 301 only.
    day_ = 46000.5 + c.daysLater;
    const auto s = sessions_.Find(c.user->id);
    sessions_.MarkAdmitted(c.user->id, s->key, c.room);
    // The login uses the key found in the table and a fresh admission to the case's room, so the
    // result byte depends only on the ban state.
    Handle(*c.user, c.room, Request(20, 1001, c.user->id, s->key, c.room));
    const auto answer = Find(last_, c.user->at, 1002);
    ASSERT_TRUE(answer);
    EXPECT_EQ(testing::U8(*answer, 1359), c.result) << c.user->id << " room " << c.room << " +" << c.daysLater;
  }
}

TEST_F(RoomCoreTest, TemporaryManagersChangeOnlyWhatATemporaryManagerMay) {
  const User owner = Enter(10002, 301, 5002);
  const User temp = Enter(10001, 301, 5001);
  Handle(owner, 301, ManageRecord(owner, wire::ManageKind::AppointTempManager, temp.id));
  ASSERT_EQ(core_.MemberOf(301, temp.id)->mngFlag, wire::TUserRoomState::kTemporaryManager);
  // The password is set in storage and the room handed to the core again. The core otherwise keeps
  // the copy it registered in the constructor and would not know of the password.
  Room before = *storage_.Rooms().Find(301);
  before.password = "secret";
  ASSERT_TRUE(storage_.Rooms().SaveSettings(before));
  core_.AddRoom(before);

  // The dialog sends the whole record: he never saw the password (blank).
  wire::SaveRoomInfoRequest settings;
  settings.roomId = 301;
  settings.sender = {temp.id, temp.key};
  settings.room.roomName = "我的房间";
  settings.room.roomMessage = "欢迎";
  settings.room.roomClosed = 1;
  settings.room.ticket = 9999;
  settings.room.noPublicChat = 1;
  settings.room.videoQuality = 5;
  settings.room.videoFrameRate = 10;
  Handle(temp, 301, wire::encode(settings));
  // Message and noPublicChat are taken from a temporary manager's save. The blank password, the
  // name, the closed flag and the ticket of 9999 are all ignored, so the stored values remain.
  const Room after = *storage_.Rooms().Find(301);
  EXPECT_EQ(after.message, "欢迎");
  EXPECT_TRUE(after.noPublicChat);
  EXPECT_EQ(after.password, "secret");
  EXPECT_EQ(after.name, before.name);
  EXPECT_FALSE(after.closed);
  EXPECT_EQ(after.ticket, before.ticket);
  const auto toTemp = wire::decode<wire::RoomInfoUpdate>(wire::view(*Find(last_, temp.at, 4033)));
  ASSERT_TRUE(toTemp);
  EXPECT_EQ(toTemp->rec.room.roomPassword, "") << "a temporary manager does not receive the password";

  // Neither reading nor writing the lists (he would make himself a manager).
  Handle(temp, 301, Request(20, 4063, temp.id, temp.key, 301));
  // Asking for the lists (4063) gets no 4064 back.
  EXPECT_FALSE(Find(last_, temp.at, 4064));
  wire::SaveRoomListsRequest lists;
  lists.roomId = 301;
  lists.sender = {temp.id, temp.key};
  lists.lists.managers = wire::TRoomLists::listOf({temp.id});
  lists.lists.ticketFree = wire::TRoomLists::listOf({temp.id});
  Handle(temp, 301, wire::encode(lists));
  // Saving lists that name himself manager and ticket-free changes neither role in storage.
  EXPECT_FALSE(storage_.Rooms().HasMember(301, temp.id, RoomRole::Manager));
  EXPECT_FALSE(storage_.Rooms().HasMember(301, temp.id, RoomRole::TicketFree));
}

TEST_F(RoomCoreTest, PermanentManagersDoNotAppointManagers) {
  const User manager = Enter(10005, 301, 5005);
  // 10005 is already a manager of room 301. The list of managers is captured before his save so
  // the comparison covers all entries, not only the two he sent.
  const std::vector<std::int32_t> managersBefore = storage_.Rooms().Members(301, RoomRole::Manager);
  wire::SaveRoomListsRequest lists;
  lists.roomId = 301;
  lists.sender = {manager.id, manager.key};
  lists.lists.managers = wire::TRoomLists::listOf({manager.id, 10001});
  lists.lists.blacklist = wire::TRoomLists::listOf({10003});
  Handle(manager, 301, wire::encode(lists));
  EXPECT_EQ(storage_.Rooms().Members(301, RoomRole::Manager), managersBefore);
  // The managers part of his save is ignored as a whole, while the blacklist part in the same
  // record is applied.
  EXPECT_TRUE(storage_.Rooms().HasMember(301, 10003, RoomRole::Blacklist)) << "the blacklist is his to keep";
}

TEST_F(RoomCoreTest, AddressesReachOnlyUsersWhoMaySeeThem) {
  const User member = Enter(10001, 301, 5001, "127.0.0.2");
  const User patrol = Enter(10005, 301, 5005, "127.0.0.3");  // type 30 may view addresses
  const User newcomer = Enter(10004, 301, 5004, "127.0.0.4");
  auto addressIn = [&](const User& to) {
    // After the newcomer's login, last_ holds the one-entry list each existing member got, so the
    // front entry is the newcomer and its userIp is what that member may see.
    const auto list = wire::decode<wire::RoomUserList>(wire::view(*Find(last_, to.at, 1013)));
    EXPECT_TRUE(list);
    return list ? list->rec.entries.front().state.userIp : 0xFFFFFFFFu;
  };
  EXPECT_EQ(addressIn(member), 0u);
  EXPECT_EQ(addressIn(patrol), newcomer.at.address);

  // The address-ban notice: the address to the patrol and the banned user only.
  const User owner = Enter(10002, 301, 5002);
  Handle(owner, 301, ManageRecord(owner, wire::ManageKind::IpBanned, newcomer.id));
  // In the ban notice (1051), offset 25 carries the real address only to the patrol and to the
  // banned user; the member gets 0.
  EXPECT_EQ(static_cast<std::uint32_t>(testing::I32(*Find(last_, member.at, 1051), 25)), 0u);
  EXPECT_EQ(static_cast<std::uint32_t>(testing::I32(*Find(last_, patrol.at, 1051), 25)), newcomer.at.address);
  EXPECT_EQ(static_cast<std::uint32_t>(testing::I32(*Find(last_, newcomer.at, 1051), 25)), newcomer.at.address);
}

TEST_F(RoomCoreTest, AResentMoneyRequestIsChargedOnceEvenWhenTheTransportForgotIt) {
  const User payer = Enter(10007, 301, 5007);
  const User receiver = Enter(10004, 301, 5004);
  // Grants no gold and 1000 of the second amount, giving the payer something to spend in the cases
  // that charge it.
  ASSERT_TRUE(storage_.Money().Grant(payer.id, 0, 1000, "points"));
  struct Case {
    const char* name;
    HallPort port;
    wire::Bytes record;
  };
  const Case cases[] = {
      {"gift", HallPort::Aux, Request(32, 5003, payer.id, payer.key, 301).i32(20, receiver.id).i32(24, 1).i32(28, 1)},
      {"dice", HallPort::Hall, Request(32, 5010, 0, 0, 301).i32(16, payer.id).i32(20, payer.key).i32(24, 7).i32(28, 5)},
      {"points exchange", HallPort::Hall, Request(24, 941, payer.id, payer.key, 301).i32(20, 100)},
      {"cash settlement", HallPort::Hall, Request(24, 953, payer.id, payer.key, 301).i32(20, 30)},
      {"loudspeaker", HallPort::Hall, Request(445, 951, payer.id, payer.key, 301)},
  };
  auto balance = [&] { return *storage_.Money().BalanceOf(payer.id); };
  auto moved = [](const Balance& a, const Balance& b) { return a.gold != b.gold || a.score != b.score; };
  std::uint64_t nextSequence = 1;
  for (const Case& c : cases) {
    // Request ids share a fixed upper half with a counter in the lower half. Cases get 1 to 5, and
    // each resend in the loop uses first + 1000 (1001 to 1005), so no id repeats across cases.
    const std::uint64_t first = (std::uint64_t{0xC0FFEE} << 32) | nextSequence++;
    const Balance before = balance();
    // The fourth argument identifies the request. It is the id, not the bytes, that marks a
    // repeat: the identical record under first + 1000 is charged again.
    core_.HandleHallRecord(c.port, payer.at, wire::view(c.record), first);
    const Balance once = balance();
    EXPECT_TRUE(moved(before, once)) << c.name;
    // The transport forgot the sender and hands the retransmission over again.
    core_.HandleHallRecord(c.port, payer.at, wire::view(c.record), first);
    EXPECT_FALSE(moved(once, balance())) << c.name << ": charged twice";
    // The same request sent anew is a new request.
    core_.HandleHallRecord(c.port, payer.at, wire::view(c.record), first + 1000);
    EXPECT_TRUE(moved(once, balance())) << c.name;
  }
}

// A public mic request (2131) and the answer's result (0 done, 1 refused).
wire::Bytes MicRecord(const User& u, wire::MicState kind) {
  // Size 25 with the mic kind at offset 20. MicState::None releases the mic, as used in the pacing
  // test.
  return Request(25, 2131, u.id, u.key, 301).u8(20, static_cast<std::uint8_t>(kind));
}

TEST_F(RoomCoreTest, GuestsMayNotTakeAPublicMic) {
  // A guest gets a user id and key from the table without an account. He is admitted and logged in
  // like anyone else, so only the mic request is refused.
  const auto s = sessions_.OpenGuest(Address("127.0.0.5"));
  ASSERT_TRUE(s);
  sessions_.MarkAdmitted(s->userId, s->key, 301);
  const User guest{s->userId, s->key, Endpoint{Address("127.0.0.5"), 5100}};
  Handle(guest, 301, Request(20, 1001, guest.id, guest.key, 301));
  ASSERT_TRUE(core_.MemberOf(301, guest.id));
  Handle(guest, 301, MicRecord(guest, wire::MicState::Public));
  const auto answer = Find(last_, guest.at, 2132);
  ASSERT_TRUE(answer);
  EXPECT_EQ(testing::U8(*answer, 12), 1);
  EXPECT_EQ(core_.MemberOf(301, guest.id)->micState, wire::MicState::None);
}

TEST_F(RoomCoreTest, TakingAndReleasingAMicIsPacedPerUser) {
  const User flicker = Enter(10001, 301, 5001);
  const User other = Enter(10004, 301, 5004);
  auto flick = [&](const User& u, int times) {
    // Each round takes and then releases the public mic. taken counts the rounds in which the take
    // actually changed the member state, all at the same instant of now_.
    int taken = 0;
    for (int i = 0; i < times; ++i) {
      Handle(u, 301, MicRecord(u, wire::MicState::Public));
      if (core_.MemberOf(301, u.id)->micState == wire::MicState::Public) ++taken;
      Handle(u, 301, MicRecord(u, wire::MicState::None));
    }
    return taken;
  };
  // A hundred rounds at one instant succeed five times. Another user's single take still succeeds,
  // so the pace is kept per user.
  EXPECT_EQ(flick(flicker, 100), 5) << "a burst, then nothing until the pace allows";
  EXPECT_EQ(flick(other, 1), 1) << "the others are not held back";
  now_ += std::chrono::seconds(4);
  // After 4 s the same user gets two more: 4 s at half a mic per second is 2, and the unused burst
  // did not refill beyond that.
  EXPECT_EQ(flick(flicker, 100), 2) << "half a mic a second";
}

TEST_F(RoomCoreTest, OneGoldGiftsReachEveryRoomOnlyAtTheGiversPace) {
  const User giver = Enter(10007, 301, 5007);
  const User receiver = Enter(10004, 301, 5004);
  const User elsewhere = Enter(10005, 305, 5005);
  int given = 0, notices = 0;
  // Thirty one-unit gifts of gift 33 are sent at the same instant through the auxiliary hall port.
  for (int i = 0; i < 30; ++i) {
    const Outbox out = core_.HandleHallRecord(
        HallPort::Aux, giver.at,
        wire::view(Request(32, 5003, giver.id, giver.key, 301).i32(20, receiver.id).i32(24, 33).i32(28, 1).get()));
    // The receiver's 5005 count shows each gift was handled; the 5009 count shows how many notices
    // reached the other room.
    given += static_cast<int>(To(out, receiver.at, 5005).size());
    notices += static_cast<int>(To(out, elsewhere.at, 5009).size());
  }
  EXPECT_EQ(given, 30) << "every gift is given and shown in its room";
  EXPECT_EQ(notices, 5) << "every room hears a burst of them";
}

TEST_F(RoomCoreTest, TheGiftAnswerCarriesTheOwnersBalancesWhetherOrNotTheGiftEarnsHimAnything) {
  const User giver = Enter(10007, 301, 5007);
  const User receiver = Enter(10004, 301, 5004);
  // The owner is credited although he is not in the room, so his balance is read from storage
  // before and after each gift.
  constexpr std::int32_t kOwner = 10002;  // owns room 301, not in it
  struct Case {
    const char* name;
    std::int32_t giftId;
    std::int32_t ownerGoldGain;  // per unit
    std::int32_t ownerScoreGain;
  };
  const Case cases[] = {
      {"a one-gold egg earns the owner nothing", 33, 0, 0},
      {"a rose earns the owner gold and points", 1, 1, 1},
  };
  for (const Case& c : cases) {
    const Balance before = *storage_.Money().BalanceOf(kOwner);
    // Three units each time. A rose therefore raises the owner's gold and score by 3 each, while
    // gift 33 leaves both unchanged.
    const Outbox out = core_.HandleHallRecord(
        HallPort::Aux, giver.at,
        wire::view(
            Request(32, 5003, giver.id, giver.key, 301).i32(20, receiver.id).i32(24, c.giftId).i32(28, 3).get()));
    const auto given = Find(out, receiver.at, 5005);
    ASSERT_TRUE(given) << c.name;
    // The gift record is 54 bytes. It carries the giver's gold at offset 30, the receiver's at 38,
    // and the owner's gold and score at 46 and 50.
    ASSERT_EQ(given->size(), 54u) << c.name;
    const Balance owner = *storage_.Money().BalanceOf(kOwner);
    EXPECT_EQ(owner.gold, before.gold + 3 * c.ownerGoldGain) << c.name;
    EXPECT_EQ(owner.score, before.score + 3 * c.ownerScoreGain) << c.name;
    // The owner's gold must be nonzero, so that the offset-46 comparison cannot pass merely
    // because both values are zero.
    EXPECT_GT(owner.gold, 0) << c.name;
    EXPECT_EQ(testing::I32(*given, 46), owner.gold) << c.name;
    EXPECT_EQ(testing::I32(*given, 50), owner.score) << c.name;
    EXPECT_EQ(testing::I32(*given, 30), storage_.Money().BalanceOf(giver.id)->gold) << c.name;
    EXPECT_EQ(testing::I32(*given, 38), storage_.Money().BalanceOf(receiver.id)->gold) << c.name;
  }
}

TEST_F(RoomCoreTest, TheRoomsOwnerLiftsItsBansAndTheKickRefusalAndOnlyHeHearsIt) {
  const User owner = Enter(10002, 301, 5002);
  const User plain = Enter(10006, 301, 5006, "127.0.0.6");
  const User byAccount = Enter(10001, 301, 5001, "127.0.0.2");
  const User byAddress = Enter(10004, 301, 5004, "127.0.0.3");
  const User kicked = Enter(10003, 301, 5003, "127.0.0.4");
  Handle(owner, 301, ManageRecord(owner, wire::ManageKind::AccountBanned, byAccount.id));
  Handle(owner, 301, ManageRecord(owner, wire::ManageKind::IpBanned, byAddress.id));
  Handle(owner, 301, ManageRecord(owner, wire::ManageKind::Kick, kicked.id));
  // The kick adds no stored ban; only the two bans count, and the kick's ten-minute refusal is
  // kept elsewhere.
  ASSERT_EQ(storage_.Rooms().Bans(day_).size(), 2u);

  const auto lift = [](const User& actor, wire::ManageKind kind, std::int32_t userId, std::uint32_t address) {
    wire::Bytes record = ManageRecord(actor, kind, userId);
    // Writes the address over offset 25 in host byte order, the same raw value the endpoint holds,
    // so the lift names the address exactly as the ban stored it.
    std::memcpy(record.data() + 25, &address, sizeof address);
    return record;
  };
  // A member without the room's standing lifts nothing and hears nothing.
  Handle(plain, 301, lift(plain, wire::ManageKind::AccountBanLifted, byAccount.id, 0));
  // A plain member's lift produces not even a refusal, and both stored bans remain.
  EXPECT_TRUE(last_.empty());
  Handle(plain, 301, lift(plain, wire::ManageKind::IpBanLifted, 0, byAddress.at.address));
  EXPECT_TRUE(last_.empty());
  EXPECT_EQ(storage_.Rooms().Bans(day_).size(), 2u);

  struct Case {
    wire::ManageKind sent;
    const User* user;
    std::uint8_t answered;  // the kind only the owner hears
  };
  const Case cases[] = {
      {wire::ManageKind::AccountBanLifted, &byAccount, 8},
      {wire::ManageKind::IpBanLifted, &byAddress, 10},
      {wire::ManageKind::AccountBanLifted, &kicked, 6},  // only the ten minutes were running
  };
  for (const Case& c : cases) {
    const bool account = c.sent == wire::ManageKind::AccountBanLifted;
    Handle(owner, 301, lift(owner, c.sent, account ? c.user->id : 0, account ? 0 : c.user->at.address));
    // Exactly one delivery follows each lift, and it goes to the owner. The lifted user and the
    // room hear nothing.
    ASSERT_EQ(last_.size(), 1u) << c.user->id;
    const auto answer = Find(last_, owner.at, 1051);
    ASSERT_TRUE(answer) << c.user->id;
    EXPECT_EQ(testing::U8(*answer, 12), c.answered);
    EXPECT_EQ(testing::I32(*answer, 13), owner.id);
    // An account lift echoes the user's id at offset 21 and zero at 25; an address lift echoes
    // zero and the address.
    EXPECT_EQ(testing::I32(*answer, 21), account ? c.user->id : 0);
    EXPECT_EQ(static_cast<std::uint32_t>(testing::I32(*answer, 25)), account ? 0u : c.user->at.address);
    // He comes back in at once.
    const auto s = sessions_.Find(c.user->id);
    sessions_.MarkAdmitted(c.user->id, s->key, 301);
    Handle(*c.user, 301, Request(20, 1001, c.user->id, s->key, 301));
    const auto login = Find(last_, c.user->at, 1002);
    ASSERT_TRUE(login);
    EXPECT_EQ(testing::U8(*login, 1359), 0) << c.user->id;
  }
  EXPECT_TRUE(storage_.Rooms().Bans(day_).empty());
}

TEST_F(RoomCoreTest, ATemporaryManagerActsOnlyOnMembersWithoutAFlag) {
  const User owner = Enter(10002, 301, 5002);
  const User manager = Enter(10005, 301, 5005);  // a manager of room 301
  const User temp = Enter(10001, 301, 5001);
  const User other = Enter(10003, 301, 5003);
  const User member = Enter(10006, 301, 5006);
  // Two temporary managers are appointed, so one can be tried against the other.
  Handle(owner, 301, ManageRecord(owner, wire::ManageKind::AppointTempManager, temp.id));
  Handle(owner, 301, ManageRecord(owner, wire::ManageKind::AppointTempManager, other.id));
  ASSERT_EQ(core_.MemberOf(301, other.id)->mngFlag, wire::TUserRoomState::kTemporaryManager);

  // Neither the manager nor another temporary manager.
  Handle(temp, 301, ManageRecord(temp, wire::ManageKind::Kick, manager.id));
  EXPECT_TRUE(core_.MemberOf(301, manager.id));
  // His dismissal of the other temporary manager leaves that flag in place.
  Handle(temp, 301, ManageRecord(temp, wire::ManageKind::DismissTempManager, other.id));
  EXPECT_EQ(core_.MemberOf(301, other.id)->mngFlag, wire::TUserRoomState::kTemporaryManager);
  // A member without a flag; and the manager dismisses a temporary manager.
  Handle(temp, 301, ManageRecord(temp, wire::ManageKind::Kick, member.id));
  EXPECT_FALSE(core_.MemberOf(301, member.id));
  Handle(manager, 301, ManageRecord(manager, wire::ManageKind::DismissTempManager, other.id));
  EXPECT_EQ(core_.MemberOf(301, other.id)->mngFlag, 0);
}

}  // namespace
}  // namespace orv::server::room
