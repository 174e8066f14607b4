/*
 * Checks TBigRoomNetMng, which turns room requests into byte records for the room's UDP port and
 * keeps the presence going. The loopback fixture sends through a real packet client to a peer and
 * compares each received record, byte for byte, with one built by Bytes at fixed offsets, plus the
 * client's address, port and resend count. The offline fixture drives a fake client, a fake
 * presence socket and a settable millisecond clock to check Tick's presence timing across the
 * 32-bit wrap and the connect-then-signal order. It also checks refusals for an unknown server,
 * port zero, an inactive client and oversized payloads.
 */
#include "protocol/big_room_net_mng.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "manager_test_env.h"
#include "wire/gbk.h"
#include "wire/record.h"
#include "wire/records/room_relay.h"

namespace orv::protocol {
namespace {

using orv::testing::FakePacketClient;
using testing::Bytes;
using testing::Peer;
using testing::Session;

// Sender-block values that WithSender writes into every expected record, and that the Session
// fixture is taken to carry for server, room, user and key.
constexpr std::int32_t kServerId = 0x0A0B0C0D;
constexpr std::int32_t kRoomId = 305;
constexpr std::int32_t kUserId = 10001;
constexpr std::int32_t kKey = 0x5A5A1234;

// Chat and notice texts go out GBK-encoded, so expected payloads are converted the same way before
// comparing.
std::string gbk(const char* utf8) { return wire::utf8ToGbk(utf8); }

// Zero-filled record of `size` bytes, with the command at 0 and the sender block at 4..19 (server,
// room, user, key), so payloads start at offset 20. For example, WithSender(20, 1001) is the whole
// EnterRoom record.
Bytes WithSender(std::size_t size, std::int32_t cmd) {
  Bytes b(size);
  b.i32(0, cmd).i32(4, kServerId).i32(8, kRoomId).i32(12, kUserId).i32(16, kKey);
  return b;
}

// Stands in for the TCP presence connection.
struct FakePresenceSocket final : IPresenceSocket {
  struct State {
    bool connected = false;
    int connects = 0;
    int signalsSent = 0;
    int closes = 0;
    QString host;
    std::uint16_t port = 0;
  };
  explicit FakePresenceSocket(std::shared_ptr<State> s) : state(std::move(s)) {}
  void Connect(const QString& host, std::uint16_t port) override {
    ++state->connects;
    state->host = host;
    state->port = port;
  }
  bool IsConnected() const override { return state->connected; }
  void SendSignal() override { ++state->signalsSent; }
  void Close() override { ++state->closes; }
  std::shared_ptr<State> state;
};

// A room manager whose packet client really sends, on loopback, to a room peer.
class RoomLoopbackTest : public ::testing::Test {
 protected:
  // The peer must be listening first, because its port is written into the session before the
  // manager is built. Each pause is logged instead of sleeping.
  void SetUp() override {
    ASSERT_TRUE(room_.Up());
    s_.session->RoomInfo.roomPort = room_.Port();
    RoomNetParts parts;
    parts.client = client_;
    parts.presenceSocket = std::make_unique<FakePresenceSocket>(presence_);
    parts.pause = [this](int ms) { log_.push_back("pause " + std::to_string(ms)); };
    mng_ = std::make_unique<TBigRoomNetMng>(*s_.cfg, *s_.session, std::move(parts));
  }

  // Waits for the room peer to hold `n` records in all.
  std::vector<std::string> Received(std::size_t n) {
    // The peer keeps every record received in the test, so `n` is a running total and back() is
    // the newest record.
    EXPECT_TRUE(room_.inbox.WaitForCount(n));
    return room_.Records();
  }

