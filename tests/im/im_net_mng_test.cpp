// The IM network manager: every request byte for byte at a peer on loopback,
// the periodic state query and keep-alive on an injected clock, the five
// logouts, and the receive path that hands on only the IM server's datagrams.
#include "im/im_net_mng.h"

#include <gtest/gtest.h>

#include <QString>
#include <cstring>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "im/forged_sender.h"
#include "im/le_bytes.h"
#include "support/fake_packet_client.h"
#include "transport/loopback_helpers.h"

namespace orv::im {
namespace {

using orv::testing::FakePacketClient;
using orv::testing::LeBytes;
using orv::testing::SentRecord;
using transport::PackUdpClient;
using transport::testing::FastOptions;
using transport::testing::Inbox;
using transport::testing::Loopback;

using Bytes = std::vector<std::uint8_t>;

constexpr std::int32_t kOwnId = 42;
constexpr std::int32_t kFriend = 77;
constexpr std::int32_t kSessionKey = 0x0A0B0C0D;
const QString kNick = QString::fromUtf8("小明");
const std::string kNickGbk = "\xD0\xA1\xC3\xF7";
constexpr double kSentAt = 45000.75;

Bytes AsBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::int32_t CommandOf(const Bytes& b) {
  std::int32_t cmd = 0;
  if (b.size() >= 4) std::memcpy(&cmd, b.data(), 4);
  return cmd;
}

TIMNetMng::Guid GuidFrom(std::uint8_t first) {
  TIMNetMng::Guid g{};
  std::iota(g.begin(), g.end(), first);
  return g;
}

wire::TIMStateQuery QueryFor(std::vector<std::int32_t> ids) {
  wire::TIMStateQuery q;
  // What the friend list prepared; the manager fills in its own head again.
  q.userId = 999;
  q.sessionKey = 555;
  q.queryByte = 9;
  q.friendIds = std::move(ids);
  return q;
}

// One request: what the window calls and the datagram that must leave.
struct RequestCase {
  const char* name;
  std::function<void(TIMNetMng&)> send;
  std::function<Bytes(std::int32_t sessionKey)> expected;
  std::int32_t resendCount;
};

Bytes SessionOnly(std::int32_t cmd, std::int32_t key) { return LeBytes().i32(cmd).i32(0).i32(kOwnId).i32(key); }

Bytes WithFriend(std::int32_t cmd, std::int32_t key) {
  return LeBytes().i32(cmd).i32(0).i32(kOwnId).i32(key).i32(kFriend);
}

Bytes ChatText(std::int32_t key, const std::string& gbk) {
  return LeBytes()
      .i32(4010)
      .i32(0)
      .i32(kOwnId)
      .i32(key)
      .i32(kFriend)
      .zeros(4)
      .f64(kSentAt)
      .u16(static_cast<std::uint16_t>(gbk.size()))
      .raw(gbk)
      .zeros(5);
}

std::vector<RequestCase> RequestCases() {
  const std::string zhong = "\xD6\xD0";  // 中 in GBK
  std::string fourHundredZhong;
  for (int i = 0; i < 400; ++i) fourHundredZhong += zhong;
  return {
      {"login", [](TIMNetMng& m) { m.SendLogin(kOwnId, "secret", 1); },
       [](std::int32_t) -> Bytes {
         return LeBytes().i32(1011).i32(0).i32(kOwnId).shortText(40, "secret").zeros(19).u8(1).zeros(7);
       },
       2000},
      {"login with a password cut to 40 bytes", [](TIMNetMng& m) { m.SendLogin(kOwnId, QString(45, 'p'), 1); },
       [](std::int32_t) -> Bytes {
         return LeBytes().i32(1011).i32(0).i32(kOwnId).shortText(40, std::string(40, 'p')).zeros(19).u8(1).zeros(7);
       },
       2000},
      {"state query for three friends",
       [](TIMNetMng& m) {
         m.SendStateQuery(1, QueryFor({7, 8, 9}));
       },
       [](std::int32_t k) -> Bytes {
         return LeBytes().i32(1021).i32(0).i32(kOwnId).i32(k).u16(3).u8(1).u8(0).i32(7).i32(8).i32(9);
       },
       1},
      {"state query without friends is 20 bytes", [](TIMNetMng& m) { m.SendStateQuery(1, QueryFor({})); },
       [](std::int32_t k) -> Bytes { return LeBytes().i32(1021).i32(0).i32(kOwnId).i32(k).u16(0).u8(1).u8(0); }, 1},
      {"friend list request", [](TIMNetMng& m) { m.SendGetFriends(); },
       [](std::int32_t k) { return SessionOnly(2001, k); }, 160},
      {"friend request", [](TIMNetMng& m) { m.SendAddFriend(kFriend); },
       [](std::int32_t k) -> Bytes {
         return LeBytes().i32(2031).i32(0).i32(kOwnId).shortText(16, kNickGbk).zeros(3).i32(k).i32(kFriend);
       },
       160},
      {"answer to a friend request", [](TIMNetMng& m) { m.SendAddFriendReply(kFriend, 1); },
       [](std::int32_t k) -> Bytes {
         return LeBytes()
             .i32(2032)
             .i32(0)
             .i32(kOwnId)
             .i32(k)
             .i32(kFriend)
             .i32(kOwnId)
             .shortText(16, kNickGbk)
             .u8(1)
             .zeros(2);
       },
       160},
      {"delete friend", [](TIMNetMng& m) { m.SendDeleteFriend(kFriend); },
       [](std::int32_t k) { return WithFriend(2041, k); }, 160},
      {"chat text", [](TIMNetMng& m) { m.SendText(kFriend, "hi", kSentAt); },
       [](std::int32_t k) { return ChatText(k, "hi"); }, 160},
      {"chat text of 800 bytes leaves as 839", [](TIMNetMng& m) { m.SendText(kFriend, QString(800, 'x'), kSentAt); },
       [](std::int32_t k) { return ChatText(k, std::string(800, 'x')); }, 160},
      {"chat text of 800 GBK bytes in 1200 UTF-8 bytes leaves as 839",
       [](TIMNetMng& m) { m.SendText(kFriend, QString(400, QChar(0x4E2D)), kSentAt); },
       [fourHundredZhong](std::int32_t k) { return ChatText(k, fourHundredZhong); }, 160},
      {"keep-alive", [](TIMNetMng& m) { m.SendKeepAlive(); }, [](std::int32_t k) { return SessionOnly(4201, k); }, 160},
      {"video invitation", [](TIMNetMng& m) { m.SendVideoInvite(kFriend, GuidFrom(0), GuidFrom(100)); },
       [](std::int32_t k) -> Bytes {
         LeBytes b;
         b.i32(4301).i32(0).i32(kOwnId).i32(k).i32(kFriend);
         for (int i = 0; i < 16; ++i) b.u8(static_cast<std::uint8_t>(i));
         for (int i = 0; i < 16; ++i) b.u8(static_cast<std::uint8_t>(100 + i));
         return b;
       },
       160},
      {"answer to a video invitation", [](TIMNetMng& m) { m.SendVideoReply(kFriend, 1); },
       [](std::int32_t k) -> Bytes {
         return LeBytes().i32(4302).i32(0).i32(kOwnId).i32(k).i32(kFriend).u8(1).zeros(3);
       },
       160},
      {"video stop", [](TIMNetMng& m) { m.SendVideoStop(kFriend); }, [](std::int32_t k) { return WithFriend(4303, k); },
       160},
      {"gift", [](TIMNetMng& m) { m.SendGift(kFriend, 5, 3); },
       [](std::int32_t k) -> Bytes {
         return LeBytes().i32(4501).i32(0).i32(kOwnId).i32(k).i32(kFriend).u8(5).zeros(3).i32(3);
       },
       160},
  };
}

// The manager on a real packet client, talking to a peer on 127.0.0.1; the
// recorder in between shows what was handed over and with which resend count.
class ImOnLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    peer = std::make_unique<PackUdpClient>(FastOptions());
    peer->SetReceiveHandler(serverInbox.Handler());
    peer->SetActive(1);
    ASSERT_TRUE(peer->IsActive());
    cfg.ServerIP = Loopback();
    cfg.ServerPort = peer->LocalPort();
    cfg.OwnUser = TIMOwnUser{kOwnId, kNick};
    local = std::make_shared<PackUdpClient>(FastOptions());
    recorder = std::make_shared<FakePacketClient>(local);
    mng = std::make_unique<TIMNetMng>(
        cfg, recorder, [this] { return now; }, [this](int ms) { pauses.push_back(ms); });
    ASSERT_TRUE(local->IsActive());
  }

