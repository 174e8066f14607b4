#include "protocol/hall_net_mng.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "manager_test_env.h"
#include "wire/gbk.h"

namespace orv::protocol {
namespace {

using orv::testing::FakePacketClient;
using testing::Bytes;
using testing::Peer;
using testing::Session;

// These match the values the Session constructor writes into the session, so expected bytes built
// from them agree with what the manager reads.
constexpr std::int32_t kServerId = 0x0A0B0C0D;
constexpr std::int32_t kRoomId = 305;
constexpr std::int32_t kUserId = 10001;
constexpr std::int32_t kKey = 0x5A5A1234;
// Handed to the manager as its clock; Loudspeaker writes it as a double at offset 37, so a fixed
// value keeps that record comparable.
constexpr double kSendTime = 45000.25;

// Chinese literals are written in UTF-8 here, and the manager puts GBK on the wire, so expected
// text fields go through the same conversion.
std::string gbk(const char* utf8) { return wire::utf8ToGbk(utf8); }

// The header of a request that goes through the hall send routine or carries
// the current room, followed by the sender block.
Bytes WithSender(std::size_t size, std::int32_t cmd) {
  Bytes b(size);
  // Layout of the 20-byte prefix: command at 0, server id at 4, room at 8, user at 12, key at 16;
  // request fields start at 20. A case can overwrite a slot, as EnterRoom does at 8.
  b.i32(0, cmd).i32(4, kServerId).i32(8, kRoomId).i32(12, kUserId).i32(16, kKey);
  return b;
}

// A hall manager whose packet client really sends, on loopback, to a hall
// peer and an auxiliary peer.
class HallLoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(hall_.Up());
    ASSERT_TRUE(aux_.Up());
    s_.session->HallPort = hall_.Port();
    s_.session->AuxPort = aux_.Port();
    // The ports must be in the session before the manager is built, since it sends to HallPort and
    // AuxPort.
    mng_ = std::make_unique<THallNetMng>(*s_.cfg, *s_.session, client_, [] { return kSendTime; });
  }

  Session s_;
  Peer hall_;
  Peer aux_;
  // A real PackUdpClient wrapped by the recorder, so each call is both logged in Sent() and
  // delivered to a peer.
  std::shared_ptr<FakePacketClient> client_ = testing::LoopbackClient();
  std::unique_ptr<THallNetMng> mng_;
};

struct HallCase {
  const char* name;
  std::function<bool(THallNetMng&)> call;
  std::string expected;
  bool toAux = false;
  // Every hall-port case expects 60 resends; only the auxiliary-port case sets 1.
  std::int32_t resendCount = 60;
};

