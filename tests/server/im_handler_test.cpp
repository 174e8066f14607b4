// The IM service's logic without sockets: login bound to the account and its
// endpoint, friend requests, states, texts relayed and kept, gifts charged
// once, video calls with their relay ports, timeouts and the bounds.
#include "server/im/im_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "server/media/media_relay.h"
#include "server_test_env.h"
#include "wire/gbk.h"
#include "wire/record.h"
#include "wire/records/im.h"

namespace orv::server::im {
namespace {

using server::testing::Address;
using server::testing::I32;
using server::testing::TempDir;
using server::testing::U16;
using server::testing::U8;

constexpr std::int32_t kAlice = 10002;  // not friends with kBob in the demo data
constexpr std::int32_t kBob = 10003;
// kCarol is used as someone who is not kFriendA's friend (gifts) and whom kBob never asked.
constexpr std::int32_t kCarol = 10006;
constexpr std::int32_t kFriendA = 10001;  // demo friends of each other
constexpr std::int32_t kFriendB = 10004;

// Every reply's command number is the int32 at offset 0 of its record.
std::int32_t Cmd(const ImReply& r) { return I32(r.record, 0); }

class ImHandlerTest : public ::testing::Test {
 protected:
  // The storage lives in a temporary file, and the minimal hash cost keeps each login's password
  // check cheap.
  ImHandlerTest() {
    StorageOptions o;
    o.path = dir_.File("im.db");
    o.hashCost = HashCost::Minimal;
    storage_ = std::make_unique<Storage>(o);
  }
  ImHandler& Handler() {
    // The handler is built on first use, so a test can set config_ before its first request, as
    // the bound and allowance tests do.
    if (!handler_)
      handler_ = std::make_unique<ImHandler>(
          *storage_, config_, media::MediaRelay::ImCallPorts(), [this] { return now_; }, [this] { return ++nextKey_; });
    return *handler_;
  }
  // Gives each user his own source port on one address, for example 10002 becomes 40002, so
  // sessions bound to an endpoint tell the users apart.
  static std::uint16_t PortOf(std::int32_t user) { return static_cast<std::uint16_t>(user - 10000 + 40000); }
  // The recordId defaults to 0; the gift test passes its own ids to show that a repeated id is
  // charged once.
  std::vector<ImReply> Send(const wire::Bytes& record, std::int32_t user, std::uint64_t recordId = 0) {
    return Handler().Handle(ImRequest{Address("127.0.0.1"), PortOf(user), wire::view(record), recordId});
  }
  // The default password is the one the successful logins use.
  std::vector<ImReply> LogInReplies(std::int32_t user, const std::string& password = "123456") {
    wire::TIMLogin l;
    l.userId = user;
    l.password = password;
    return Send(wire::encode(l), user);
  }
  // Logs in and asks for the friend list, as the client does; returns the key.
  std::int32_t LogIn(std::int32_t user) {
    // A good login is exactly one reply with the result byte at 564 and the session key at offset
    // 8. The key is stored in keys_ so later packets carry it, and the function returns 0 if there
    // was no reply.
    const auto replies = LogInReplies(user);
    EXPECT_EQ(replies.size(), 1u);
    if (replies.empty()) return 0;
    EXPECT_EQ(U8(replies[0].record, 564), kImLoginOk);
    keys_[user] = I32(replies[0].record, 8);
    return keys_[user];
  }
  template <std::int32_t Cmd>
  wire::Bytes SessionPacket(std::int32_t user) {
    wire::TIMSessionPacket<Cmd> p;
    p.userId = user;
    p.sessionKey = keys_[user];
    return wire::encode(p);
  }
  std::vector<ImReply> Friends(std::int32_t user) { return Send(SessionPacket<2001>(user), user); }
  std::vector<ImReply> Text(std::int32_t from, std::int32_t to, const std::string& text) {
    wire::TIMChatText t;
    t.userId = from;
    t.sessionKey = keys_[from];
    t.receiverId = to;
    t.sentAt = 46000.5;
    t.text = text;
    return Send(wire::encode(t), from);
  }
  std::vector<ImReply> States(std::int32_t user, std::vector<std::int32_t> ids) {
    wire::TIMStateQuery q;
    q.userId = user;
    q.sessionKey = keys_[user];
    q.friendIds = std::move(ids);
    return Send(wire::encode(q), user);
  }
  std::vector<ImReply> Ask(std::int32_t from, std::int32_t to) {
    wire::TIMFriendRequest r;
    r.userId = from;
    // The forged nickname lets the test check that the relayed request carries the account's
    // nickname instead.
    r.nickName = "forged name";
    r.sessionKey = keys_[from];
    r.targetId = to;
    return Send(wire::encode(r), from);
  }
  std::vector<ImReply> Answer(std::int32_t from, std::int32_t requester, std::uint8_t answer) {
    wire::TIMFriendReply r;
    r.userId = from;
    r.sessionKey = keys_[from];
    r.requesterId = requester;
    r.answererId = from;
    r.answer = answer;
    return Send(wire::encode(r), from);
  }
  // Everything every reply carried, decoded where it matters.
  static std::vector<std::int32_t> Cmds(const std::vector<ImReply>& replies) {
    std::vector<std::int32_t> out;
    // Command numbers are kept in reply order, so the tests compare whole sequences, including the
    // order of a backlog.
    for (const ImReply& r : replies) out.push_back(Cmd(r));
    return out;
  }
  static std::string TextOf(const ImReply& r) {
    // The text length is a little-endian u16 at offset 32, followed by that many GBK bytes from
    // offset 34, which are converted to UTF-8 for comparison.
    return wire::gbkToUtf8(std::string(reinterpret_cast<const char*>(r.record.data()) + 34, U16(r.record, 32)));
  }
  std::map<std::int32_t, std::uint8_t> StateMap(const std::vector<ImReply>& replies) {
    std::map<std::int32_t, std::uint8_t> m;
    for (const ImReply& r : replies) {
      // Replies that are not friend states are skipped; a later entry for the same id overwrites
      // an earlier one.
      const auto s = wire::decode<wire::TIMFriendStates>(wire::view(r.record));
      if (s)
        for (const auto& e : s->rec.states) m[e.userId] = e.state;
    }
    return m;
  }