  // Waits until the peer holds `count` records and returns them.
  std::vector<Bytes> Arrived(std::size_t count) {
    EXPECT_TRUE(serverInbox.WaitForCount(count));
    std::vector<Bytes> out;
    for (const auto& r : serverInbox.Items()) out.push_back(AsBytes(r.record));
    return out;
  }

  TIMCFG cfg;
  Inbox serverInbox;
  std::unique_ptr<PackUdpClient> peer;
  std::shared_ptr<PackUdpClient> local;
  std::shared_ptr<FakePacketClient> recorder;
  std::unique_ptr<TIMNetMng> mng;
  std::uint32_t now = 0;
  std::vector<int> pauses;
};

// Each request once before the login answer (session key 0 everywhere) and
// once after it.
TEST_F(ImOnLoopback, EveryRequestArrivesByteForByteWithItsResendCount) {
  std::size_t arrived = 0;
  for (const std::int32_t key : {0, kSessionKey}) {
    cfg.SessionKey = key;
    cfg.LoggedIn = key != 0;
    for (const RequestCase& c : RequestCases()) {
      SCOPED_TRACE(std::string(c.name) + (key ? " after login" : " before login"));
      recorder->ClearSent();
      c.send(*mng);
      const Bytes expected = c.expected(key);
      const std::vector<SentRecord> sent = recorder->Sent();
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0].address, Loopback());
      EXPECT_EQ(sent[0].port, peer->LocalPort());
      EXPECT_EQ(sent[0].resendCount, c.resendCount);
      EXPECT_EQ(sent[0].record, expected);
      const std::vector<Bytes> all = Arrived(++arrived);
      ASSERT_EQ(all.size(), arrived);
      EXPECT_EQ(all.back(), expected);
    }
  }
}

