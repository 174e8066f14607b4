// The room service driven through the client's own room and hall managers:
// several users in one room of an in-process server on free ports.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "room_client.h"
#include "wire/records/room_chat.h"
#include "wire/records/room_dice_exchange.h"
#include "wire/records/room_gifts.h"
#include "wire/records/room_loudspeaker.h"

namespace orv::server {
namespace {

// Decodes a relayed chat record of any length.
wire::ChatMessage ChatOf(const std::optional<std::pair<std::uint32_t, wire::Bytes>>& received) {
  EXPECT_TRUE(received) << "no chat";
  if (!received) return {};
  // The record must both decode and carry the exact flag; with either missing the check fails, and
  // the function still returns a value.
  const auto d = wire::decode<wire::ChatMessage>(wire::view(received->second));
  EXPECT_TRUE(d && d->exact);
  // EXPECT rather than ASSERT is used above because gtest's ASSERT macros only work in functions
  // returning void; an empty ChatMessage comes back instead, so the caller's own checks fail
  // rather than reading a missing record.
  return d ? d->rec : wire::ChatMessage{};
}

class RoomFlowsTest : public ::testing::Test {
 protected:
  // The application setup runs before the server starts, and a failed start aborts the test before
  // any client is made.
  void SetUp() override {
    EnsureApp();
    ASSERT_TRUE(server_.Start());
  }
  void TearDown() override {
    // Clients are destroyed first, while the server they were built against is still running.
    users_.clear();
    server_.Stop();
  }
  // A logged-in user (not yet in a room).
  RoomClient& User(std::int32_t id, const char* password = "123456") {
    // Each client is held through a unique_ptr, so the reference returned below stays valid when
    // the vector grows and reallocates.
    users_.push_back(std::make_unique<RoomClient>(server_, resolver_));
    // A login result other than 0 is recorded as a failure, but the client is still returned so
    // the test can go on.
    EXPECT_EQ(users_.back()->LogIn(id, QString::fromUtf8(password)), 0) << id;
    return *users_.back();
  }
  // Logs in and enters the room through the hall in one step; both steps must answer 0.
  RoomClient& InRoom(std::int32_t id, std::int32_t roomId, const char* password = "123456") {
    RoomClient& u = User(id, password);
    EXPECT_EQ(u.Enter(roomId), 0) << id;
    return u;
  }
  // Waits until `to` has the one-user list that announces `who`.
  static void SeesArrival(RoomClient& to, std::int32_t who) {
    // The record taken under 1013 is decoded as a RoomUserList and must hold exactly one entry,
    // the newcomer.
    const auto list = to.RoomInbox().Take(1013);
    ASSERT_TRUE(list);
    const auto d = wire::decode<wire::RoomUserList>(wire::view(list->second));
    ASSERT_TRUE(d && d->exact);
    ASSERT_EQ(d->rec.entries.size(), 1u);
    EXPECT_EQ(d->rec.entries[0].user.userId, static_cast<std::uint32_t>(who));
  }