  Session s_;
  Peer room_;
  std::shared_ptr<FakePacketClient> client_ = testing::LoopbackClient();
  std::shared_ptr<FakePresenceSocket::State> presence_ = std::make_shared<FakePresenceSocket::State>();
  std::vector<std::string> log_;
  std::unique_ptr<TBigRoomNetMng> mng_;
};

struct RoomCase {
  const char* name;
  std::function<bool(TBigRoomNetMng&)> call;
  std::string expected;
  // All listed cases expect the same resend count unless they set their own.
  std::int32_t resendCount = 60;
};

TEST_F(RoomLoopbackTest, EveryRequestLeavesByteForByteForTheRoomPort) {
  wire::TRoomInfo room;
  room.roomId = kRoomId;
  room.roomName = "room";
  room.roomPort = 4000;
  wire::TRoomAnnouncements notes;
  // Only entry 1 is filled, so SaveRoomExtra's expected bytes show where the second entry begins
  // (offset 240).
  notes.entries[1].used = 1;
  notes.entries[1].roomId = kRoomId;
  notes.entries[1].authorId = kUserId;
  notes.entries[1].text = "公告";
  wire::TRoomLists lists;
  lists.roomId = kRoomId;
  // Each list holds 50 four-byte ids: managers span 24..223, the blacklist starts at 224 and
  // ticketFree[0] at 424, so ticketFree[1] sits at 428, and 424 + 200 gives the record size of
  // 624.
  lists.managers[0] = 11;
  lists.blacklist[0] = 22;
  lists.ticketFree[1] = 33;

  // In the SendChat rows, the u16 at 28 is the GBK byte count and the text is followed by one zero
  // byte. "hi你" is 2 + 2 = 4 bytes, so the record is 30 + 4 + 1 = 35. The VideoConnMessage row is
  // a 1041 relay whose 21-byte payload starts at 62, giving 83.
  const std::vector<RoomCase> cases = {
      {"EnterRoom", [](TBigRoomNetMng& m) { return m.EnterRoom(); }, WithSender(20, 1001)},
      {"RelayToUser", [](TBigRoomNetMng& m) { return m.RelayToUser(20002, "xyz", 3); },
       WithSender(65, 1041).i32(20, 20002).i32(56, 3).u16(60, 3).raw(62, "xyz")},
      {"SendChat", [](TBigRoomNetMng& m) { return m.SendChat(20002, QStringLiteral("hi你"), 1, 0, 1, 0); },
       WithSender(35, 1042).i32(20, 20002).u8(24, 1).u8(26, 1).u16(28, 4).raw(30, gbk("hi你"))},
      {"SendChat keeps the flags in the caller's order",
       [](TBigRoomNetMng& m) { return m.SendChat(0, QStringLiteral("a"), 4, 3, 2, 1); },
       WithSender(32, 1042).u8(24, 4).u8(25, 3).u8(26, 2).u8(27, 1).u16(28, 1).raw(30, "a")},
      {"SendPlacard", [](TBigRoomNetMng& m) { return m.SendPlacard(QStringLiteral("告示")); },
       WithSender(28, 1047).i32(20, 4).raw(24, gbk("告示"))},
      {"SetHidden", [](TBigRoomNetMng& m) { return m.SetHidden(1); }, WithSender(21, 1048).u8(20, 1)},
      {"ManageUser has the user at 13 and the key at 17",
       [](TBigRoomNetMng& m) { return m.ManageUser(9, 20002, 0x0100007F, 6); },
       Bytes(33)
           .i32(0, 1051)
           .i32(4, kServerId)
           .i32(8, kRoomId)
           .u8(12, 9)
           .i32(13, kUserId)
           .i32(17, kKey)
           .i32(21, 20002)
           .i32(25, 0x0100007F)
           .i32(29, 6)},
      {"MicRequest", [](TBigRoomNetMng& m) { return m.MicRequest(5, 4321); },
       WithSender(25, 2131).u8(20, 5).i32(21, 4321)},
      {"PrivateVideoRequest", [](TBigRoomNetMng& m) { return m.PrivateVideoRequest(20002, 77); },
       WithSender(28, 2133).i32(20, 20002).i32(24, 77)},
      {"PrivateVideoAnswer has no sender block",
       [](TBigRoomNetMng& m) { return m.PrivateVideoAnswer(20002, kUserId, 3); },
       Bytes(25).i32(0, 2134).i32(4, kServerId).i32(8, kRoomId).i32(12, 20002).i32(16, kUserId).u8(20, 3)},
      {"SaveRoomInfo", [&](TBigRoomNetMng& m) { return m.SaveRoomInfo(room); },
       WithSender(788, 4031).i32(20, kRoomId).text(37, "room").u16(786, 4000)},
      {"RequestRoomExtra", [](TBigRoomNetMng& m) { return m.RequestRoomExtra(); }, WithSender(20, 4051)},
      {"SaveRoomExtra", [&](TBigRoomNetMng& m) { return m.SaveRoomExtra(notes); },
       WithSender(888, 4053).i32(240, 1).i32(244, kRoomId).i32(248, kUserId).text(252, gbk("公告"))},
      {"RequestRoomTable2", [](TBigRoomNetMng& m) { return m.RequestRoomTable2(); }, WithSender(20, 4063)},
      {"SaveRoomTable2", [&](TBigRoomNetMng& m) { return m.SaveRoomTable2(lists); },
       WithSender(624, 4065).i32(20, kRoomId).i32(24, 11).i32(224, 22).i32(428, 33)},
      {"RequestGiftLog", [](TBigRoomNetMng& m) { return m.RequestGiftLog(1); }, WithSender(21, 5006).u8(20, 1)},
      {"VideoConnMessage is relayed to its target", [](TBigRoomNetMng& m) { return m.VideoConnMessage(20002, 1); },
       WithSender(83, 1041)
           .i32(20, 20002)
           .i32(56, 3)
           .u16(60, 21)
           .i32(62, 13001)
           .i32(70, kRoomId)
           .i32(74, kUserId)
           .i32(78, 20002)
           .u8(82, 1)},
  };

  // `count` tracks how many records the peer should hold after each case, since Received takes a
  // cumulative total.
  std::size_t count = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared per case so Sent() reports this call only; exactly one send is expected for each
    // request.
    client_->ClearSent();
    ASSERT_TRUE(c.call(*mng_));
    EXPECT_EQ(Received(++count).back(), c.expected);
    const auto calls = client_->Sent();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].address, transport::testing::Loopback());
    // The port comes from the session's room info, set in SetUp to the peer's port.
    EXPECT_EQ(calls[0].port, room_.Port());
    EXPECT_EQ(calls[0].resendCount, c.resendCount);
  }
}