TEST_F(ImOnLoopback, LogoutSendsExactlyFiveCopiesTwoMillisecondsApart) {
  cfg.SessionKey = kSessionKey;
  EXPECT_EQ(mng->SendLogout(), 5);
  EXPECT_EQ(pauses, (std::vector<int>{2, 2, 2, 2}));
  const Bytes logout = SessionOnly(1013, kSessionKey);
  for (const SentRecord& s : recorder->Sent()) EXPECT_EQ(s.resendCount, 1);
  ASSERT_EQ(recorder->Sent().size(), 5u);

  // A marker sent afterwards arrives after every logout on loopback.
  mng->SendGetFriends();
  const std::vector<Bytes> all = Arrived(6);
  ASSERT_EQ(all.size(), 6u);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(all[i], logout) << i;
  EXPECT_EQ(CommandOf(all[5]), 2001);
}

// A datagram from 127.0.0.2 is refused; one from the server's address goes
// on to the window with its source.
TEST_F(ImOnLoopback, ForgedSourceIsRefusedAndTheServerIsHeard) {
  Inbox window;
  mng->SetReceiveHandler(window.Handler());
  mng->SendLogin(kOwnId, "secret", 1);  // the server's address becomes one the manager talks to
  ASSERT_TRUE(serverInbox.WaitForCount(1));

  ASSERT_TRUE(orv::testing::SendEnvelopedFrom("127.0.0.2", local->LocalPort(), "forged"));
  ASSERT_TRUE(orv::testing::SendEnvelopedFrom("127.0.0.1", local->LocalPort(), "genuine"));
  ASSERT_TRUE(window.WaitForCount(1));
  EXPECT_EQ(window.Items().front().record, "genuine");
  EXPECT_EQ(window.Items().front().address, Loopback());
  EXPECT_EQ(window.Offers(), 1);
  const auto counters = local->Counters().channel;
  EXPECT_EQ(counters.plainRefused, 1u);  // the forged one reached the client and was refused
  EXPECT_EQ(counters.plainDelivered, 1u);
}

// ---------------------------------------------------------------- without sockets

class ImWithFakeClient : public ::testing::Test {
 protected:
  void SetUp() override {
    cfg.ServerIP = 0x0100007F;
    cfg.ServerPort = 12001;
    cfg.OwnUser = TIMOwnUser{kOwnId, kNick};
    mng = std::make_unique<TIMNetMng>(
        cfg, client, [this] { return now; }, [](int) {});
    mng->SetStateQueryBuilder([this] { return QueryFor(friends); });
  }

  void LogIn() {
    cfg.LoggedIn = true;
    cfg.SessionKey = kSessionKey;
  }

  std::vector<std::int32_t> Commands() const {
    std::vector<std::int32_t> out;
    for (const SentRecord& s : client->Sent()) out.push_back(CommandOf(s.record));
    return out;
  }