  // Members are built in declaration order, so the temporary directory exists before the server's
  // options are made from it.
  testing::TempDir dir_;
  ServerApp server_{testing::TestOptions(dir_)};
  DottedResolver resolver_;
  std::vector<std::unique_ptr<RoomClient>> users_;
};

TEST_F(RoomFlowsTest, EnteringListsChatWhisperAndLeaving) {
  // Without the hall's admission the room refuses the login.
  RoomClient& a = User(10001);
  // Room id and port are set by hand and EnterRoom is called directly, skipping the hall step that
  // Enter performs.
  a.Session().RoomInfo.roomId = 301;
  a.Session().RoomInfo.roomPort = server_.RoomPort(301);
  EXPECT_EQ(a.EnterRoom(), static_cast<int>(wire::LoginResult::UnknownError));
  // The refused login leaves nobody counted in room 301.
  EXPECT_EQ(server_.RoomLogic().Online(301), 0);

  // The same user now goes through Enter, which includes the hall step, and is accepted.
  ASSERT_EQ(a.Enter(301), 0);
  const wire::RoomLoginAnswer& login = a.Last1002();
  EXPECT_EQ(login.user.userId, 10001u);
  EXPECT_EQ(login.room.roomId, 301);
  EXPECT_EQ(login.room.roomPort, server_.RoomPort(301));
  EXPECT_EQ(login.publicMics[0].port, 20101);
  EXPECT_EQ(login.publicMics[2].port, 20103);
  EXPECT_EQ(login.privateMics[7].port, 20007);
  EXPECT_EQ(login.broadcastPort, 20200);
  EXPECT_EQ(login.userTypeOrder[40], 0) << "the site administrator's type is listed first";
  // Alone in the room, the first list still holds two entries: no arrival.
  EXPECT_EQ(a.InitialList().entries.size(), 2u);

  // Each later entry is matched by a one-user list in every earlier member's inbox, which
  // SeesArrival consumes so later Takes start after it.
  RoomClient& b = InRoom(10002, 301);
  SeesArrival(a, 10002);
  const wire::RoomUserList& list = b.InitialList();
  ASSERT_EQ(list.entries.size(), 2u);
  EXPECT_EQ(list.entries[0].user.userId, 10001u);
  EXPECT_EQ(list.entries[1].user.userId, 10002u);
  EXPECT_EQ(list.entries[1].state.mngFlag, 1) << "10002 owns room 301";

  RoomClient& c = InRoom(10005, 301);  // a patrol: sees copies of whispers
  SeesArrival(a, 10005);
  SeesArrival(b, 10005);
  // Three members, 10001, 10002 and 10005, are now counted in room 301.
  EXPECT_EQ(server_.Presence().Online(301), 3);

  // Public chat, whatever its target, reaches everybody but the sender.
  ASSERT_TRUE(a.Room().SendChat(10002, QStringLiteral("大家好"), 1, 0, 0, 0));
  // Both other members receive the chat; A's own inbox is checked for none further down.
  for (RoomClient* u : {&b, &c}) {
    const wire::ChatMessage m = ChatOf(u->RoomInbox().Take(1042));
    EXPECT_EQ(m.sender.userId, 10001);
    EXPECT_EQ(m.sender.sessionKey, 0) << "no relayed record carries a session key";
    EXPECT_EQ(m.kind, wire::ChatKind::Message);
    EXPECT_EQ(m.whisper, 0);
    EXPECT_EQ(m.text, "大家好");
  }

  // A whisper goes to its target, a copy of kind 3 to the whisper watchers.
  ASSERT_TRUE(a.Room().SendChat(10002, QStringLiteral("悄悄话"), 0, 0, 1, 0));
  // Only B, the target, gets the whisper as a normal message with whisper set to 1.
  const wire::ChatMessage whisper = ChatOf(b.RoomInbox().Take(1042));
  EXPECT_EQ(whisper.whisper, 1);
  EXPECT_EQ(whisper.kind, wire::ChatKind::Message);
  EXPECT_EQ(whisper.targetId, 10002);
  // C, entered as the patrol, receives the same text marked as a whisper copy, also without a
  // session key.
  const wire::ChatMessage copy = ChatOf(c.RoomInbox().Take(1042));
  EXPECT_EQ(copy.kind, wire::ChatKind::WhisperCopy);
  EXPECT_EQ(copy.text, "悄悄话");
  EXPECT_EQ(copy.sender.sessionKey, 0);

  // Leaving: five copies of 1003, one 1014.
  ASSERT_TRUE(b.Room().LeaveRoom());
  // A must receive exactly one UserLeftNotice naming 10002.
  const auto left = Exactly<wire::UserLeftNotice>(a.RoomInbox().Take(1014));
  EXPECT_EQ(left.userId, 10002);
  // Whatever came for A before C's next chat has arrived by then.
  ASSERT_TRUE(c.Room().SendChat(0, QStringLiteral("再见"), 1, 0, 0, 0));
  // C's chat works as a barrier: once A has it, anything sent to A earlier has been delivered, so
  // the counts below are final.
  EXPECT_EQ(ChatOf(a.RoomInbox().Take(1042)).text, "再见");
  EXPECT_EQ(a.RoomInbox().CountOf(1014), 0u) << "the repeated leave counted once";
  EXPECT_EQ(a.RoomInbox().CountOf(1042), 0u) << "the sender got none of his own chat";
  // B's departure brings the count from 3 down to 2.
  EXPECT_EQ(server_.Presence().Online(301), 2);
}

TEST_F(RoomFlowsTest, KickRefusesTheUserForTenMinutesAndAnAccountBanLocksHimOut) {
  // The site administrator logs in with his own password; the two others use the default.
  RoomClient& admin = InRoom(10000, 305, "admin888");
  RoomClient& kicked = InRoom(10001, 305);
  RoomClient& banned = InRoom(10003, 305);
  SeesArrival(admin, 10001);
  SeesArrival(admin, 10003);

  // A kind argument of 0 comes back to the others as ManageKind::Kick.
  ASSERT_TRUE(admin.Room().ManageUser(0, 10001, 0, 0));
  // Both the kicked user and the bystander receive the same notice, naming the administrator as
  // actor and 10001 as target.
  for (RoomClient* u : {&kicked, &banned}) {
    const auto notice = Exactly<wire::ManageUser>(u->RoomInbox().Take(1051));
    EXPECT_EQ(notice.kind, wire::ManageKind::Kick);
    EXPECT_EQ(notice.userId, 10000);
    EXPECT_EQ(notice.targetUserId, 10001);
    EXPECT_EQ(notice.sessionKey, 0);
  }
  // Only the bystander is checked for the departure notice, since the kicked user is the one
  // leaving.
  EXPECT_EQ(Exactly<wire::UserLeftNotice>(banned.RoomInbox().Take(1014)).userId, 10001);
  EXPECT_EQ(Exactly<wire::ManageUser>(admin.RoomInbox().Take(1051)).targetUserId, 10001);
  EXPECT_EQ(Exactly<wire::UserLeftNotice>(admin.RoomInbox().Take(1014)).userId, 10001);
  // The hall admits him again, the room does not.
  EXPECT_EQ(kicked.Enter(305), static_cast<int>(wire::LoginResult::KickedRecently));
  EXPECT_FALSE(server_.RoomLogic().MemberOf(305, 10001));

  // A kind argument of 7 comes back as ManageKind::AccountBanned.
  ASSERT_TRUE(admin.Room().ManageUser(7, 10003, 0, 0));
  EXPECT_EQ(Exactly<wire::ManageUser>(banned.RoomInbox().Take(1051)).kind, wire::ManageKind::AccountBanned);
  EXPECT_EQ(Exactly<wire::ManageUser>(admin.RoomInbox().Take(1051)).targetUserId, 10003);
  EXPECT_EQ(Exactly<wire::UserLeftNotice>(admin.RoomInbox().Take(1014)).userId, 10003);
  // EnterRoom skips the hall and still gets AccountBanned from the room.
  EXPECT_EQ(banned.EnterRoom(), static_cast<int>(wire::LoginResult::AccountBanned));
  // The ban is stored on the account itself, which is now locked in the server's data.
  EXPECT_TRUE(server_.Data().Accounts().Find(10003)->locked);

  // A member may not kick the site administrator, whatever he sends.
  RoomClient& member = InRoom(10004, 305);
  SeesArrival(admin, 10004);
  // Only the sending is asserted; the request itself must have no effect.
  ASSERT_TRUE(member.Room().ManageUser(0, 10000, 0, 0));
  // This chat is a barrier: by the time the administrator reads it, any kick notice would already
  // have arrived.
  ASSERT_TRUE(member.Room().SendChat(0, QStringLiteral("still here"), 1, 0, 0, 0));
  EXPECT_EQ(ChatOf(admin.RoomInbox().Take(1042)).text, "still here");
  EXPECT_EQ(admin.RoomInbox().CountOf(1051), 0u);
  // The administrator is still a member of room 305.
  EXPECT_TRUE(server_.RoomLogic().MemberOf(305, 10000));
}

TEST_F(RoomFlowsTest, TheMicQueueMovesWhenAPublicMicIsFreed) {
  std::vector<RoomClient*> users;
  // The four users enter in this order, and the mic answers below rely on it.
  for (std::int32_t id : {10001, 10002, 10004, 10005}) users.push_back(&InRoom(id, 301));
  for (std::size_t i = 0; i < users.size(); ++i) {
    ASSERT_TRUE(users[i]->Room().MicRequest(2, 0));
    const auto a = Exactly<wire::MicRequestAnswer>(users[i]->RoomInbox().Take(2132));
    EXPECT_EQ(a.result, 0);
    // The first three requests, i = 0, 1 and 2, take public mics; the fourth, 10005, is queued.
    EXPECT_EQ(a.kind, i < 3 ? wire::MicState::Public : wire::MicState::Queued) << i;
  }
  EXPECT_EQ(server_.RoomLogic().QueueOf(301), std::vector<std::int32_t>{10005});

  // The first leaves his mic: the queue's head takes it.
  ASSERT_TRUE(users[0]->Room().MicRequest(0, 0));
  EXPECT_EQ(Exactly<wire::MicRequestAnswer>(users[0]->RoomInbox().Take(2132)).kind, wire::MicState::None);
  // The queued user, users[3], gets an unrequested Public answer once the mic is freed.
  const auto invited = Exactly<wire::MicRequestAnswer>(users[3]->RoomInbox().Take(2132));
  EXPECT_EQ(invited.kind, wire::MicState::Public);
  // The mic list the room sees last shows him on mic 1 and nobody waiting.
  wire::MicList last;
  // Several mic lists may arrive as the change is made; lists are read until one shows 10005 on
  // the first public mic, and that one is kept.
  for (;;) {
    const auto list = wire::decode<wire::MicList>(wire::view(users[1]->RoomInbox().Take(1023)->second));
    ASSERT_TRUE(list);
    last = list->rec;
    if (last.publicMicUsers[0] == 10005) break;
  }
  EXPECT_TRUE(last.queue.empty());
  // micIndex 0 is the first public mic, the one 10001 left.
  EXPECT_EQ(server_.RoomLogic().MemberOf(301, 10005)->micIndex, 0);

  // A private mic answers with its port.
  ASSERT_TRUE(users[0]->Room().MicRequest(3, 0));
  const auto priv = Exactly<wire::MicRequestAnswer>(users[0]->RoomInbox().Take(2132));
  EXPECT_EQ(priv.kind, wire::MicState::PrivateOpen);
  EXPECT_EQ(priv.privateMicPort, 20000);
  EXPECT_TRUE(server_.Grants().MayPublish(10001, 20000));
  EXPECT_FALSE(server_.Grants().MayPublish(10002, 20000));
}

TEST_F(RoomFlowsTest, AGiftAndALoudspeakerMessageReachAnotherRoom) {
  RoomClient& giver = InRoom(10004, 301);
  RoomClient& receiver = InRoom(10001, 301);
  RoomClient& elsewhere = InRoom(10005, 305);
  SeesArrival(giver, 10001);

  // The expectations below work out the cost of 3 × 10 = 30 gold.
  ASSERT_TRUE(giver.Hall().GiveGift(10001, 1, 3));  // three roses at 10
  const auto given = Exactly<wire::GiftGiven>(receiver.RoomInbox().Take(5005));
  EXPECT_EQ(given.giverId, 10004);
  EXPECT_EQ(given.count, 3);
  // From balances of 20000, 1000, 200 and 5000: the giver pays 30, the receiver gains 15 gold and
  // 30 score, the room owner gains 3.
  EXPECT_EQ(given.giverGoldLeft, 20000 - 30);
  EXPECT_EQ(given.receiverGoldLeft, 1000 + 15);
  EXPECT_EQ(given.receiverScoreLeft, 200 + 30);
  EXPECT_EQ(given.ownerGoldLeft, 5000 + 3) << "10002 owns room 301";
  // A user in room 305 receives the gift notice naming room 301 and the gift.
  const auto notice = wire::decode<wire::GiftRunwayNotice>(wire::view(elsewhere.RoomInbox().Take(5009)->second));
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->rec.roomId, 301);
  EXPECT_EQ(notice->rec.giftName, "玫瑰花");

