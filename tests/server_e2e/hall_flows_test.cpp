// The reference server driven through the client's own hall manager: the
// server runs in this process on free ports; the manager's packet client is a
// real one whose probe, always sent to port 6201, is carried to the server's
// probe port instead.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <condition_variable>
#include <initializer_list>
#include <mutex>

#include "../server/server_test_env.h"
#include "foundation/configuration.h"
#include "foundation/host_resolver.h"
#include "foundation/session_state.h"
#include "protocol/hall_net_mng.h"
#include "server/app/server_app.h"
#include "transport/pack_udp_client.h"
#include "wire/record.h"
#include "wire/records/hall.h"

#include "e2e_support.h"

namespace orv::server {
namespace {

// Each test builds a fresh server on its own temporary directory and a fresh client directory.
// Members are built in declaration order: serverDir_ before server_, and inbox_ before mng_,
// because the manager holds a receiver that captures the inbox.
class HallFlowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    // The server must be running before the manager is built, since the manager's port mapping is
    // given server_.ProbePort().
    ASSERT_TRUE(server_.Start());
    QDir(clientDir_.path()).mkpath(QStringLiteral("Config"));
    QFile ini(clientDir_.filePath(QStringLiteral("Config/Global.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Only one server entry is written, at the loopback address. ProbeAndChoose relies on that to
    // expect exactly one probe and to read its answer from Servers[0].
    ini.write("[app]\nAppName=OrvellaTest\n[server1]\nHost=127.0.0.1\ntcpShakPort=6202\n");
    ini.close();
    foundation::TCFGPlaces places;
    places.configDir = clientDir_.filePath(QStringLiteral("Config"));
    places.skinDir = clientDir_.filePath(QStringLiteral("skin/"));
    places.settingsDir = clientDir_.filePath(QStringLiteral("settings"));
    // Host names from the ini reach the configuration through this resolver, which turns dotted
    // text into a network-order address with inet_addr.
    places.resolver = &resolver_;
    cfg_ = std::make_unique<foundation::TCFG>(places);
    session_ = foundation::TBChatCFG::Create({}, clientDir_.path(), clientDir_.path());
    mng_ = std::make_unique<protocol::THallNetMng>(*cfg_, *session_,
                                                   std::make_shared<ProbePortMapping>(server_.ProbePort()));
    // The receiver is set before any request goes out, so no answer can reach the manager without
    // landing in the inbox.
    mng_->SetReceiver(inbox_.Receiver());
  }
  void TearDown() override {
    // The manager and its packet client go first, so they are gone before the server closes its
    // ports.
    mng_.reset();
    server_.Stop();
  }

  // The login window's search: probe every configured server, keep the answer.
  void ProbeAndChoose() {
    // ProbeServer's boolean is counted as a sent probe, and empty configuration entries are
    // skipped.
    int probed = 0;
    for (const auto& entry : cfg_->Servers)
      if (!entry.isEmpty()) probed += mng_->ProbeServer(entry.Ip) ? 1 : 0;
    ASSERT_EQ(probed, 1);
    const auto received = inbox_.Take(902);
    ASSERT_TRUE(received);
    // Both sides are network-order addresses: the sender's address from the receiver, and the
    // resolved configured one.
    EXPECT_EQ(received->first, cfg_->Servers[0].Ip) << "the answer comes from the configured address";
    const auto a = Exactly<wire::ProbeAnswer>(received);
    session_->ServerId = a.serverId;
    session_->HallPort = a.hallPort;
    session_->AuxPort = a.auxPort;
    // Later hall requests use the port stored from this answer, so it has to be the in-process
    // server's hall port.
    ASSERT_EQ(a.hallPort, server_.HallPort());
  }
  wire::LoginAnswer LogIn(std::int32_t userId, const QString& password) {
    mng_->Login(userId, password, 1);
    const auto a = Exactly<wire::LoginAnswer>(inbox_.Take(904));
    // Only a successful answer replaces the session key and user. A failed login leaves the
    // session as it was, which lets the failed attempts in one test run back to back.
    if (a.result == 0) {
      session_->SessionKey = a.sessionKey;
      session_->CurrentUser.Info = a.user;
    }
    return a;
  }
  // The hall's room entry, both steps; the final answer's command and record.
  std::pair<std::int32_t, wire::Bytes> EnterRoom(std::int32_t roomId, const QString& password, std::uint8_t ticket) {
    // The lookup goes to the configured hall server. The entry then goes to the address the lookup
    // names, so ServerIp is switched between the two steps.
    cfg_->ServerIp = cfg_->Servers[0].Ip;
    mng_->RequestRoom(roomId);
    const auto lookup = Exactly<wire::RoomLookupAnswer>(inbox_.Take(906));
    EXPECT_EQ(lookup.result, 0);
    session_->RoomInfo = lookup.room;
    cfg_->ServerIp = lookup.room.serverAddress;
    mng_->EnterRoom(roomId, password, ticket);
    // Either 912, the entry answer, or 913, the ticket demand. If neither arrives within the
    // inbox's patience, the pair {0, empty} is returned.
    const auto entry = inbox_.TakeAny({912, 913});
    EXPECT_TRUE(entry);
    if (!entry) return {0, {}};
    return {wire::peekCmd(wire::view(entry->second)), entry->second};
  }
  // After requests that must go unanswered: a failed login of the same
  // manager is answered only once they were handled.
  void Barrier() {
    // The wrong password is answered with result 1. The inbox must then hold nothing else, so any
    // answer to an earlier ignored request would still be waiting there and fail the count.
    mng_->Login(session_->GetUserId(), QStringLiteral("not the password"), 1);
    const auto a = Exactly<wire::LoginAnswer>(inbox_.Take(904));
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(inbox_.Count(), 0u) << "an ignored request was answered";
  }

  testing::TempDir serverDir_;
  // The options are made from serverDir_, which is why serverDir_ is declared first.
  ServerApp server_{testing::TestOptions(serverDir_)};
  QTemporaryDir clientDir_;
  DottedResolver resolver_;
  std::unique_ptr<foundation::TCFG> cfg_;
  std::unique_ptr<foundation::TBChatCFG> session_;
  Inbox inbox_;
  std::unique_ptr<protocol::THallNetMng> mng_;
};

TEST_F(HallFlowsTest, ProbeLoginAndTheTablesAfterLogin) {
  ProbeAndChoose();
  const wire::LoginAnswer login = LogIn(10001, QStringLiteral("123456"));
  ASSERT_EQ(login.result, 0);
  EXPECT_NE(login.sessionKey, 0);
  EXPECT_EQ(login.user.userId, 10001u);
  EXPECT_EQ(login.user.nickName, "小明");
  EXPECT_EQ(login.user.gold, 1000);
  EXPECT_EQ(login.loudspeakerPrice, 100);
  EXPECT_EQ(login.dicePrice, 10);

  // What the hall asks for right after login.
  ASSERT_TRUE(mng_->RequestGiftList());
  ASSERT_TRUE(mng_->RequestMngTable());
  ASSERT_TRUE(mng_->RequestRoomTable());
  const auto gifts = Exactly<wire::GiftListAnswer>(inbox_.Take(5002));
  ASSERT_GE(gifts.gifts.size(), 16u);
  // Each entry is its own position or empty (the gaps between the gift groups).
  for (std::size_t i = 0; i < gifts.gifts.size(); ++i)
    EXPECT_TRUE(gifts.gifts[i].giftId == static_cast<int>(i + 1) || gifts.gifts[i].giftId == 0) << i;
  EXPECT_EQ(gifts.gifts[0].giftName, "玫瑰花");
  const auto mng = Exactly<wire::MngRightTableAnswer>(inbox_.Take(1032));
  const auto room = Exactly<wire::RoomRightTableAnswer>(inbox_.Take(1034));
  EXPECT_EQ(mng.entries.size(), server_.Data().Catalogue().MngRights().size());
  EXPECT_EQ(room.entries.size(), server_.Data().Catalogue().RoomRights().size());
}

TEST_F(HallFlowsTest, FailedLoginsCarryTheirResults) {
  ProbeAndChoose();
  // With a wrong password and with an unknown id, the result is the same 1.
  EXPECT_EQ(LogIn(10001, QStringLiteral("wrong")).result, 1);
  EXPECT_EQ(LogIn(424242, QStringLiteral("123456")).result, 1);
  EXPECT_EQ(LogIn(10008, QStringLiteral("123456")).result, 12);
  // After three failures on the same manager, a correct login still succeeds.
  EXPECT_EQ(LogIn(10000, QStringLiteral("admin888")).result, 0);
}

TEST_F(HallFlowsTest, RoomLookupAndEntryWithTicketAndPassword) {
  ProbeAndChoose();
  ASSERT_EQ(LogIn(10001, QStringLiteral("123456")).result, 0);

  auto [cmd, record] = EnterRoom(301, QString(), 0);
  EXPECT_EQ(cmd, 912);
  auto answer = wire::decodeExact<wire::RoomEntryAnswer>(wire::view(record));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->result, 0);
  EXPECT_EQ(answer->room.roomId, 301);
  EXPECT_EQ(answer->room.roomName, "欢乐大厅");
  EXPECT_EQ(answer->room.serverAddress, inet_addr("127.0.0.1"));
  // The entry answer carries the port the server gives room 301.
  EXPECT_EQ(answer->room.roomPort, server_.RoomPort(301)) << "the port the room is served on";

  // Room 302 answers 4 without a password and 0 with "8888".
  std::tie(cmd, record) = EnterRoom(302, QString(), 0);
  EXPECT_EQ(wire::decodeExact<wire::RoomEntryAnswer>(wire::view(record))->result, 4) << "password asked";
  std::tie(cmd, record) = EnterRoom(302, QStringLiteral("8888"), 0);
  EXPECT_EQ(wire::decodeExact<wire::RoomEntryAnswer>(wire::view(record))->result, 0);

  // Room 304 first answers with 913, a ticket fee of 50. Repeating with ticket 1 enters the room
  // and charges the fee: 1000 - 50 = 950 gold.
  std::tie(cmd, record) = EnterRoom(304, QString(), 0);
  ASSERT_EQ(cmd, 913);
  const auto ticket = wire::decodeExact<wire::RoomTicketAnswer>(wire::view(record));
  ASSERT_TRUE(ticket);
  EXPECT_EQ(ticket->roomId, 304);
  EXPECT_EQ(ticket->ticketFee, 50);
  std::tie(cmd, record) = EnterRoom(ticket->roomId, QString(), 1);
  EXPECT_EQ(cmd, 912);
  EXPECT_EQ(wire::decodeExact<wire::RoomEntryAnswer>(wire::view(record))->result, 0);
  EXPECT_EQ(server_.Data().Money().BalanceOf(10001)->gold, 950);

  std::tie(cmd, record) = EnterRoom(306, QString(), 0);
  EXPECT_EQ(wire::decodeExact<wire::RoomEntryAnswer>(wire::view(record))->result, 2) << "closed";
}

TEST_F(HallFlowsTest, AGuestIsRefusedByAVipRoom) {
  ProbeAndChoose();
  // Id 0 with an empty password logs in as a guest. The guest's id lies strictly between 800000000
  // and 900000000.
  const wire::LoginAnswer guest = LogIn(0, QString());
  ASSERT_EQ(guest.result, 0);
  EXPECT_GT(guest.user.userId, 800000000u);
  EXPECT_LT(guest.user.userId, 900000000u);
  const auto [cmd, record] = EnterRoom(303, QString(), 0);
  EXPECT_EQ(cmd, 912);
  EXPECT_EQ(wire::decodeExact<wire::RoomEntryAnswer>(wire::view(record))->result, 5);
}

TEST_F(HallFlowsTest, RegistrationPasswordChangeAndPersonalInformation) {
  ProbeAndChoose();
  ASSERT_TRUE(mng_->Register(QStringLiteral("新来的"), QStringLiteral("pass1"), QStringLiteral("new@example.org")));
  const auto reg = inbox_.Take(922);
  ASSERT_TRUE(reg);
  // Only the size is checked here: the answer must be exactly 16 bytes. The new id is then read
  // with a plain decode.
  EXPECT_EQ(reg->second.size(), 16u);
  const std::int32_t id = wire::decode<wire::RegisterAnswer>(wire::view(reg->second))->rec.newUserId;
  // The new id must lie above every demo user, which go up to 10008.
  ASSERT_GT(id, 10008);

  ASSERT_EQ(LogIn(id, QStringLiteral("pass1")).result, 0);
  ASSERT_TRUE(mng_->ChangePassword(QStringLiteral("pass1"), QStringLiteral("pass2")));
  EXPECT_EQ(Exactly<wire::ChangePasswordAnswer>(inbox_.Take(932)).result, 0);

  wire::TChatUserInfo edited = session_->CurrentUser.Info;
  edited.nickName = "改名了";
  edited.faceIndex = 9;
  edited.gold = 123456;  // not the client's to decide
  ASSERT_TRUE(mng_->SaveUserInfo(edited));
  const auto info = Exactly<wire::UserInfoAnswer>(inbox_.Take(924));
  EXPECT_EQ(info.result, 0);
  EXPECT_EQ(info.user.nickName, "改名了");
  EXPECT_EQ(info.user.faceIndex, 9);
  // The gold of 123456 sent by the client is ignored, and the answer shows the new user's 0.
  EXPECT_EQ(info.user.gold, 0);

  // After the change, the old password is refused and the new one is accepted.
  EXPECT_EQ(LogIn(id, QStringLiteral("pass1")).result, 1);
  EXPECT_EQ(LogIn(id, QStringLiteral("pass2")).result, 0);
}

TEST_F(HallFlowsTest, LogoutEndsTheSessionAndItsKeyOpensNothing) {
  ProbeAndChoose();
  ASSERT_EQ(LogIn(10001, QStringLiteral("123456")).result, 0);
  // The return value of Logout is checked as the fixed value 4.
  EXPECT_EQ(mng_->Logout(), 4);
  Barrier();
  // The barrier guarantees the logout has been handled before the session table is read.
  EXPECT_FALSE(server_.Sessions().Find(10001));
  // These requests come after logout with the old key. The second barrier shows that neither one
  // is answered.
  mng_->RequestGiftList();
  mng_->RequestRoom(301);
  Barrier();
}

}  // namespace
}  // namespace orv::server