  TIMCFG cfg;
  std::shared_ptr<FakePacketClient> client = std::make_shared<FakePacketClient>();
  std::unique_ptr<TIMNetMng> mng;
  std::uint32_t now = 0;
  std::vector<std::int32_t> friends{7, 8};
};

TEST_F(ImWithFakeClient, CreationActivatesTheClientAndDestructionReleasesIt) {
  EXPECT_TRUE(client->IsActive());
  EXPECT_TRUE(client->HasHandler());
  mng.reset();
  EXPECT_FALSE(client->IsActive());
  EXPECT_FALSE(client->HasHandler());
}

TEST_F(ImWithFakeClient, TickDoesNothingBeforeTheLoginAnswer) {
  for (const std::uint32_t t : {0u, 10001u, 600001u, 0xFFFFFFFFu}) {
    now = t;
    mng->Tick();
  }
  EXPECT_TRUE(client->Sent().empty());
}

// Both periods measured with an unsigned difference of the tick count, strictly more than the period.
TEST_F(ImWithFakeClient, TickSendsStateQueryEveryTenSecondsAndKeepAliveEveryTenMinutes) {
  LogIn();
  struct Step {
    std::uint32_t now;
    bool query;
    bool keepAlive;
  };
  const Step steps[] = {
      {5, true, true},                               // the first Tick after the login answer sends both
      {5, false, false},     {10005, false, false},  // exactly 10000 ms: not yet
      {10006, true, false},  {20006, false, false},
      {20007, true, false},  {600005, true, false},  // exactly 600000 ms since the keep-alive: not yet
      {600006, false, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.now);
    client->ClearSent();
    now = s.now;
    mng->Tick();
    std::vector<std::int32_t> expected;
    if (s.query) expected.push_back(1021);
    if (s.keepAlive) expected.push_back(4201);
    EXPECT_EQ(Commands(), expected);
  }
}

TEST_F(ImWithFakeClient, TickPeriodsSurviveTheTickCountWrapping) {
  LogIn();
  now = 0xFFFFF000u;
  mng->Tick();
  client->ClearSent();
  now = 0x00001000u;  // 8192 ms later
  mng->Tick();
  EXPECT_TRUE(client->Sent().empty());
  now = 0x00001711u;  // 10001 ms later
  mng->Tick();
  EXPECT_EQ(Commands(), std::vector<std::int32_t>{1021});
}

// The first periodic packets go out on the first Tick after login even when
// the clock shows less than a period.
TEST_F(ImWithFakeClient, FirstTickAfterLoginSendsBothWhateverTheClockShows) {
  LogIn();
  now = 3;
  mng->Tick();
  EXPECT_EQ(Commands(), (std::vector<std::int32_t>{1021, 4201}));
}

TEST_F(ImWithFakeClient, TickQueriesTheFriendsOfTheFriendList) {
  LogIn();
  friends = {11, 12, 13};
  mng->Tick();
  ASSERT_FALSE(client->Sent().empty());
  EXPECT_EQ(client->Sent()[0].record,
            LeBytes().i32(1021).i32(0).i32(kOwnId).i32(kSessionKey).u16(3).u8(1).u8(0).i32(11).i32(12).i32(13).take());
}

// The count field is 16 bits and a datagram is bounded: a long friend list
// goes out in parts of at most 253 ids, none lost, in list order.
TEST_F(ImWithFakeClient, LongFriendListIsQueriedInParts) {
  LogIn();
  struct Case {
    std::size_t friends;
    std::vector<std::uint16_t> parts;
  };
  const Case cases[] = {{253, {253}}, {254, {253, 1}}, {600, {253, 253, 94}}, {70000, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.friends);
    std::vector<std::int32_t> ids(c.friends);
    std::iota(ids.begin(), ids.end(), 1000);
    client->ClearSent();
    mng->SendStateQuery(1, QueryFor(ids));
    std::vector<std::int32_t> seen;
    std::vector<std::uint16_t> counts;
    for (const SentRecord& s : client->Sent()) {
      ASSERT_EQ(CommandOf(s.record), 1021);
      std::uint16_t n = 0;
      std::memcpy(&n, s.record.data() + 16, 2);
      ASSERT_EQ(s.record.size(), 20u + 4u * n);
      counts.push_back(n);
      for (std::size_t i = 0; i < n; ++i) {
        std::int32_t id = 0;
        std::memcpy(&id, s.record.data() + 20 + 4 * i, 4);
        seen.push_back(id);
      }
    }
    EXPECT_EQ(seen, ids);
    if (!c.parts.empty()) {
      EXPECT_EQ(counts, c.parts);
    }
  }
}