TEST_F(HallLoopbackTest, EveryRequestLeavesByteForByteForItsPortWithItsResendCount) {
  wire::TChatUserInfo user;
  user.userId = 42;
  user.nickName = "abc";
  user.faceIndex = 7;
  user.userType = 3;
  user.gold = 100;
  user.score = 5;
  user.lastLoginIp = 0x0100007F;
  user.lastLoginTime = 1.5;

  // Cases run in table order against the one fixture manager. Login has zeros at 8 and no key,
  // with the password at 16 and the flag at 49. Register has only command, server id and room,
  // then three length-prefixed fields at 12, 29 and 46.
  const std::vector<HallCase> cases = {
      {"Login", [](THallNetMng& m) { return m.Login(kUserId, QStringLiteral("secret"), 1); },
       Bytes(52).i32(0, 903).i32(4, kServerId).i32(12, kUserId).text(16, "secret").u8(49, 1)},
      {"RequestRoom carries the current room at 8", [](THallNetMng& m) { return m.RequestRoom(412); },
       WithSender(24, 905).i32(20, 412)},
      {"EnterRoom carries the requested room at 8",
       [](THallNetMng& m) { return m.EnterRoom(412, QStringLiteral("门票"), 1); },
       WithSender(56, 911).i32(8, 412).text(20, gbk("门票")).u8(53, 1)},
      {"Register has no sender block",
       [](THallNetMng& m) { return m.Register(QStringLiteral("nick"), QStringLiteral("pw"), QStringLiteral("a@b.c")); },
       Bytes(97).i32(0, 921).i32(4, kServerId).i32(8, kRoomId).text(12, "nick").text(29, "pw").text(46, "a@b.c")},
      {"SaveUserInfo", [&](THallNetMng& m) { return m.SaveUserInfo(user); },
       WithSender(64, 923)
           .i32(20, 42)
           .text(24, "abc")
           .u16(41, 7)
           .u8(43, 3)
           .i32(44, 100)
           .i32(48, 5)
           .i32(52, 0x0100007F)
           .f64(56, 1.5)},
      {"ChangePassword", [](THallNetMng& m) { return m.ChangePassword(QStringLiteral("old"), QStringLiteral("new")); },
       WithSender(86, 931).text(20, "old").text(53, "new")},
      {"ExchangeScore", [](THallNetMng& m) { return m.ExchangeScore(500); }, WithSender(24, 941).i32(20, 500)},
      {"Loudspeaker", [](THallNetMng& m) { return m.Loudspeaker(QStringLiteral("小明"), QStringLiteral("hello")); },
       WithSender(445, 951).text(20, gbk("小明")).f64(37, kSendTime).raw(45, "hello")},
      {"ExchangeGold", [](THallNetMng& m) { return m.ExchangeGold(300); }, WithSender(24, 953).i32(20, 300)},
      {"RequestMngTable", [](THallNetMng& m) { return m.RequestMngTable(); }, WithSender(20, 1031)},
      {"RequestRoomTable", [](THallNetMng& m) { return m.RequestRoomTable(); }, WithSender(20, 1033)},
      {"RequestGiftList", [](THallNetMng& m) { return m.RequestGiftList(); }, WithSender(20, 5001)},
      {"GiveGift goes to the auxiliary port", [](THallNetMng& m) { return m.GiveGift(20002, 9, 3); },
       WithSender(32, 5003).i32(20, 20002).i32(24, 9).i32(28, 3), true, 1},
      {"ThrowDice has its sender block four bytes later", [](THallNetMng& m) { return m.ThrowDice(150, 10); },
       Bytes(32)
           .i32(0, 5010)
           .i32(4, kServerId)
           .i32(8, kRoomId)
           .i32(16, kUserId)
           .i32(20, kKey)
           .i32(24, 150)
           .i32(28, 10)},
      {"RequestBroadcastMic", [](THallNetMng& m) { return m.RequestBroadcastMic(); },
       WithSender(41, 6001).text(20, gbk("小明")).i32(37, kRoomId)},
      {"ReleaseBroadcastMic", [](THallNetMng& m) { return m.ReleaseBroadcastMic(); }, WithSender(20, 6003)},
  };

  // Peer inboxes keep every record across cases, so each wait is for the running total per peer,
  // not for one record.
  std::size_t atHall = 0;
  std::size_t atAux = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared so that Sent() shows only this case's call, which must be exactly one.
    client_->ClearSent();
    ASSERT_TRUE(c.call(*mng_));
    Peer& peer = c.toAux ? aux_ : hall_;
    std::size_t& count = c.toAux ? atAux : atHall;
    ASSERT_TRUE(peer.inbox.WaitForCount(++count));
    EXPECT_EQ(peer.Records().back(), c.expected);
    const auto calls = client_->Sent();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].address, transport::testing::Loopback());
    EXPECT_EQ(calls[0].port, peer.Port());
    EXPECT_EQ(calls[0].resendCount, c.resendCount);
  }
  // Checks that no case caused an extra send to either peer beyond the one counted.
  EXPECT_EQ(hall_.Records().size(), atHall);
  EXPECT_EQ(aux_.Records().size(), atAux);
}