TEST_F(RoomLoopbackTest, EveryRecordCarriesTheRoomInUseAtSendingTime) {
  // Changed after the manager was built, yet offset 8 of the record carries 306, so the room id is
  // read when sending, not kept from construction.
  s_.session->RoomInfo.roomId = 306;
  ASSERT_TRUE(mng_->RequestRoomExtra());
  EXPECT_EQ(Received(1)[0], WithSender(20, 4051).i32(8, 306).str());
}

TEST_F(RoomLoopbackTest, LeaveRoomGoesOutFiveTimesWithPausesBetweenAndLeavesEvenWhenReleasedAtOnce) {
  client_->ClearSent();
  ASSERT_TRUE(mng_->LeaveRoom());
  const auto calls = client_->Sent();
  // Five copies with a resend count of 1 each, and pauses of 5 ms only between them: five sends
  // have four gaps.
  ASSERT_EQ(calls.size(), 5u);
  for (const auto& c : calls) EXPECT_EQ(c.resendCount, 1);
  EXPECT_EQ(log_, std::vector<std::string>(4, "pause 5"));
  // All five records still reach the peer after the manager is gone, and the presence socket has
  // been closed exactly once by then.
  mng_.reset();  // the room window frees the manager right after the leave
  for (const auto& rec : Received(5)) EXPECT_EQ(rec, WithSender(20, 1003).str());
  EXPECT_EQ(presence_->closes, 1);
}

// The presence asks for acknowledgement: the room window watches them.
TEST_F(RoomLoopbackTest, PresenceAsksForAcknowledgement) {
  // Port zero keeps the TCP socket out of this test, leaving only the UDP presence record with its
  // resend count of 2.
  s_.cfg->TcpShakPort = 0;
  client_->ClearSent();
  ASSERT_TRUE(mng_->Presence());
  EXPECT_EQ(Received(1)[0], WithSender(20, 1004).str());
  ASSERT_EQ(client_->Sent().size(), 1u);
  EXPECT_EQ(client_->Sent()[0].resendCount, 2);
}

// The limit is counted in GBK bytes, not characters or UTF-8 bytes: 400 CJK characters are 800 GBK
// bytes and pass, although they are 1200 in UTF-8.
TEST_F(RoomLoopbackTest, AChatTextIsLimitedTo800GbkBytes) {
  struct Case {
    const char* name;
    QString text;
    bool sent;
  };
  const std::vector<Case> cases = {
      {"800 ASCII bytes", QString(800, QLatin1Char('a')), true},
      {"801 ASCII bytes", QString(801, QLatin1Char('a')), false},
      {"400 Chinese characters (800 GBK bytes, 1200 UTF-8 bytes)", QString(400, QChar(0x4E2D)), true},
      {"401 Chinese characters", QString(401, QChar(0x4E2D)), false},
  };
  std::size_t count = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    client_->ClearSent();
    // A refused text returns false and sends nothing at all.
    EXPECT_EQ(mng_->SendChat(0, c.text, 1, 0, 0, 0), c.sent);
    EXPECT_EQ(client_->Sent().size(), c.sent ? 1u : 0u);
    if (!c.sent) continue;
    const std::string rec = Received(++count).back();
    // A full text gives 30 header bytes, then 800 text bytes, then one closing zero: 831.
    ASSERT_EQ(rec.size(), 831u);
    EXPECT_EQ(rec.substr(30, 800), gbk(c.text.toUtf8().constData()));
    EXPECT_EQ(rec[830], '\0');
  }
  // Refused texts never reach the peer, so the peer holds exactly the accepted ones.
  EXPECT_EQ(room_.Records().size(), count);
}