// Texts are measured in GBK bytes: 800 go, 801 do not.
TEST_F(ImWithFakeClient, TextOfMoreThan800GbkBytesIsNotSent) {
  struct Case {
    QString text;
    bool sent;
  };
  const QString zhong(QChar(0x4E2D));
  const Case cases[] = {
      {QString(800, 'x'), true},          {QString(801, 'x'), false},   {zhong.repeated(399) + "ab", true},
      {zhong.repeated(400) + "a", false}, {zhong.repeated(401), false},
  };
  for (const Case& c : cases) {
    client->ClearSent();
    EXPECT_EQ(mng->SendText(kFriend, c.text, kSentAt), c.sent) << c.text.size();
    ASSERT_EQ(client->Sent().size(), c.sent ? 1u : 0u);
    if (c.sent) {
      EXPECT_EQ(client->Sent()[0].record.size(), 839u);
    }
  }
}

// Nothing goes out while the packet client is inactive, nor to a server that
// is not known yet (address or port 0).
TEST_F(ImWithFakeClient, NothingIsSentWhileInactiveOrWithoutServer) {
  LogIn();
  struct Setting {
    const char* name;
    std::function<void()> apply;
  };
  const Setting settings[] = {
      {"inactive", [this] { client->SetActive(0); }},
      {"no server address", [this] { cfg.ServerIP = 0; }},
      {"no server port", [this] { cfg.ServerPort = 0; }},
  };
  for (const Setting& s : settings) {
    SCOPED_TRACE(s.name);
    s.apply();
    for (const RequestCase& c : RequestCases()) c.send(*mng);
    EXPECT_EQ(mng->SendLogout(), 0);
    now += 700000;
    mng->Tick();
    std::uint8_t head[16] = {};
    EXPECT_FALSE(mng->SendPacket(head, 16, 1));
    EXPECT_TRUE(client->Sent().empty());
    client->SetActive(1);
    cfg.ServerIP = 0x0100007F;
    cfg.ServerPort = 12001;
  }
}

// Only what comes from the IM server reaches the window's handler; the
// handler's answer (a full queue refuses) goes back to the packet client.
TEST_F(ImWithFakeClient, ReceivePathHandsOnOnlyTheServersDatagrams) {
  const Bytes datagram = LeBytes().i32(4203).i32(0).i32(0);
  std::vector<std::uint32_t> heard;
  bool accept = true;
  mng->SetReceiveHandler([&](std::uint32_t address, std::uint16_t port, const std::uint8_t* data, std::int32_t n) {
    EXPECT_EQ(port, 12001);
    EXPECT_EQ(Bytes(data, data + n), datagram);
    heard.push_back(address);
    return accept;
  });

  // Before anything was sent no address is known.
  EXPECT_FALSE(client->Deliver(cfg.ServerIP, 12001, datagram));
  mng->SendLogin(kOwnId, "secret", 1);
  EXPECT_TRUE(client->Deliver(cfg.ServerIP, 12001, datagram));
  EXPECT_FALSE(client->Deliver(0x0900000A, 12001, datagram));  // another host
  accept = false;
  EXPECT_FALSE(client->Deliver(cfg.ServerIP, 12001, datagram));
  EXPECT_EQ(heard, (std::vector<std::uint32_t>{cfg.ServerIP, cfg.ServerIP}));

  mng->SetReceiveHandler(nullptr);  // dropped without a handler
  EXPECT_FALSE(client->Deliver(cfg.ServerIP, 12001, datagram));
  EXPECT_EQ(heard.size(), 2u);
}

TEST_F(ImWithFakeClient, RecordShorterThanTheHeadIsNotSent) {
  std::uint8_t record[16];
  std::fill(std::begin(record), std::end(record), std::uint8_t{0xEE});
  EXPECT_FALSE(mng->SendPacket(record, 11, 1));
  EXPECT_FALSE(mng->SendPacket(nullptr, 16, 1));
  EXPECT_TRUE(client->Sent().empty());
  // The header word is written as 0 whatever the caller left there.
  EXPECT_TRUE(mng->SendPacket(record, 16, 7));
  ASSERT_EQ(client->Sent().size(), 1u);
  EXPECT_EQ(client->Sent()[0].resendCount, 7);
  EXPECT_EQ(client->Sent()[0].record,
            LeBytes().raw(std::string(4, '\xEE')).zeros(4).raw(std::string(8, '\xEE')).take());
}

}  // namespace
}  // namespace orv::im
