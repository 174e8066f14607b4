// The reference server's IM service driven through the client's own IM
// manager `TIMNetMng`: two (or three) users on loopback find each other,
// become friends, see each other's states, chat on line and off line, and
// start a video call whose relay ports serve its two users only.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QString>

#include <algorithm>
#include <map>
#include <memory>
#include <span>
#include <thread>

#include "../server/fake_media_grants.h"
#include "../server/loopback_udp.h"
#include "../server/server_test_env.h"
#include "av/relay_protocol.h"
#include "e2e_support.h"
#include "im/im_configuration.h"
#include "im/im_net_mng.h"
#include "server/app/server_app.h"
#include "server/media/media_relay.h"
#include "transport/pack_udp_client.h"
#include "wire/record.h"
#include "wire/records/im.h"

namespace orv::server {
namespace {

// One user's IM client: the configuration, the manager on a real packet
// client, and what reaches the contact-list window.
struct ImClient {
  ImClient(std::uint16_t serverPort, std::int32_t userId) {
    cfg.OwnUser.UserID = userId;
    cfg.OwnUser.NickName = QStringLiteral("nick");
    cfg.ServerIP = inet_addr("127.0.0.1");
    cfg.ServerPort = serverPort;
    transport::PacketClientOptions o;
    o.bindAddress = "127.0.0.1";
    o.reliability.firstResend = std::chrono::milliseconds(20);
    o.reliability.maxResend = std::chrono::milliseconds(200);
    mng = std::make_unique<::orv::im::TIMNetMng>(cfg, std::make_shared<transport::PackUdpClient>(o));
    mng->SetReceiveHandler(inbox.Receiver());
  }
  // The login and the friend list, as the contact-list window does them.
  bool LogIn(const QString& password = QStringLiteral("123456")) {
    mng->SendLogin(cfg.OwnUser.UserID, password);
    const auto a = Exactly<wire::TIMLoginAnswer>(inbox.Take(wire::TIMLoginAnswer::kCmd));
    if (a.result != 0) return false;
    cfg.LoggedIn = true;
    cfg.SessionKey = a.sessionKey;
    mng->SendGetFriends();
    return inbox.Take(wire::TIMFriendList::kCmd).has_value();
  }
  // The states of these ids as the next answer tells them.
  std::map<std::int32_t, std::uint8_t> States(std::vector<std::int32_t> ids) {
    wire::TIMStateQuery q;
    q.friendIds = std::move(ids);
    mng->SendStateQuery(::orv::im::TIMNetMng::kQueryAll, q);
    std::map<std::int32_t, std::uint8_t> m;
    const auto received = inbox.Take(wire::TIMFriendStates::kCmd);
    if (!received) return m;
    const auto s = wire::decode<wire::TIMFriendStates>(wire::view(received->second));
    if (s)
      for (const auto& e : s->rec.states) m[e.userId] = e.state;
    return m;
  }
  std::string NextText() {
    const auto t = inbox.Take(wire::TIMChatText::kCmd);
    if (!t) return "(none)";
    const auto d = wire::decode<wire::TIMChatText>(wire::view(t->second));
    return d ? d->rec.text : "(bad)";
  }

  ::orv::im::TIMCFG cfg;
  Inbox inbox;
  std::unique_ptr<::orv::im::TIMNetMng> mng;
};

class ImFlowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    options_.mediaEphemeralPorts = true;
    app_ = std::make_unique<ServerApp>(options_, &roomGrants_);
    std::string error;
    ASSERT_TRUE(app_->Start(&error)) << error;
    ASSERT_NE(app_->ImPort(), 0);
  }
  void TearDown() override { app_->Stop(); }
  std::unique_ptr<ImClient> Client(std::int32_t userId) { return std::make_unique<ImClient>(app_->ImPort(), userId); }

  testing::TempDir dir_;
  ServerOptions options_ = testing::TestOptions(dir_);
  FakeMediaGrants roomGrants_;
  std::unique_ptr<ServerApp> app_;
};