// The periodic signal and the rest need no network.
class RoomOfflineTest : public ::testing::Test {
 protected:
  // No peer is needed: the ports are plain numbers, the clock reads now_, and pauses do nothing.
  void SetUp() override {
    s_.session->RoomInfo.roomPort = 7003;
    s_.cfg->TcpShakPort = 7004;
    RoomNetParts parts;
    parts.client = client_;
    parts.presenceSocket = std::make_unique<FakePresenceSocket>(presence_);
    parts.clock = [this] { return now_; };
    parts.pause = [](int) {};
    mng_ = std::make_unique<TBigRoomNetMng>(*s_.cfg, *s_.session, std::move(parts));
  }

  // The clock readings at which a presence record went out.
  std::vector<std::uint32_t> TickEverySecond(int seconds) {
    // Ticks once per simulated second, moving the clock 1000 ms after each tick, and collects the
    // clock readings at which a 1004 record was sent.
    std::vector<std::uint32_t> sentAt;
    for (int i = 0; i < seconds; ++i) {
      client_->ClearSent();
      mng_->Tick();
      for (const auto& c : client_->Sent()) {
        if (wire::peekCmd(wire::view(c.record)) == 1004) sentAt.push_back(now_);
      }
      now_ += 1000;
    }
    return sentAt;
  }

  Session s_;
  std::shared_ptr<FakePacketClient> client_ = std::make_shared<FakePacketClient>();
  std::shared_ptr<FakePresenceSocket::State> presence_ = std::make_shared<FakePresenceSocket::State>();
  std::uint32_t now_ = 1'000'000;
  std::unique_ptr<TBigRoomNetMng> mng_;
};

TEST_F(RoomOfflineTest, TickSendsNothingWhilePresenceIsOff) {
  // With PresenceOn at 0, sixty ticks send no record and never open the socket.
  s_.session->PresenceOn = 0;
  EXPECT_TRUE(TickEverySecond(60).empty());
  EXPECT_EQ(presence_->connects, 0);
}