  ASSERT_TRUE(giver.Hall().Loudspeaker(QStringLiteral("贵宾老王"), QStringLiteral("各位好")));
  // The loudspeaker costs 100 more, taking the giver from 19970 to 19870.
  const auto paid = Exactly<wire::LoudspeakerAnswer>(giver.RoomInbox().Take(952));
  EXPECT_TRUE(paid.done());
  EXPECT_EQ(paid.gold, 20000 - 30 - 100);
  // The shout reaches room 305 with the sender's room id, 301, and no session key.
  const auto shout = Exactly<wire::LoudspeakerMessage>(elsewhere.RoomInbox().Take(951));
  EXPECT_EQ(shout.roomId, 301);
  EXPECT_EQ(shout.sender.userId, 10004);
  EXPECT_EQ(shout.sender.sessionKey, 0);
  EXPECT_EQ(shout.text, "各位好");

  // Dice: the thrower pays, the room sees a throw the server made.
  ASSERT_TRUE(receiver.Hall().ThrowDice(500, 10));
  // The receiver's 1015 gold after the gift drops by 10 to 1005.
  const auto dice = Exactly<wire::DiceAnswer>(receiver.RoomInbox().Take(5011));
  EXPECT_TRUE(dice.done());
  EXPECT_EQ(dice.gold, 1000 + 15 - 10);
  const auto thrown = wire::decode<wire::DiceThrown>(wire::view(giver.RoomInbox().Take(5010)->second));
  ASSERT_TRUE(thrown);
  EXPECT_EQ(thrown->rec.throwerId, 10001);
  // The value is chosen by the server, so only its range, 1 to 216, is checked.
  EXPECT_GE(thrown->rec.value, 1);
  EXPECT_LE(thrown->rec.value, 216);
}

TEST_F(RoomFlowsTest, PrivateVideoHandshakeAndTheSiteWideBroadcast) {
  RoomClient& owner = InRoom(10002, 301);
  RoomClient& viewer = InRoom(10001, 301);
  RoomClient& admin = InRoom(10000, 305, "admin888");

  // The second argument, 1500, comes back below as the video key the viewer is given.
  ASSERT_TRUE(owner.Room().MicRequest(5, 1500));
  const auto mic = Exactly<wire::MicRequestAnswer>(owner.RoomInbox().Take(2132));
  ASSERT_EQ(mic.result, 0);
  // This request is answered with PrivateConfirm rather than PrivateOpen, on the same port 20000.
  EXPECT_EQ(mic.kind, wire::MicState::PrivateConfirm);
  EXPECT_EQ(mic.privateMicPort, 20000);

  // The viewer first gets Pending, and the owner is asked through a relayed request with no
  // session key.
  ASSERT_TRUE(viewer.Room().PrivateVideoRequest(10002, 0));
  EXPECT_EQ(Exactly<wire::PrivateVideoAnswer>(viewer.RoomInbox().Take(2134)).result, wire::PrivateVideoResult::Pending);
  const auto asked = Exactly<wire::PrivateVideoRequest>(owner.RoomInbox().Take(2133));
  EXPECT_EQ(asked.sender.userId, 10001);
  EXPECT_EQ(asked.sender.sessionKey, 0);
  // Once the owner accepts, the viewer gets Accepted with private mic index 0, then a permission
  // notice carrying the key 1500.
  ASSERT_TRUE(owner.Room().PrivateVideoAnswer(10001, 10002, 0));
  const auto accepted = Exactly<wire::PrivateVideoAnswer>(viewer.RoomInbox().Take(2134));
  EXPECT_EQ(accepted.result, wire::PrivateVideoResult::Accepted);
  EXPECT_EQ(accepted.privateMicIndex, 0);
  EXPECT_EQ(Exactly<wire::VideoPermissionNotice>(viewer.RoomInbox().Take(4041)).videoKey, 1500);
  // The connection message is relayed to the owner naming the viewer, with closed set to 0.
  ASSERT_TRUE(viewer.Room().VideoConnMessage(10002, 0));
  const auto opened = Exactly<wire::VideoConnMessage>(owner.RoomInbox().Take(13001));
  EXPECT_EQ(opened.userId, 10001);
  EXPECT_EQ(opened.closed, 0);

  // The broadcast mic: granted to the administrator, seen in another room.
  ASSERT_TRUE(admin.Hall().RequestBroadcastMic());
  EXPECT_EQ(Exactly<wire::BroadcastMicAnswer>(admin.RoomInbox().Take(6002)).result, 0);
  EXPECT_EQ(Exactly<wire::BroadcastStateNotice>(viewer.RoomInbox().Take(6005)).userId, 10000);
  EXPECT_TRUE(server_.Grants().MayPublish(10000, 20200));
  RoomClient& agent = InRoom(10007, 305);  // type 35 has the broadcast right
  ASSERT_TRUE(agent.Hall().RequestBroadcastMic());
  // While the administrator holds the broadcast mic, the second request is refused with a non-zero
  // result.
  EXPECT_NE(Exactly<wire::BroadcastMicAnswer>(agent.RoomInbox().Take(6002)).result, 0) << "one at a time";
  // Release sends the holder a stopped notice, gives the rest a state notice with user id 0, and
  // withdraws the grant.
  ASSERT_TRUE(admin.Hall().ReleaseBroadcastMic());
  EXPECT_EQ(Exactly<wire::BroadcastStoppedNotice>(admin.RoomInbox().Take(6004)).userId, 10000);
  EXPECT_EQ(Exactly<wire::BroadcastStateNotice>(viewer.RoomInbox().Take(6005)).userId, 0);
  EXPECT_FALSE(server_.Grants().MayPublish(10000, 20200));
}

}  // namespace
}  // namespace orv::server