TEST_F(ImFlowsTest, TwoUsersBecomeFriendsChatAndGetTheirOffLineTextsOnceInOrder) {
  auto alice = Client(10002);
  auto bob = Client(10003);  // not alice's friend in the demo data
  ASSERT_TRUE(alice->LogIn());
  ASSERT_TRUE(bob->LogIn());

  // Alice asks; Bob sees who asks, then the question, and accepts.
  ASSERT_TRUE(alice->mng->SendAddFriend(10003));
  const auto profile = Exactly<wire::TIMProfileNotice>(bob->inbox.Take(wire::TIMProfileNotice::kCmd));
  EXPECT_EQ(profile.user.userId, 10002);
  const auto ask = Exactly<wire::TIMFriendRequest>(bob->inbox.Take(wire::TIMFriendRequest::kCmd));
  EXPECT_EQ(ask.userId, 10002);
  ASSERT_TRUE(bob->mng->SendAddFriendReply(10002, wire::TIMFriendReply::kAccepted));
  const auto answer = Exactly<wire::TIMFriendReply>(alice->inbox.Take(wire::TIMFriendReply::kCmd));
  EXPECT_EQ(answer.answer, wire::TIMFriendReply::kAccepted);
  EXPECT_EQ(answer.sessionKey, 0);
  ASSERT_TRUE(bob->inbox.Take(wire::TIMFriendList::kCmd)) << "the answering side gets its new list";
  alice->mng->SendGetFriends();
  const auto list = Exactly<wire::TIMFriendList>(alice->inbox.Take(wire::TIMFriendList::kCmd));
  EXPECT_TRUE(std::any_of(list.friends.begin(), list.friends.end(),
                          [](const wire::TIMUserBrief& f) { return f.userId == 10003; }));

  // Each sees the other on line.
  EXPECT_EQ(alice->States({10003})[10003], 1);
  EXPECT_EQ(bob->States({10002})[10002], 1);

  // Chat both ways.
  ASSERT_TRUE(alice->mng->SendText(10003, QStringLiteral("你好，Bob"), 46000.25));
  EXPECT_EQ(bob->NextText(), "你好，Bob");
  ASSERT_TRUE(bob->mng->SendText(10002, QStringLiteral("hello Alice"), 46000.26));
  EXPECT_EQ(alice->NextText(), "hello Alice");

  // Bob logs out; Alice sees him off line and writes twice.
  EXPECT_EQ(bob->mng->SendLogout(), ::orv::im::TIMNetMng::kLogoutCopies);
  bob.reset();
  std::map<std::int32_t, std::uint8_t> states;
  for (int i = 0; i < 100 && (states = alice->States({10003}))[10003] != 0; ++i) {
  }
  EXPECT_EQ(states[10003], 0);
  ASSERT_TRUE(alice->mng->SendText(10003, QStringLiteral("one"), 46000.3));
  ASSERT_TRUE(alice->mng->SendText(10003, QStringLiteral("two"), 46000.31));
  // Both kept before Bob comes back (the service acknowledged them).
  for (int i = 0; i < 3000 && app_->Data().Im().MessageCount(10003) < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(app_->Data().Im().MessageCount(10003), 2u);

  // Bob logs in again: both, in order, once.
  bob = Client(10003);
  ASSERT_TRUE(bob->LogIn());
  EXPECT_EQ(bob->NextText(), "one");
  EXPECT_EQ(bob->NextText(), "two");
  for (int i = 0; i < 3000 && app_->Data().Im().MessageCount(10003) > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(app_->Data().Im().MessageCount(10003), 0u) << "acknowledged texts are no longer kept";
  bob->mng->SendGetFriends();
  ASSERT_TRUE(bob->inbox.Take(wire::TIMFriendList::kCmd));
  EXPECT_EQ(bob->inbox.CountOf(wire::TIMChatText::kCmd), 0u);
}

TEST_F(ImFlowsTest, ARefusedRequestMakesNoFriendsAndAForgedSessionIsIgnored) {
  auto alice = Client(10002);
  auto carol = Client(10006);
  ASSERT_TRUE(alice->LogIn());
  ASSERT_TRUE(carol->LogIn());
  ASSERT_TRUE(alice->mng->SendAddFriend(10006));
  ASSERT_TRUE(carol->inbox.Take(wire::TIMFriendRequest::kCmd));
  ASSERT_TRUE(carol->mng->SendAddFriendReply(10002, wire::TIMFriendReply::kRefused));
  const auto answer = Exactly<wire::TIMFriendReply>(alice->inbox.Take(wire::TIMFriendReply::kCmd));
  EXPECT_EQ(answer.answer, wire::TIMFriendReply::kRefused);
  EXPECT_FALSE(app_->Data().Im().AreFriends(10002, 10006));
  EXPECT_TRUE(alice->States({10006}).empty()) << "a stranger's state is not told";

  // A wrong password gets no session.
  auto mallory = Client(10001);
  EXPECT_FALSE(mallory->LogIn(QStringLiteral("guess")));
  // Another program that copies Carol's key (an alien session) is not Carol:
  // its text to her friend-to-be, and its gift, reach nobody.
  auto alien = Client(10006);
  alien->cfg.LoggedIn = true;
  alien->cfg.SessionKey = carol->cfg.SessionKey;
  ASSERT_TRUE(alien->mng->SendText(10002, QStringLiteral("forged"), 46000.5));
  ASSERT_TRUE(alien->mng->SendGift(10002, 1, 1));
  ASSERT_TRUE(carol->mng->SendText(10002, QStringLiteral("not a friend"), 46000.6));
  // Alice's next record is the state answer she asks for, nothing of theirs.
  alice->States({10006});
  EXPECT_EQ(alice->inbox.CountOf(wire::TIMChatText::kCmd), 0u);
  EXPECT_EQ(app_->Data().Im().MessageCount(10002), 0u);
}

TEST_F(ImFlowsTest, AGiftBetweenFriendsIsPaidOnceAndBothSeeTheirBalances) {
  auto giver = Client(10001);  // 1000 gold
  auto taker = Client(10004);
  ASSERT_TRUE(giver->LogIn());
  ASSERT_TRUE(taker->LogIn());
  const auto gifts = app_->Data().Catalogue().Gifts();
  ASSERT_FALSE(gifts.empty());
  const std::int32_t price = gifts.front().price;
  ASSERT_TRUE(giver->mng->SendGift(10004, static_cast<std::uint8_t>(gifts.front().giftId), 2));
  const auto mine = Exactly<wire::TIMGiftGiven>(giver->inbox.Take(wire::TIMGiftGiven::kCmd));
  const auto theirs = Exactly<wire::TIMGiftGiven>(taker->inbox.Take(wire::TIMGiftGiven::kCmd));
  EXPECT_EQ(mine.userId, 10004);
  EXPECT_EQ(theirs.userId, 10001);
  EXPECT_EQ(mine.giverGold, 1000 - 2 * price);
  EXPECT_EQ(app_->Data().Money().BalanceOf(10001)->gold, 1000 - 2 * price);
  EXPECT_EQ(theirs.receiverGold, app_->Data().Money().BalanceOf(10004)->gold);
  // Beyond his gold: refused, nothing charged.
  ASSERT_TRUE(giver->mng->SendGift(10004, static_cast<std::uint8_t>(gifts.front().giftId), 9999));
  const auto refused = Exactly<wire::TIMGiftRefused>(giver->inbox.Take(wire::TIMGiftRefused::kCmd));
  EXPECT_EQ(refused.refused, 1);
  EXPECT_EQ(app_->Data().Money().BalanceOf(10001)->gold, 1000 - 2 * price);
}

// A UDP socket on loopback speaking the relay's protocol.
class MediaSocket : public testing::LoopbackUdp {
 public:
  void Say(std::uint16_t port, av::RelayMessage::Kind kind, std::int32_t user, std::int32_t imKey) {
    const auto m = av::RelayMessage{kind, user, {av::MediaProof::Kind::kImCall, imKey}}.encode();
    SendTo(port, m.data(), m.size());
  }
  // Whether an RTP packet arrives within `ms`.
  bool ReceivesRtp(int ms) {
    for (;;) {
      const std::vector<std::uint8_t> b = Receive(ms);
      if (b.empty()) return false;
      if (av::IsRtp(std::span<const std::uint8_t>(b.data(), b.size()))) return true;
    }
  }
};

TEST_F(ImFlowsTest, AnAcceptedCallsRelayPortsCarryItsTwoUsersAndRefuseAThird) {
  auto a = Client(10001);
  auto b = Client(10004);  // demo friends
  auto c = Client(10003);  // a friend of 10001 as well, but not in this call
  ASSERT_TRUE(a->LogIn());
  ASSERT_TRUE(b->LogIn());
  ASSERT_TRUE(c->LogIn());
  ASSERT_TRUE(a->mng->SendVideoInvite(10004, {}, {}));
  ASSERT_TRUE(b->inbox.Take(wire::TIMVideoInvite::kCmd));
  ASSERT_TRUE(b->mng->SendVideoReply(10001, wire::TIMVideoReply::kAccepted));
  const auto startA = Exactly<wire::TIMVideoStart>(a->inbox.Take(wire::TIMVideoStart::kCmd));
  const auto startB = Exactly<wire::TIMVideoStart>(b->inbox.Take(wire::TIMVideoStart::kCmd));
  EXPECT_EQ(startA.userId, 10004);
  EXPECT_EQ(startB.userId, 10001);
  EXPECT_EQ(startA.userA, 10001);
  EXPECT_EQ(startA.portA, startB.portA);
  const std::uint16_t portA = app_->Media()->LocalPort(startA.portA);
  ASSERT_NE(portA, 0);

  // A publishes on his port; B and the third user C subscribe there, each
  // with his own IM session as proof.
  MediaSocket sendA, recvB, recvC;
  std::vector<std::uint8_t> rtp(40, 0);
  rtp[0] = 0x80;
  rtp[1] = av::RelayMessage::kVideoPayloadType;
  bool bGot = false;
  for (int attempt = 0; attempt < 50 && !bGot; ++attempt) {
    recvB.Say(portA, av::RelayMessage::Kind::kSubscribe, 10004, b->cfg.SessionKey);
    recvC.Say(portA, av::RelayMessage::Kind::kSubscribe, 10003, c->cfg.SessionKey);
    sendA.Say(portA, av::RelayMessage::Kind::kHello, 10001, a->cfg.SessionKey);
    sendA.SendTo(portA, rtp);
    bGot = recvB.ReceivesRtp(100);
  }
  EXPECT_TRUE(bGot);
  EXPECT_FALSE(recvC.ReceivesRtp(200)) << "a third user gets nothing of the call";
  // A stranger claiming to be B with a wrong key is refused too.
  MediaSocket fakeB;
  fakeB.Say(portA, av::RelayMessage::Kind::kSubscribe, 10004, b->cfg.SessionKey + 1);
  sendA.SendTo(portA, rtp);
  EXPECT_FALSE(fakeB.ReceivesRtp(200));

  // B stops: A hears it, and the ports carry nothing more.
  ASSERT_TRUE(b->mng->SendVideoStop(10001));
  const auto stop = Exactly<wire::TIMVideoStop>(a->inbox.Take(wire::TIMVideoStop::kCmd));
  EXPECT_EQ(stop.userId, 10004);
  for (int i = 0; i < 20 && recvB.ReceivesRtp(50);) ++i;  // drain what was under way
  sendA.Say(portA, av::RelayMessage::Kind::kHello, 10001, a->cfg.SessionKey);
  sendA.SendTo(portA, rtp);
  EXPECT_FALSE(recvB.ReceivesRtp(300));
}

}  // namespace
}  // namespace orv::server