TEST_F(RoomOfflineTest, TickEverySecondSendsOnePresenceAboutEveryTenSeconds) {
  struct Case {
    const char* name;
    std::uint32_t start;
  };
  // The second start crosses the wrap of the 32-bit tick.
  for (const Case& c : {Case{"plain", 1'000'000u}, Case{"across the wrap", 0xFFFFFFFFu - 30'500u}}) {
    SCOPED_TRACE(c.name);
    // Called again to build a fresh manager with no last-presence tick for each case.
    SetUp();
    s_.session->PresenceOn = 1;
    now_ = c.start;
    const auto sentAt = TickEverySecond(100);
    ASSERT_EQ(sentAt.size(), 10u);
    EXPECT_EQ(sentAt.front(), c.start);
    for (std::size_t i = 1; i < sentAt.size(); ++i) EXPECT_EQ(sentAt[i] - sentAt[i - 1], 11'000u);
    EXPECT_EQ(mng_->LastPresenceTick(), sentAt.back());
  }
}

// The room window's timer sleeps until the presence is due instead of waking
// every second: each wake sends one presence, 10 s apart, across the wrap too.
TEST_F(RoomOfflineTest, WakingWhenThePresenceIsDueSendsOnePresencePerWake) {
  for (std::uint32_t start : {1'000'000u, 0xFFFFFFFFu - 30'500u}) {
    SCOPED_TRACE(start);
    SetUp();
    s_.session->PresenceOn = 1;
    now_ = start;
    mng_->Tick();  // the first presence
    const std::uint32_t first = mng_->LastPresenceTick();
    // 10 001 means "due once more than 10 000 ms have passed"; the untouched Tick at exactly 10 s
    // below proves the boundary.
    EXPECT_EQ(mng_->MillisecondsToPresence(), 10'001u);
    now_ += 4'000;
    EXPECT_EQ(mng_->MillisecondsToPresence(), 6'001u);
    now_ += 6'000;
    EXPECT_EQ(mng_->MillisecondsToPresence(), 1u);  // exactly 10 s: not yet
    mng_->Tick();
    EXPECT_EQ(mng_->LastPresenceTick(), first);
    now_ += 1;
    EXPECT_EQ(mng_->MillisecondsToPresence(), 0u);
    int wakes = 0;
    std::uint32_t last = first;
    // Each pass is one wake, jumping the clock by the returned delay. Because that delay is always
    // the full 10 001 after a send, every wake sends, and five presences take five wakes.
    for (int presences = 0; presences < 5; ++wakes) {
      mng_->Tick();
      if (mng_->LastPresenceTick() != last) {
        EXPECT_EQ(mng_->LastPresenceTick() - last, 10'001u);
        last = mng_->LastPresenceTick();
        ++presences;
      }
      now_ += mng_->MillisecondsToPresence();
    }
    EXPECT_EQ(wakes, 5);
  }
}

// The first call only opens the TCP connection, on TcpShakPort 7004. Only calls made while the
// socket reports itself connected send the signal.
TEST_F(RoomOfflineTest, TheFirstPresenceOnlyConnectsTheFollowingOnesSendTheSignal) {
  ASSERT_TRUE(mng_->Presence());
  EXPECT_EQ(presence_->connects, 1);
  EXPECT_EQ(presence_->host, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(presence_->port, 7004);
  EXPECT_EQ(presence_->signalsSent, 0);

  presence_->connected = true;
  ASSERT_TRUE(mng_->Presence());
  ASSERT_TRUE(mng_->Presence());
  EXPECT_EQ(presence_->connects, 1);
  EXPECT_EQ(presence_->signalsSent, 2);

  // A dropped connection is opened again by the next presence.
  presence_->connected = false;
  // With the socket no longer connected, this call connects again instead of signalling.
  ASSERT_TRUE(mng_->Presence());
  EXPECT_EQ(presence_->connects, 2);
  EXPECT_EQ(presence_->signalsSent, 2);
}

TEST_F(RoomOfflineTest, NoConnectionIsTriedToAnUnresolvedServerOrPortZero) {
  // Port zero only skips the TCP connect; this presence record still goes out and is the one
  // counted at the end.
  s_.cfg->TcpShakPort = 0;
  mng_->Presence();
  s_.cfg->TcpShakPort = 7004;
  // With no address in either form, neither the presence nor EnterRoom sends anything.
  s_.cfg->ServerIp = 0;
  s_.cfg->ServerIpText.clear();
  EXPECT_FALSE(mng_->Presence());  // nor a record to address 0
  EXPECT_EQ(presence_->connects, 0);
  EXPECT_FALSE(mng_->EnterRoom());
  s_.cfg->ServerIp = testing::Address("10.1.2.3");
  // A known server with room port zero also refuses EnterRoom.
  s_.session->RoomInfo.roomPort = 0;
  EXPECT_FALSE(mng_->EnterRoom());
  ASSERT_EQ(client_->Sent().size(), 1u);  // the one presence record with a known server
}

TEST_F(RoomOfflineTest, SetActiveReachesTheClientAndIsKept) {
  // The manager starts active, and SetActive is passed through to the client; while inactive,
  // EnterRoom fails.
  EXPECT_EQ(mng_->Active(), 1);
  EXPECT_TRUE(client_->IsActive());
  mng_->SetActive(0);
  EXPECT_EQ(mng_->Active(), 0);
  EXPECT_FALSE(client_->IsActive());
  EXPECT_FALSE(mng_->EnterRoom());
  mng_->SetActive(1);
  EXPECT_TRUE(mng_->EnterRoom());
}

TEST_F(RoomOfflineTest, ARelayPayloadTooLongForOneDatagramIsNotSent) {
  // One byte over kMaxPayload, a null pointer and a negative length are each refused without
  // sending; exactly kMaxPayload is accepted.
  std::vector<std::uint8_t> payload(wire::RelayToUser::kMaxPayload + 1, 7);
  EXPECT_FALSE(mng_->RelayToUser(1, payload.data(), static_cast<std::int32_t>(payload.size())));
  EXPECT_FALSE(mng_->RelayToUser(1, nullptr, 5));
  EXPECT_FALSE(mng_->RelayToUser(1, payload.data(), -1));
  EXPECT_TRUE(client_->Sent().empty());
  payload.pop_back();
  EXPECT_TRUE(mng_->RelayToUser(1, payload.data(), static_cast<std::int32_t>(payload.size())));
}

}  // namespace
}  // namespace orv::protocol