TEST_F(HallLoopbackTest, LoginMakesTheUserCurrentAndCutsThePasswordTo32Bytes) {
  // The session keeps all 40 characters, but the record keeps only the first 32. Their length byte
  // is at 16, the characters fill 17 to 48, and the flag stays 0 at 49.
  const QString password = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCD");  // 40 characters
  ASSERT_TRUE(mng_->Login(777, password, 0));
  EXPECT_EQ(s_.session->GetUserId(), 777);
  EXPECT_EQ(s_.session->Password, password);
  ASSERT_TRUE(hall_.inbox.WaitForCount(1));
  EXPECT_EQ(hall_.Records()[0],
            Bytes(52).i32(0, 903).i32(4, kServerId).i32(12, 777).text(16, "0123456789abcdefghijklmnopqrstuv").str());
}

TEST_F(HallLoopbackTest, RegisterCutsTheNickNameTo16BytesBetweenCharacters) {
  // Nine Chinese characters are 18 GBK bytes: eight fit.
  ASSERT_TRUE(mng_->Register(QStringLiteral("一二三四五六七八九"), QStringLiteral("pw"), QString()));
  ASSERT_TRUE(hall_.inbox.WaitForCount(1));
  // The empty address leaves the field at 46 all zeros, length byte included.
  EXPECT_EQ(
      hall_.Records()[0],
      Bytes(97).i32(0, 921).i32(4, kServerId).i32(8, kRoomId).text(12, gbk("一二三四五六七八")).text(29, "pw").str());
}

TEST_F(HallLoopbackTest, LoudspeakerTextMustFitItsArrayWithTheTerminator) {
  // 400 characters plus the terminator overflow the 400-byte text array at 45, so the call fails
  // before anything is sent. With 399, the record ends at 445 = 45 + 400, and byte 444 is the
  // terminator.
  EXPECT_FALSE(mng_->Loudspeaker(QStringLiteral("n"), QString(400, QLatin1Char('x'))));
  EXPECT_TRUE(client_->Sent().empty());
  ASSERT_TRUE(mng_->Loudspeaker(QStringLiteral("n"), QString(399, QLatin1Char('x'))));
  ASSERT_TRUE(hall_.inbox.WaitForCount(1));
  const std::string rec = hall_.Records()[0];
  ASSERT_EQ(rec.size(), 445u);
  EXPECT_EQ(rec.substr(45, 399), std::string(399, 'x'));
  EXPECT_EQ(rec[444], '\0');
}

// Three configured servers on three loopback addresses, sharing the hall
// port, with empty entries between them.
TEST(HallLogout, SendsFourTimesToEveryConfiguredServerAndNeverToAnEmptyEntry) {
  Session s;
  std::unique_ptr<Peer> peers[3];
  const char* addresses[3] = {"127.0.0.1", "127.0.0.2", "127.0.0.3"};
  // All three peers are rebuilt, up to five times, until each binds. The second and third must get
  // the port the first chose, on their own addresses.
  for (int attempt = 0; attempt < 5; ++attempt) {
    peers[0] = std::make_unique<Peer>(addresses[0]);
    peers[1] = std::make_unique<Peer>(addresses[1], peers[0]->Port());
    peers[2] = std::make_unique<Peer>(addresses[2], peers[0]->Port());
    if (peers[0]->Up() && peers[1]->Up() && peers[2]->Up()) break;
  }
  ASSERT_TRUE(peers[0]->Up() && peers[1]->Up() && peers[2]->Up());
  s.session->HallPort = peers[0]->Port();
  // Servers are set at slots 0, 2 and 5, with gaps at the others, so Logout must skip empty slots
  // rather than stop at the first.
  s.cfg->Servers[0].Ip = testing::Address(addresses[0]);
  s.cfg->Servers[2].Ip = testing::Address(addresses[1]);
  s.cfg->Servers[5].Ip = testing::Address(addresses[2]);
  s.cfg->Servers[1].IpText = QStringLiteral("0.0.0.0");  // an entry that names no host stays empty

  auto client = testing::LoopbackClient();
  {
    THallNetMng mng(*s.cfg, *s.session, client);
    // 12 = three configured servers × four sends each; the manager is destroyed right after, and
    // the records must still arrive.
    EXPECT_EQ(mng.Logout(), 12);
  }  // released at once, as the hall does at teardown: the logouts still leave

  // Logout carries command 916, server id, user and key, but leaves the room slot at 8 zero.
  const std::string logout = Bytes(20).i32(0, 916).i32(4, kServerId).i32(12, kUserId).i32(16, kKey);
  for (auto& peer : peers) {
    ASSERT_TRUE(peer->inbox.WaitForCount(4));
    for (const auto& rec : peer->Records()) EXPECT_EQ(rec, logout);
  }
  const auto calls = client->Sent();
  ASSERT_EQ(calls.size(), 12u);
  for (const auto& c : calls) {
    // No call may target address 0, which is what the empty slots hold.
    EXPECT_NE(c.address, 0u);
    EXPECT_EQ(c.resendCount, 1);
    EXPECT_EQ(c.port, peers[0]->Port());
  }
}