  // dir_ comes before storage_ and handler_ so it is destroyed after them. handler_ is last and
  // goes first, because it holds *storage_ and config_.
  TempDir dir_;
  std::unique_ptr<Storage> storage_;
  ImConfig config_;
  Clock::time_point now_ = Clock::now();
  std::int32_t nextKey_ = 1000;
  std::map<std::int32_t, std::int32_t> keys_;
  std::unique_ptr<ImHandler> handler_;
};

TEST_F(ImHandlerTest, LoginChecksTheAccountsPasswordAndBindsTheSessionToItsEndpoint) {
  struct Case {
    std::int32_t user;
    std::string password;
    std::uint8_t result;
  };
  // Cases in order: a wrong password, the locked account 10008, id 0, a very large id, and an
  // unknown id. Each one gets a single refusal.
  for (const Case& c : std::vector<Case>{{kAlice, "wrong", kImLoginRefused},
                                         {10008, "123456", kImLoginLocked},
                                         {0, "", kImLoginRefused},
                                         {850000000, "", kImLoginRefused},
                                         {99999, "123456", kImLoginRefused}}) {
    const auto replies = LogInReplies(c.user, c.password);
    ASSERT_EQ(replies.size(), 1u) << c.user;
    EXPECT_EQ(U8(replies[0].record, 564), c.result) << c.user;
    EXPECT_TRUE(replies[0].once) << "a refusal goes once to an unproven source";
  }
  const auto ok = LogInReplies(kFriendA);
  ASSERT_EQ(ok.size(), 1u);
  const auto a = wire::decode<wire::TIMLoginAnswer>(wire::view(ok[0].record));
  ASSERT_TRUE(a && a->exact);
  EXPECT_EQ(a->rec.result, kImLoginOk);
  EXPECT_NE(a->rec.sessionKey, 0);
  EXPECT_EQ(a->rec.user.userId, kFriendA);
  EXPECT_EQ(a->rec.profile.money, 1000) << "the own profile carries the gold the gift panel checks";
  keys_[kFriendA] = a->rec.sessionKey;

  // The session's key from another port, another key, or another user's key: nothing.
  auto list = SessionPacket<2001>(kFriendA);
  // The right key from another port on the same address, and then from another address, gets no
  // reply: the session is bound to both parts of the endpoint.
  EXPECT_TRUE(Handler().Handle(ImRequest{Address("127.0.0.1"), 1234, wire::view(list), 0}).empty());
  EXPECT_TRUE(Handler().Handle(ImRequest{Address("127.0.0.2"), PortOf(kFriendA), wire::view(list), 0}).empty());
  // Off by one, the key is ignored; once restored, the friend list comes back, so nothing was
  // invalidated by the bad attempts.
  keys_[kFriendA] += 1;
  EXPECT_TRUE(Friends(kFriendA).empty());
  keys_[kFriendA] -= 1;
  EXPECT_FALSE(Friends(kFriendA).empty());
}

TEST_F(ImHandlerTest, AFriendRequestShowsWhoAsksAndItsAcceptanceMakesFriendsBothWays) {
  LogIn(kAlice);
  LogIn(kBob);
  Friends(kBob);  // his client has its list: requests reach him at once

  const auto asked = Ask(kAlice, kBob);
  // Both records go to kBob: Alice's profile (3006) first, then the request itself (2031).
  ASSERT_EQ(Cmds(asked), (std::vector<std::int32_t>{3006, 2031}));
  EXPECT_EQ(asked[0].port, PortOf(kBob));
  const auto profile = wire::decode<wire::TIMProfileNotice>(wire::view(asked[0].record));
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->rec.user.userId, kAlice);
  EXPECT_EQ(profile->rec.profile.money, 0) << "another user's gold is not shown";
  const auto request = wire::decodeExact<wire::TIMFriendRequest>(wire::view(asked[1].record));
  ASSERT_TRUE(request);
  EXPECT_EQ(request->userId, kAlice);
  EXPECT_NE(request->nickName, "forged name") << "the account's nickname, not the one sent";
  EXPECT_EQ(request->sessionKey, 0) << "relayed records carry no key";