// The probe and the refusals need no network.
class HallOfflineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s_.session->HallPort = 7001;
    s_.session->AuxPort = 7002;
  }
  Session s_;
  // Without a transport this client only records calls, so nothing here touches the network.
  std::shared_ptr<FakePacketClient> client_ = std::make_shared<FakePacketClient>();
};

// The probe ignores HallPort and the configured server: it goes to the given address on port 6201
// with 180 resends. Its 12-byte record is all zero after the command. The probed address is then
// added to the allowed sources.
TEST_F(HallOfflineTest, ProbeGoesToPort6201OfTheGivenAddressWithNothingAfterCmd) {
  THallNetMng mng(*s_.cfg, *s_.session, client_);
  const std::uint32_t server = testing::Address("10.1.2.3");
  ASSERT_TRUE(mng.ProbeServer(server));
  const auto calls = client_->Sent();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].address, server);
  EXPECT_EQ(calls[0].port, 6201);
  EXPECT_EQ(calls[0].resendCount, 180);
  EXPECT_EQ(std::string(calls[0].record.begin(), calls[0].record.end()), Bytes(12).i32(0, 901).str());
  // The probed server may now answer.
  EXPECT_TRUE(mng.Sources().Allows(server));
}

// With ServerIp at 0, Login and both hall- and auxiliary-port requests are refused. With HallPort
// at 0, RequestMngTable is refused and Logout reports 0 sends. None of these calls reach the
// client.
TEST_F(HallOfflineTest, NothingIsSentToAnUnresolvedServerOrAZeroPort) {
  THallNetMng mng(*s_.cfg, *s_.session, client_);
  EXPECT_FALSE(mng.ProbeServer(0));
  s_.cfg->ServerIp = 0;  // the configured host could not be resolved
  EXPECT_FALSE(mng.Login(kUserId, QStringLiteral("pw"), 0));
  EXPECT_FALSE(mng.RequestGiftList());
  EXPECT_FALSE(mng.GiveGift(1, 2, 3));
  s_.cfg->ServerIp = testing::Address("10.1.2.3");
  s_.session->HallPort = 0;  // no server answered the probe yet
  EXPECT_FALSE(mng.RequestMngTable());
  EXPECT_EQ(mng.Logout(), 0);
  EXPECT_TRUE(client_->Sent().empty());
}

// Building the manager activates the shared client and destroying it deactivates it, so the
// client's lifetime is tied to the manager, not to the test.
TEST_F(HallOfflineTest, CreationActivatesTheClientAndReleaseDeactivatesIt) {
  {
    THallNetMng mng(*s_.cfg, *s_.session, client_);
    EXPECT_TRUE(client_->IsActive());
  }
  EXPECT_FALSE(client_->IsActive());
  // The client no longer reaches the released manager.
  EXPECT_FALSE(client_->Deliver(s_.cfg->ServerIp, 7001, std::string(20, '\0')));
}

}  // namespace
}  // namespace orv::protocol