  EXPECT_TRUE(Answer(kBob, kCarol, wire::TIMFriendReply::kAccepted).empty()) << "nobody else asked";
  const auto accepted = Answer(kBob, kAlice, wire::TIMFriendReply::kAccepted);
  // The first reply (2032) goes to Alice with a zero key at offset 12 and the answer byte at 41.
  // The second is a friend list that now holds Alice.
  ASSERT_GE(accepted.size(), 2u);
  EXPECT_EQ(Cmd(accepted[0]), 2032);
  EXPECT_EQ(accepted[0].port, PortOf(kAlice));
  EXPECT_EQ(I32(accepted[0].record, 12), 0);
  EXPECT_EQ(U8(accepted[0].record, 41), wire::TIMFriendReply::kAccepted);
  const auto list = wire::decode<wire::TIMFriendList>(wire::view(accepted[1].record));
  ASSERT_TRUE(list);
  EXPECT_TRUE(std::any_of(list->rec.friends.begin(), list->rec.friends.end(),
                          [](const wire::TIMUserBrief& b) { return b.userId == kAlice; }));
  EXPECT_TRUE(storage_->Im().AreFriends(kAlice, kBob));
  EXPECT_TRUE(storage_->Im().AreFriends(kBob, kAlice));

  // States: asked friends only, each listed, a stranger never.
  EXPECT_EQ(StateMap(States(kAlice, {kBob, kCarol, kBob})), (std::map<std::int32_t, std::uint8_t>{{kBob, 1}}));
  const auto a = Ask(kAlice, kBob);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(U8(a[0].record, 41), wire::TIMFriendReply::kAccepted) << "already friends: his client loads its list";
}

TEST_F(ImHandlerTest, ARequestWaitsForTheLoginAndARefusalMakesNoFriends) {
  LogIn(kAlice);
  EXPECT_TRUE(Ask(kAlice, kCarol).empty()) << "asked off line: kept";
  LogIn(kCarol);
  const auto backlog = Friends(kCarol);
  // The kept request comes after the friend list (2002), again as a profile followed by the
  // request.
  ASSERT_EQ(Cmds(backlog), (std::vector<std::int32_t>{2002, 3006, 2031}));
  const auto refused = Answer(kCarol, kAlice, wire::TIMFriendReply::kRefused);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(U8(refused[0].record, 41), wire::TIMFriendReply::kRefused);
  EXPECT_FALSE(storage_->Im().AreFriends(kAlice, kCarol));
  EXPECT_TRUE(Answer(kCarol, kAlice, wire::TIMFriendReply::kAccepted).empty()) << "answered already";
  // The request was answered and the backlog sent, so a second list request brings only the list.
  EXPECT_EQ(Cmds(Friends(kCarol)), (std::vector<std::int32_t>{2002})) << "the backlog goes once per login";
}

TEST_F(ImHandlerTest, TextsToAnOffLineFriendArriveAfterHisListInOrderAndOnce) {
  LogIn(kFriendA);
  EXPECT_TRUE(Text(kFriendA, kFriendB, "first").empty());
  EXPECT_TRUE(Text(kFriendA, kFriendB, "second").empty());
  EXPECT_EQ(storage_->Im().MessageCount(kFriendB), 2u);

  LogIn(kFriendB);
  auto backlog = Friends(kFriendB);
  // The kept texts follow the list in the order they were sent. Offset 8 holds the sender and
  // offset 12 a zero key, and each reply has a nonzero track for Delivered.
  ASSERT_EQ(Cmds(backlog), (std::vector<std::int32_t>{2002, 4010, 4010}));
  EXPECT_EQ(TextOf(backlog[1]), "first");
  EXPECT_EQ(TextOf(backlog[2]), "second");
  EXPECT_EQ(I32(backlog[1].record, 8), kFriendA);
  EXPECT_EQ(I32(backlog[1].record, 12), 0);
  ASSERT_NE(backlog[1].track, 0u);
  // The first arrives, the second is lost on the way: only the second stays kept.
  EXPECT_TRUE(Handler().Delivered(backlog[1].track, true).empty());
  // A failed delivery while the receiver is logged in returns the text again at once, with a new
  // track that must be acknowledged in turn.
  const auto again = Handler().Delivered(backlog[2].track, false);
  ASSERT_EQ(again.size(), 1u) << "the receiver is on line: sent again at once";
  EXPECT_EQ(TextOf(again[0]), "second");
  Handler().Delivered(again[0].track, true);
  EXPECT_EQ(storage_->Im().MessageCount(kFriendB), 0u);

  // A new login gets nothing twice.
  LogIn(kFriendB);
  EXPECT_EQ(Cmds(Friends(kFriendB)), (std::vector<std::int32_t>{2002}));
}

TEST_F(ImHandlerTest, TextsToAFriendOnLineAreRelayedAndKeptWhenHisClientNeverTakesThem) {
  LogIn(kFriendA);
  LogIn(kFriendB);
  Friends(kFriendB);
  const auto relayed = Text(kFriendA, kFriendB, "你好");
  ASSERT_EQ(relayed.size(), 1u);
  EXPECT_EQ(relayed[0].port, PortOf(kFriendB));
  EXPECT_EQ(TextOf(relayed[0]), "你好");
  EXPECT_EQ(I32(relayed[0].record, 12), 0);
  // An online relay is not kept while it is on its way; only a failed delivery stores it, so the
  // count goes from 0 to 1.
  EXPECT_EQ(storage_->Im().MessageCount(kFriendB), 0u);
  // Not acknowledged: kept, and sent again while he is on line, until he takes it.
  const auto again = Handler().Delivered(relayed[0].track, false);
  EXPECT_EQ(storage_->Im().MessageCount(kFriendB), 1u);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(TextOf(again[0]), "你好");
  Handler().Delivered(again[0].track, true);
  EXPECT_EQ(storage_->Im().MessageCount(kFriendB), 0u);
  // Gone off line meanwhile: kept for his next login.
  const auto second = Text(kFriendA, kFriendB, "later");
  ASSERT_EQ(second.size(), 1u);
  // Command 1013 logs kFriendB out, so the failed delivery that follows returns nothing but keeps
  // the text.
  Send(SessionPacket<1013>(kFriendB), kFriendB);
  EXPECT_TRUE(Handler().Delivered(second[0].track, false).empty());
  EXPECT_EQ(storage_->Im().MessageCount(kFriendB), 1u);

  // Strangers, oneself, and malformed texts: nothing relayed, nothing kept.
  LogIn(kBob);
  EXPECT_TRUE(Text(kBob, kFriendB, "hello").empty());
  EXPECT_TRUE(Text(kFriendA, kFriendA, "me").empty());
  EXPECT_EQ(storage_->Im().MessageCount(kFriendB), 1u);
  wire::TIMChatText t;
  t.userId = kFriendA;
  t.sessionKey = keys_[kFriendA];
  t.receiverId = kFriendB;
  t.text = "abc";
  const wire::Bytes good = wire::encode(t);
  // A record one byte short, one byte long, or of 38 bytes is dropped.
  for (std::size_t size : {good.size() - 1, good.size() + 1, std::size_t{38}}) {
    wire::Bytes b = good;
    b.resize(size);
    EXPECT_TRUE(Send(b, kFriendA).empty()) << size;
  }
  // The first 34 bytes are copied from the good record, keeping sender, key and receiver. Bytes 32
  // and 33 then declare 801 in little-endian order (33 + 3 × 256), a text the handler refuses.
  wire::Bytes tooLong(39 + 801, 0);
  std::memcpy(tooLong.data(), good.data(), 34);
  tooLong[32] = static_cast<std::uint8_t>(801 & 0xFF);
  tooLong[33] = static_cast<std::uint8_t>(801 >> 8);
  EXPECT_TRUE(Send(tooLong, kFriendA).empty());
}

TEST_F(ImHandlerTest, KeptTextsAreBoundedPerReceiverAndPerSender) {
  config_.store.messagesPerPair = 3;
  config_.store.messagesPerReceiver = 4;
  // The friendship makes Alice's texts eligible; kFriendB never logs in, so every accepted text is
  // kept.
  storage_->Im().AddFriendship(kAlice, kFriendB);
  LogIn(kFriendA);
  LogIn(kAlice);
  for (int i = 0; i < 5; ++i) Text(kFriendA, kFriendB, "a" + std::to_string(i));
  for (int i = 0; i < 5; ++i) Text(kAlice, kFriendB, "b" + std::to_string(i));
  // kFriendA's five texts stop at the pair bound of 3, refusing 2. Alice gets only 1 in before the
  // receiver bound of 4, refusing 4, so 6 are refused in all.
  EXPECT_EQ(storage_->Im().MessageCount(kFriendB), 4u);
  EXPECT_EQ(Handler().Counters().refused, 6u);
}

TEST_F(ImHandlerTest, AGiftIsPaidInOneTransactionAndChargedOnceWhenSentAgain) {
  LogIn(kFriendA);
  LogIn(kFriendB);
  const auto gifts = storage_->Catalogue().Gifts();
  ASSERT_FALSE(gifts.empty());
  const orv::server::Gift g = gifts.front();
  const std::int64_t before = storage_->Money().BalanceOf(kFriendA)->gold;
  wire::TIMGiveGift give;
  give.userId = kFriendA;
  give.sessionKey = keys_[kFriendA];
  give.friendId = kFriendB;
  // The gift id is narrowed to the record's one-byte gift number.
  give.giftNumber = static_cast<std::uint8_t>(g.giftId);
  give.count = 2;
  const auto replies = Send(wire::encode(give), kFriendA, 777);
  // One 4503 goes to the giver and one to the receiver.
  ASSERT_EQ(Cmds(replies), (std::vector<std::int32_t>{4503, 4503}));
  const auto toGiver = wire::decodeExact<wire::TIMGiftGiven>(wire::view(replies[0].record));
  ASSERT_TRUE(toGiver);
  EXPECT_EQ(toGiver->userId, kFriendB);
  EXPECT_EQ(toGiver->giverGold, before - 2 * g.price);
  EXPECT_EQ(toGiver->receiverGold, 0) << "the giver does not learn the receiver's gold";
  EXPECT_EQ(storage_->Money().BalanceOf(kFriendA)->gold, before - 2 * g.price);
  // Record id 777 again: no reply and no second charge.
  EXPECT_TRUE(Send(wire::encode(give), kFriendA, 777).empty()) << "the same record again: charged once";
  EXPECT_EQ(storage_->Money().BalanceOf(kFriendA)->gold, before - 2 * g.price);

  give.count = 100000000;
  // A count this large is refused with 4502 and result byte 1, and the balance is unchanged.
  const auto refused = Send(wire::encode(give), kFriendA, 778);
  ASSERT_EQ(Cmds(refused), (std::vector<std::int32_t>{4502}));
  EXPECT_EQ(U8(refused[0].record, 12), 1);
  give.count = 1;
  give.friendId = kCarol;  // no friend
  EXPECT_EQ(Cmds(Send(wire::encode(give), kFriendA, 779)), (std::vector<std::int32_t>{4502}));
  EXPECT_EQ(storage_->Money().BalanceOf(kFriendA)->gold, before - 2 * g.price);
}

TEST_F(ImHandlerTest, AnAcceptedCallHoldsTwoRelayPortsForItsTwoUsersUntilItStops) {
  LogIn(kFriendA);
  LogIn(kFriendB);
  LogIn(kBob);
  wire::TIMVideoInvite invite;
  invite.userId = kFriendA;
  invite.sessionKey = keys_[kFriendA];
  invite.inviteeId = kFriendB;
  const auto relayed = Send(wire::encode(invite), kFriendA);
  ASSERT_EQ(Cmds(relayed), (std::vector<std::int32_t>{4301}));
  EXPECT_EQ(I32(relayed[0].record, 12), 0);

  wire::TIMVideoReply yes;
  yes.userId = kFriendB;
  yes.sessionKey = keys_[kFriendB];
  yes.inviterId = kFriendA;
  yes.answer = wire::TIMVideoReply::kAccepted;
  const auto started = Send(wire::encode(yes), kFriendB);
  // The answer is relayed to the inviter (4302), then a start record goes to each user; the second
  // start is checked through the user id at offset 8.
  ASSERT_EQ(Cmds(started), (std::vector<std::int32_t>{4302, 4304, 4304}));
  const auto s = wire::decode<wire::TIMVideoStart>(wire::view(started[1].record));
  ASSERT_TRUE(s && s->exact);
  EXPECT_EQ(s->rec.userId, kFriendB);
  EXPECT_EQ(s->rec.userA, kFriendA);
  EXPECT_EQ(I32(started[2].record, 8), kFriendA);
  const std::uint16_t portA = s->rec.portA, portB = s->rec.portB;
  EXPECT_GE(portA, MediaPorts::kImCallBase);
  EXPECT_NE(portA, portB);
  EXPECT_TRUE(Send(wire::encode(yes), kFriendB).empty()) << "one answer per invitation";

  const MediaGrants& grants = Handler().Calls();
  // Each user may publish only on his own port, and the other user may receive that port from him.
  EXPECT_TRUE(grants.MayPublish(kFriendA, portA));
  EXPECT_TRUE(grants.MayPublish(kFriendB, portB));
  EXPECT_FALSE(grants.MayPublish(kFriendA, portB));
  EXPECT_TRUE(grants.MayReceive(kFriendB, portA, kFriendA));
  // Holding a call needs the user's exact key and sending address; a changed key or address is
  // refused.
  EXPECT_TRUE(grants.HoldsImCall(kFriendA, keys_[kFriendA], 0x7F000001));
  EXPECT_FALSE(grants.HoldsImCall(kFriendA, keys_[kFriendA] + 1, 0x7F000001));
  EXPECT_FALSE(grants.HoldsImCall(kFriendA, keys_[kFriendA], 0x7F000002));
  EXPECT_FALSE(grants.HoldsImCall(kBob, keys_[kBob], 0x7F000001)) << "in no call";
  EXPECT_FALSE(grants.MayReceive(kBob, portA, kFriendA));
  EXPECT_FALSE(grants.RoomOfUser(kBob));

  // Logging out ends the call: the other user hears the stop, the ports are free again.
  const std::size_t freeDuringCall = Handler().Calls().FreePorts();
  const auto gone = Send(SessionPacket<1013>(kFriendA), kFriendA);
  ASSERT_EQ(Cmds(gone), (std::vector<std::int32_t>{4303}));
  EXPECT_EQ(gone[0].port, PortOf(kFriendB));
  EXPECT_EQ(I32(gone[0].record, 8), kFriendA);
  EXPECT_EQ(Handler().Calls().FreePorts(), freeDuringCall + 2);
  EXPECT_FALSE(grants.MayPublish(kFriendB, portB));
}

TEST_F(ImHandlerTest, AnInvitationToAnOffLineFriendIsRefusedInHisName) {
  LogIn(kFriendA);
  wire::TIMVideoInvite invite;
  invite.userId = kFriendA;
  invite.sessionKey = keys_[kFriendA];
  invite.inviteeId = kFriendB;
  const auto r = Send(wire::encode(invite), kFriendA);
  ASSERT_EQ(Cmds(r), (std::vector<std::int32_t>{4302}));
  // The refusal comes in the invitee's name, with the answer byte at offset 20.
  EXPECT_EQ(I32(r[0].record, 8), kFriendB);
  EXPECT_EQ(U8(r[0].record, 20), wire::TIMVideoReply::kRefused);
}

TEST_F(ImHandlerTest, ASilentUserGoesOffLineForHisFriends) {
  LogIn(kFriendA);
  LogIn(kFriendB);
  EXPECT_EQ(StateMap(States(kFriendA, {kFriendB}))[kFriendB], 1);
  // kFriendA's keep-alive at half the timeout renews him. kFriendB has been silent for the timeout
  // plus one second when Expire runs.
  now_ += config_.timeout / 2;
  Send(SessionPacket<4201>(kFriendA), kFriendA);  // a keep-alive keeps him
  now_ += config_.timeout / 2 + std::chrono::seconds(1);
  Handler().Expire();
  EXPECT_FALSE(Handler().Sessions().Find(kFriendB));
  EXPECT_EQ(StateMap(States(kFriendA, {kFriendB}))[kFriendB], 0);
}

TEST_F(ImHandlerTest, DeletingAFriendEndsTheFriendshipForBoth) {
  LogIn(kFriendA);
  LogIn(kFriendB);
  wire::TIMDeleteFriend d;
  d.userId = kFriendA;
  d.sessionKey = keys_[kFriendA];
  d.friendId = kFriendB;
  const auto r = Send(wire::encode(d), kFriendA);
  ASSERT_EQ(Cmds(r), (std::vector<std::int32_t>{2042, 2042}));
  // Each side is told: the giver's record names kFriendB at offset 12, and the one sent to
  // kFriendB names kFriendA.
  EXPECT_EQ(I32(r[0].record, 12), kFriendB);
  EXPECT_EQ(I32(r[1].record, 12), kFriendA);
  EXPECT_EQ(r[1].port, PortOf(kFriendB));
  EXPECT_FALSE(storage_->Im().AreFriends(kFriendB, kFriendA));
  const auto again = Send(wire::encode(d), kFriendA);
  ASSERT_EQ(again.size(), 1u);
  // A second delete gets one reply with byte 16 set to 1.
  EXPECT_EQ(U8(again[0].record, 16), 1);
}

TEST_F(ImHandlerTest, EachSourceHasAnAllowanceOfRelayedRecords) {
  config_.relayBurst = 3;
  config_.relayPerSecond = 1;
  wire::TIMChatText t;
  const wire::Bytes text = wire::encode(t);
  const wire::Bytes list = SessionPacket<2001>(kFriendA);
  int admitted = 0;
  // With a burst of 3 and one per second, ten relayed records from port 5000 at the same instant
  // admit only 3.
  for (int i = 0; i < 10; ++i) admitted += Handler().Admit(Address("127.0.0.1"), 5000, wire::view(text));
  EXPECT_EQ(admitted, 3);
  EXPECT_TRUE(Handler().Admit(Address("127.0.0.1"), 5001, wire::view(text))) << "another source has its own";
  EXPECT_TRUE(Handler().Admit(Address("127.0.0.1"), 5000, wire::view(list))) << "requests have their own";
  now_ += std::chrono::seconds(1);
  // One second later, one more allowance has built up.
  EXPECT_TRUE(Handler().Admit(Address("127.0.0.1"), 5000, wire::view(text)));
}

}  // namespace
}  // namespace orv::server::im
