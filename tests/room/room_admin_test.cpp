// The room's administration without widgets: which management actions go
// out and which are refused with what text, the management notices for the
// actor, the target and the others, the settings answers, the room record
// update, the announcements and the lists, and the settings dialog's fields.
#include <gtest/gtest.h>

#include "av/null_av_engine.h"
#include "room/room_admin.h"
#include "room/room_settings_fields.h"
#include "room_test_env.h"
#include "wire/gbk.h"
#include "wire/records/room_mics.h"

namespace orv::room {
namespace {

using testing::Entry;
using testing::UserList;

// The session's own user id; the fixture gives him type 30, so the seeded rules let him act on
// types 0, 1, 10 and 20.
constexpr std::int32_t kMe = 10001;

// Counts RoomInfoChanged calls and records each confirmation text; Confirm returns answer, so a
// test can decline by setting it false.
struct RecordingAdmin : AdminWindowSink {
  void RoomInfoChanged() override { ++roomInfoChanged; }
  bool Confirm(const QString& text) override {
    questions.push_back(text);
    return answer;
  }
  int roomInfoChanged = 0;
  bool answer = true;
  std::vector<QString> questions;
};

// IsShownNow reports shown, which decides whether announcements go to the dialog or back to the
// private view.
struct RecordingDialog : SettingsDialogSink {
  bool IsShownNow() const override { return shown; }
  void ShowAnnouncements(const QStringList& texts) override { announcements.push_back(texts); }
  void ShowLists(const wire::TRoomLists& l) override { lists.push_back(l); }
  bool shown = true;
  std::vector<QStringList> announcements;
  std::vector<wire::TRoomLists> lists;
};

// The seeded rule: a user acts only on lower types, never on the site
// administrator; kicks and mic invitations from type 20 up, the rest from 30 up.
std::vector<wire::MngRightEntry> SeededMngRights() {
  // Seven types, five operations and seven target types give 245 entries. For example, acting 30,
  // operation 2, target 1 is allowed (30 > 1 and 30 >= 30); acting 20 with the same operation and
  // target is refused, since 20 < 30; acting 35, operation 1, target 40 is refused because 40 is
  // excluded.
  std::vector<wire::MngRightEntry> entries;
  const std::uint8_t types[] = {0, 1, 10, 20, 30, 35, 40};
  for (std::uint8_t acting : types)
    for (std::uint8_t op : {1, 2, 3, 5, 8})
      for (std::uint8_t target : types) {
        bool allowed = acting > target && target != 40 && (op == 1 || op == 5 ? acting >= 20 : acting >= 30);
        entries.push_back({acting, op, target, static_cast<std::uint8_t>(allowed ? 1 : 0)});
      }
  return entries;
}

// The session's user 10001 (type 30) in a room of seven users.
struct AdminRoom : testing::RoomFixture {
  // The user list below sets the room's users; the owner 10004 has type 10, the site administrator
  // 10000 type 40, and 10005 type 35, which is above the session's type 30.
  AdminRoom() {
    room->Admin().SetSink(&admin);
    // InRoom starts at 1 so the kick and ban test can see whether a ban clears it.
    session().InRoom = 1;
    session().RoomInfo.roomId = testing::kTestRoomId;
    session().RoomInfo.ownerId = 10004;
    session().CurrentUser.Info.userType = 30;
    mngRights.LoadMngRights(SeededMngRights());
    // Room entries read as type, right, allowed: type 30 holds rights 4 and 14, and type 1 has
    // right 4 denied and no entry for 14.
    roomRights.LoadRoomRights({{30, 4, 1}, {30, 14, 1}, {1, 4, 0}});
    auto me = Entry(kMe, "小明", 30);
    me.state.userIp = 0x0100007f;
    auto member = Entry(10002, "阿红", 1);
    // The member's address is what a BanIp on him must carry as its value.
    member.state.userIp = 0x0200007f;
    Deliver(wire::encode(
        UserList({me, member, Entry(10003, "游客", 0), Entry(10004, "房主", 10), Entry(10000, "站长", 40),
                  Entry(10005, "代理", 35), Entry(10006, "临管", 1, 0, wire::TUserRoomState::kTemporaryManager)})));
  }
  // Stamps the record with the test room via InRoom and feeds it through the room's packet
  // dispatch, as if it came from the room.
  void Deliver(const wire::Bytes& record) {
    const auto stamped = testing::InRoom(record);
    room->DispatchRoomPacket(wire::view(stamped));
  }
  // Decodes every sent ManageUser record; a record that does not decode exactly is skipped, so a
  // malformed send shows up as a missing entry.
  std::vector<wire::ManageUser> SentManage() const {
    std::vector<wire::ManageUser> out;
    for (const auto& r : Sent(wire::ManageUser::kCmd))
      if (auto m = wire::decodeExact<wire::ManageUser>(wire::view(wire::Bytes(r.begin(), r.end())))) out.push_back(*m);
    return out;
  }
  // Builds a management notice with the actor in userId and the target in targetUserId; value
  // carries an address for the IP kinds.
  static wire::Bytes Notice(wire::ManageKind kind, std::int32_t actor, std::int32_t target, std::uint32_t value = 0) {
    wire::ManageUser n;
    n.kind = kind;
    n.userId = actor;
    n.targetUserId = target;
    n.value = value;
    return wire::encode(n);
  }

  RecordingAdmin admin;
};

// Combines the gtest base with AdminRoom so each TEST_F starts in the seven-user room; a test can
// also build another AdminRoom for a fresh room.
struct RoomAdminFixture : ::testing::Test, AdminRoom {};

TEST_F(RoomAdminFixture, EachActionIsSentOrRefusedWithItsText) {
  struct Case {
    ManageAction action;
    std::int32_t target;
    // A null refusal means the action must be sent; otherwise exactly one error box with this text
    // must appear and nothing may go out.
    const char* refusal;  // nullptr: sent
  };
  const Case cases[] = {
      {ManageAction::Kick, 10002, nullptr},
      {ManageAction::BanIp, 10002, nullptr},
      {ManageAction::BanAccount, 10002, nullptr},
      {ManageAction::AppointTempManager, 10002, nullptr},
      {ManageAction::DismissTempManager, 10006, nullptr},
      {ManageAction::InviteToMic, 10002, nullptr},
      {ManageAction::CancelProgram, 10002, nullptr},
      // No right: a higher type.
      {ManageAction::Kick, 10005, "对不起，你没有踢出房间的权限"},
      {ManageAction::BanIp, 10005, "对不起，你没有封IP的权限"},
      // Wrong target: the owner, the site administrator, oneself, a guest's account.
      {ManageAction::Kick, 10004, "您不能对站长或房主进行此操作"},
      {ManageAction::BanAccount, 10000, "您不能对站长或房主进行此操作"},
      {ManageAction::Kick, kMe, "您不能对自己进行此操作"},
      {ManageAction::BanAccount, 10003, "游客没有帐号，不能封号"},
      {ManageAction::AppointTempManager, 10006, "临管(10006) 已经是本房间的管理员"},
      {ManageAction::DismissTempManager, 10002, "阿红(10002) 不是临时管理员"},
      {ManageAction::Kick, 12345, "该用户已不在房间中"},
  };
  for (const Case& c : cases) {
    // Clearing both before each case keeps the sent records and boxes checked below limited to
    // this one action.
    client->ClearSent();
    boxes.boxes.clear();
    const bool sent = room->Admin().Manage(c.action, c.target);
    const auto out = SentManage();
    if (c.refusal) {
      EXPECT_FALSE(sent) << c.refusal;
      EXPECT_TRUE(out.empty()) << c.refusal;
      ASSERT_EQ(boxes.boxes.size(), 1u) << c.refusal;
      EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral("错误"));
      EXPECT_EQ(boxes.boxes[0].text, QString::fromUtf8(c.refusal));
      continue;
    }
    EXPECT_TRUE(sent) << ManageActionCaption(c.action).toStdString();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].userId, kMe);
    EXPECT_EQ(out[0].targetUserId, c.target);
    // BanIp takes the target's address from his user entry (10002's 0x0200007f); every other
    // action sends zero.
    EXPECT_EQ(out[0].value, c.action == ManageAction::BanIp ? 0x0200007fu : 0u);
    EXPECT_TRUE(boxes.boxes.empty());
  }
  // Only the kick and the two bans asked first.
  EXPECT_EQ(admin.questions, (std::vector<QString>{QStringLiteral("确定要把 阿红(10002) 请出房间吗？"),
                                                   QStringLiteral("确定要封锁 阿红(10002) 的IP吗？"),
                                                   QStringLiteral("确定要封锁 阿红(10002) 的帐号吗？")}));
}

// The new list makes the current user a type 1 temporary manager and adds 10008 with flag 1;
// IsCurrentUserAdmin must hold before the refusals mean anything.
TEST_F(RoomAdminFixture, ATemporaryManagersFlagDoesNotReachTheRoomsStaff) {
  Deliver(wire::encode(
      UserList({Entry(kMe, "小明", 1, 0, wire::TUserRoomState::kTemporaryManager), Entry(10008, "管理", 1, 0, 1)})));
  ASSERT_TRUE(session().IsCurrentUserAdmin());
  for (std::int32_t staff : {10008, 10006}) {
    boxes.boxes.clear();
    EXPECT_FALSE(room->Admin().Manage(ManageAction::Kick, staff));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // Both staff users are refused with the same-or-higher text rather than the no-right text.
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("您不能对同级或更高级的管理员进行此操作"));
  }
  // A member of his own type: his flag allows it.
  EXPECT_TRUE(room->Admin().Manage(ManageAction::Kick, 10002));
  EXPECT_EQ(SentManage().size(), 1u);
}

TEST_F(RoomAdminFixture, ADeclinedQuestionSendsNothingAndOwnMicActionsAreMicRequests) {
  // With every confirmation declined, the kick sends nothing; target 0 sends nothing either.
  admin.answer = false;
  EXPECT_FALSE(room->Admin().Manage(ManageAction::Kick, 10002));
  EXPECT_FALSE(room->Admin().Manage(ManageAction::Kick, 0));
  EXPECT_TRUE(SentManage().empty());
  // Mic actions on oneself go out as mic requests, not management records, and are sent although
  // the answer is still false.
  EXPECT_TRUE(room->Admin().Manage(ManageAction::InviteToMic, kMe));
  EXPECT_TRUE(room->Admin().Manage(ManageAction::CancelProgram, kMe));
  EXPECT_TRUE(SentManage().empty());
  std::vector<std::uint8_t> kinds;
  // Public is mapped to 2 and anything else to 0, so the expected list shows that the invitation
  // asks for the public mic and the cancel does not.
  for (const auto& r : Sent(wire::MicRequest::kCmd))
    kinds.push_back(wire::decodeExact<wire::MicRequest>(wire::view(wire::Bytes(r.begin(), r.end())))->kind ==
                            wire::MicState::Public
                        ? 2
                        : 0);
  EXPECT_EQ(kinds, (std::vector<std::uint8_t>{2, 0}));
}

TEST_F(RoomAdminFixture, NoticesAboutOthersShowInThePublicView) {
  struct Case {
    wire::ManageKind kind;
    const char* line;
  };
  // Actor 10005 and target 10002 throughout; Kick names only the target, and IpBanned uses the
  // same text as AccountBanned.
  const Case cases[] = {
      {wire::ManageKind::Kick, "SYS[阿红(10002) 已被请出房间]"},
      {wire::ManageKind::AppointTempManager, "SYS[阿红(10002) 已被 代理(10005) 设置为临时管理员]"},
      {wire::ManageKind::DismissTempManager, "SYS[阿红(10002) 的临时管理员身份已被 代理(10005) 取消]"},
      {wire::ManageKind::InviteToMic, "SYS[阿红(10002) 已被 代理(10005) 邀请上麦]"},
      {wire::ManageKind::CancelProgram, "SYS[代理(10005) 取消了 阿红(10002) 主持的节目]"},
      {wire::ManageKind::AccountBanned, "SYS[阿红(10002) 的帐号已被 代理(10005) 封锁]"},
      {wire::ManageKind::IpBanned, "SYS[阿红(10002) 的帐号已被 代理(10005) 封锁]"},
  };
  for (const Case& c : cases) {
    sink.publicView.clear();
    Deliver(Notice(c.kind, 10005, 10002));
    EXPECT_EQ(sink.publicView, std::vector<QString>{QString::fromUtf8(c.line)});
  }
  // Unknown users, a wrong length and the actor-only kinds about others show nothing.
  sink.publicView.clear();
  // An unknown actor, an unknown target, one extra byte and an actor-only kind each produce no
  // public line, no box and no closing.
  Deliver(Notice(wire::ManageKind::Kick, 999, 10002));
  Deliver(Notice(wire::ManageKind::Kick, 10005, 999));
  auto longer = Notice(wire::ManageKind::Kick, 10005, 10002);
  longer.push_back(0);
  Deliver(longer);
  Deliver(Notice(wire::ManageKind::AccountBanLifted, 10005, 10002));
  EXPECT_TRUE(sink.publicView.empty());
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(sink.closed, 0);
}

TEST_F(RoomAdminFixture, AKickedOrBannedUserSeesTheTextAndTheRoomCloses) {
  struct Case {
    wire::ManageKind kind;
    const char* text;
    bool leaveSent;  // a ban leaves the room itself; a kick leaves it to the hall
  };
  const Case cases[] = {
      {wire::ManageKind::Kick, "您已经被管理员 代理(10005) 请出房间", false},
      {wire::ManageKind::AccountBanned, "您的帐号已被管理员 代理(10005) 封锁", true},
      {wire::ManageKind::IpBanned, "您的IP已被 代理(10005) 封锁", true},
  };
  for (const Case& c : cases) {
    // Each case gets its own AdminRoom because the notice closes the room it arrives in.
    AdminRoom f;
    f.Deliver(Notice(c.kind, 10005, kMe));
    ASSERT_EQ(f.boxes.boxes.size(), 1u);
    EXPECT_EQ(f.boxes.boxes[0].text, QString::fromUtf8(c.text));
    EXPECT_EQ(f.sink.closed, 1);
    EXPECT_TRUE(f.sink.publicView.empty());
    // A ban clears InRoom to 0, while after a kick it stays 1.
    EXPECT_EQ(f.session().InRoom, c.leaveSent ? 0 : 1);
  }
}

TEST_F(RoomAdminFixture, LiftedBansAreToldOnlyToTheActor) {
  Deliver(Notice(wire::ManageKind::RestrictionLifted, kMe, 10009));
  Deliver(Notice(wire::ManageKind::AccountBanLifted, kMe, 10009));
  // The address 0x0403020a is shown with its low byte first, as 10.2.3.4.
  Deliver(Notice(wire::ManageKind::IpBanLifted, kMe, 0, 0x0403020a));
  // The same lift with actor 10005 is not the current user's, so it adds no box and the list keeps
  // three texts.
  Deliver(Notice(wire::ManageKind::IpBanLifted, 10005, 0, 0x0403020a));
  std::vector<QString> texts;
  for (const auto& b : boxes.boxes) {
    EXPECT_EQ(b.caption, QStringLiteral("提示"));
    texts.push_back(b.text);
  }
  EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("您已经成功解除了ID为 10009 的用户限制"),
                                         QStringLiteral("您已经成功解除了ID为 10009 的帐户封锁"),
                                         QStringLiteral("您已经成功解除了IP为 10.2.3.4 的封锁")}));
}

TEST_F(RoomAdminFixture, UnbanEntriesAreCheckedBeforeTheyAreSent) {
  // Not a number, only three parts, and a part above 255 are each refused before anything is sent.
  EXPECT_FALSE(room->Admin().LiftAccountBan(QStringLiteral("abc")));
  EXPECT_FALSE(room->Admin().LiftAddressBan(QStringLiteral("10.2.3")));
  EXPECT_FALSE(room->Admin().LiftAddressBan(QStringLiteral("10.2.3.256")));
  EXPECT_TRUE(SentManage().empty());
  // Spaces around the id are trimmed; the address is packed into the same byte order that the lift
  // notice used.
  EXPECT_TRUE(room->Admin().LiftAccountBan(QStringLiteral(" 10002 ")));
  EXPECT_TRUE(room->Admin().LiftAddressBan(QStringLiteral("10.2.3.4")));
  const auto out = SentManage();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].kind, wire::ManageKind::AccountBanLifted);
  EXPECT_EQ(out[0].targetUserId, 10002);
  EXPECT_EQ(out[1].kind, wire::ManageKind::IpBanLifted);
  EXPECT_EQ(out[1].value, 0x0403020au);
  // Without room right 14 the account entry is refused.
  session().CurrentUser.Info.userType = 1;
  EXPECT_FALSE(room->Admin().LiftAccountBan(QStringLiteral("10002")));
  EXPECT_EQ(boxes.boxes.back().text, QStringLiteral("对不起，你没有解除封号的权限"));
  EXPECT_FALSE(room->Admin().MayOpenSettings());
  EXPECT_EQ(boxes.boxes.back().text, QStringLiteral("对不起，你没有管理房间的权限"));
  EXPECT_EQ(boxes.boxes.back().caption, QStringLiteral("错误"));
}

TEST_F(RoomAdminFixture, SettingsAnswersAndTheNewRoomRecord) {
  // A default answer counts as success and result 1 as failure; both go to the private view in
  // arrival order.
  Deliver(wire::encode(wire::RoomSettingsAnswer{}));
  wire::RoomSettingsAnswer failed;
  failed.result = 1;
  Deliver(wire::encode(failed));
  EXPECT_EQ(sink.privateView, (std::vector<QString>{QStringLiteral("SYS[修改房间设置成功！]"),
                                                    QStringLiteral("SYS[修改房间设置失败！]")}));

  // Set before the update so the check below shows the port is kept from the session, not taken
  // from the record.
  session().RoomInfo.roomPort = 7001;
  wire::RoomInfoUpdate update;
  update.room.roomId = 999;  // never moves the window to another room
  update.room.roomName = "新名字";
  update.room.roomMessage = "新消息";
  update.room.noPublicChat = 1;
  Deliver(wire::encode(update));
  EXPECT_EQ(admin.roomInfoChanged, 1);
  EXPECT_EQ(session().RoomInfo.roomName, "新名字");
  EXPECT_EQ(session().RoomInfo.noPublicChat, 1);
  EXPECT_EQ(session().RoomInfo.roomId, testing::kTestRoomId);
  EXPECT_EQ(session().RoomInfo.roomPort, 7001);
}

// A save is told a success only for what the room's new record (4033) shows
// kept: the room keeps from a user only what he may change. A refused save
// puts the record back.
TEST_F(RoomAdminFixture, ASaveIsToldASuccessOnlyForWhatTheRoomKept) {
  session().RoomInfo.roomName = "音乐台";
  session().RoomInfo.roomMessage = "旧消息";
  session().RoomInfo.ticket = 0;
  // Each case restarts from this record so an earlier case's kept values cannot leak into the
  // next.
  const wire::TRoomInfo before = session().RoomInfo;
  wire::TRoomInfo edited = before;
  edited.roomName = "新名字";
  edited.roomMessage = "新消息";
  edited.ticket = 100;
  wire::TRoomInfo onlyMessage = before;
  onlyMessage.roomMessage = "新消息";
  struct Case {
    const char* what;
    bool answerFirst;
    wire::TRoomInfo kept;
    const char* told;
  };
  const Case cases[] = {
      {"all kept", true, edited, "SYS[修改房间设置成功！]"},
      {"the record before the answer", false, edited, "SYS[修改房间设置成功！]"},
      {"only the message kept", true, onlyMessage, "SYS[修改房间设置失败！房间没有保存：房间名称、门票]"},
  };
  for (const Case& c : cases) {
    session().RoomInfo = before;
    sink.privateView.clear();
    // SaveSettings writes the edit into the session's record at once; the told line waits until
    // both the answer and the new record have arrived, in either order.
    room->Admin().SaveSettings(edited);
    EXPECT_EQ(session().RoomInfo.roomName, "新名字") << c.what;  // as entered until the room answers
    wire::RoomInfoUpdate update;
    update.room = c.kept;
    if (c.answerFirst) Deliver(wire::encode(wire::RoomSettingsAnswer{}));
    EXPECT_TRUE(sink.privateView.empty()) << c.what;
    Deliver(wire::encode(update));
    if (!c.answerFirst) Deliver(wire::encode(wire::RoomSettingsAnswer{}));
    EXPECT_EQ(sink.privateView, std::vector<QString>{QString::fromUtf8(c.told)}) << c.what;
    EXPECT_EQ(session().RoomInfo.roomName, c.kept.roomName) << c.what;
  }
  // Refused: nothing kept, the record as the room holds it.
  session().RoomInfo = before;
  sink.privateView.clear();
  room->Admin().SaveSettings(edited);
  wire::RoomSettingsAnswer refused;
  refused.result = 1;
  Deliver(wire::encode(refused));
  EXPECT_EQ(sink.privateView, std::vector<QString>{QStringLiteral("SYS[修改房间设置失败！]")});
  EXPECT_EQ(session().RoomInfo.roomName, "音乐台");
  EXPECT_EQ(session().RoomInfo.ticket, 0);
}

// What the settings dialog lets a user change is what the room keeps from
// him: a temporary manager (or a member with the room right) only the
// message and the switches; the room's managers and owner the room's setup;
// the site administrator the owner too. The lists are not a temporary
// manager's, the managers among them only the owner's.
TEST_F(RoomAdminFixture, EditableSettingsFollowTheUsersStandingInTheRoom) {
  // Types 30 and 40 now hold rights 4, 5 and 14, so the cases below differ only by id and flag.
  roomRights.LoadRoomRights({{30, 4, 1}, {30, 5, 1}, {30, 14, 1}, {40, 4, 1}, {40, 5, 1}, {40, 14, 1}});
  struct Case {
    const char* who;
    std::int32_t id;
    std::uint8_t type;
    std::uint8_t mngFlag;
    bool setup, owner, lists, appoint, liftAccount, liftAddress;
  };
  const Case cases[] = {
      {"member with the rights", kMe, 30, 0, false, false, true, false, true, true},
      {"temporary manager", kMe, 30, wire::TUserRoomState::kTemporaryManager, false, false, false, false, false, false},
      {"manager", kMe, 30, 1, true, false, true, false, true, true},
      {"owner", 10004, 30, 1, true, false, true, true, true, true},
      {"site administrator", 10000, 40, 1, true, true, true, true, true, true},
  };
  for (const Case& c : cases) {
    // Every case sets all three fields, so the order of the cases does not matter.
    session().SetUserId(c.id);
    session().CurrentUser.Info.userType = c.type;
    session().CurrentUser.RoomPart.mngFlag = c.mngFlag;
    const SettingsScope scope = room->Admin().EditableSettings();
    EXPECT_TRUE(scope.message) << c.who;
    EXPECT_EQ(scope.setup, c.setup) << c.who;
    EXPECT_EQ(scope.owner, c.owner) << c.who;
    EXPECT_EQ(scope.lists, c.lists) << c.who;
    EXPECT_EQ(scope.appointManagers, c.appoint) << c.who;
    EXPECT_EQ(scope.liftAccountBans, c.liftAccount) << c.who;
    EXPECT_EQ(scope.liftAddressBans, c.liftAddress) << c.who;
  }
}

// The invitation's notice naming the current user makes the mic answer that
// follows say he was invited.
TEST_F(RoomAdminFixture, AnInvitationNamingTheCurrentUserIsWhatTheMicAnswerTells) {
  // The owner 10004 invites kMe; only because this notice named him does the public-mic answer
  // below say he was invited.
  Deliver(Notice(wire::ManageKind::InviteToMic, 10004, kMe));
  wire::MicRequestAnswer onMic;
  onMic.kind = wire::MicState::Public;
  Deliver(wire::encode(onMic));
  EXPECT_EQ(sink.privateView, std::vector<QString>{QStringLiteral("SYS[您已被邀请上公麦]")});
}

TEST_F(RoomAdminFixture, AnnouncementsGoToThePrivateViewOrTheVisibleDialog) {
  wire::RoomAnnouncementsAnswer a;
  const char* texts[] = {"第一条", "<b>第二条</b>", "", "第四条"};
  for (std::size_t i = 0; i < 4; ++i) {
    a.announcements.entries[i].used = i == 2 ? 0 : 1;  // the third unused: the fourth is not read
    a.announcements.entries[i].authorId = 10004;
    a.announcements.entries[i].text = texts[i];
  }
  Deliver(wire::encode(a));
  // In the private view each text is HTML-escaped and followed by the author id twice; the unused
  // third entry stops the reading, so the fourth never appears.
  EXPECT_EQ(sink.privateView, (std::vector<QString>{QStringLiteral("NOTICE[第一条|10004|10004]"),
                                                    QStringLiteral("NOTICE[&lt;b&gt;第二条&lt;/b&gt;|10004|10004]")}));
  RecordingDialog dialog;
  room->Admin().SetDialog(&dialog);
  sink.privateView.clear();
  Deliver(wire::encode(a));
  // A shown dialog takes the texts unescaped and the private view gets nothing; once it reports
  // hidden, the texts go back to the private view.
  EXPECT_TRUE(sink.privateView.empty());
  ASSERT_EQ(dialog.announcements.size(), 1u);
  EXPECT_EQ(dialog.announcements[0], (QStringList{QStringLiteral("第一条"), QStringLiteral("<b>第二条</b>")}));
  dialog.shown = false;
  Deliver(wire::encode(a));
  EXPECT_EQ(sink.privateView.size(), 2u);
  // Clears the sink pointer before the stack dialog is destroyed.
  room->Admin().SetDialog(nullptr);
}

TEST_F(RoomAdminFixture, ListsReachOnlyAnOpenDialogAndTheDialogsSaveCutsWhatItSends) {
  wire::RoomListsAnswer l;
  l.lists.managers = wire::TRoomLists::listOf({10002, 10005});
  // With no dialog set, the lists are dropped and nothing is recorded anywhere.
  Deliver(wire::encode(l));  // no dialog: dropped
  RecordingDialog dialog;
  room->Admin().SetDialog(&dialog);
  Deliver(wire::encode(l));
  ASSERT_EQ(dialog.lists.size(), 1u);
  EXPECT_EQ(wire::TRoomLists::idsOf(dialog.lists[0].managers), (std::vector<std::int32_t>{10002, 10005}));
  room->Admin().SetDialog(nullptr);

  const QString longText(150, QChar(0x4e2d));  // 300 GBK bytes
  // The zero id in the second list is dropped, the 300-byte announcement is cut to 200 GBK bytes,
  // and the checks stop at the fourth announcement.
  room->Admin().SaveLists({10002}, {10003, 0, 10006}, {}, {longText, "b", "c", "d", "fifth"});
  const auto lists = Sent(wire::SaveRoomListsRequest::kCmd);
  ASSERT_EQ(lists.size(), 1u);
  auto savedLists =
      wire::decodeExact<wire::SaveRoomListsRequest>(wire::view(wire::Bytes(lists[0].begin(), lists[0].end())));
  ASSERT_TRUE(savedLists);
  EXPECT_EQ(savedLists->lists.roomId, testing::kTestRoomId);
  EXPECT_EQ(wire::TRoomLists::idsOf(savedLists->lists.blacklist), (std::vector<std::int32_t>{10003, 10006}));
  const auto notes = Sent(wire::SaveRoomAnnouncementsRequest::kCmd);
  ASSERT_EQ(notes.size(), 1u);
  auto saved =
      wire::decodeExact<wire::SaveRoomAnnouncementsRequest>(wire::view(wire::Bytes(notes[0].begin(), notes[0].end())));
  ASSERT_TRUE(saved);
  EXPECT_EQ(wire::utf8ToGbk(saved->announcements.entries[0].text).size(), 200u);
  // Each saved announcement is credited to the current user.
  EXPECT_EQ(saved->announcements.entries[0].authorId, kMe);
  EXPECT_EQ(saved->announcements.entries[3].text, "d");
  EXPECT_EQ(saved->announcements.entries[3].used, 1);
}

TEST(RoomSettingsFields, TheRecordBecomesTheDialogsValuesAndBack) {
  wire::TRoomInfo room;
  room.videoQuality = 1;
  room.videoFrameRate = 20;
  room.ticket = 50;
  room.ownerId = 10002;
  RoomSettingsFields f = FieldsOf(room);
  // FieldsOf raises the record's quality from 1 to 2 in place, while neither quality nor frame
  // rate matches a list item, so both indexes are -1.
  EXPECT_EQ(room.videoQuality, 2);  // clamped inside the record as the dialog opens
  EXPECT_EQ(f.videoQualityIndex, -1);
  EXPECT_EQ(f.frameRateIndex, -1);
  EXPECT_EQ(f.ticket, QStringLiteral("50"));
  f.ticket = QStringLiteral("abc");
  f.ownerId = QStringLiteral(" 10004 ");
  f.ownerTicketShare = 2.5;  // halves go to the even neighbour
  f.roomName = QString(40, QLatin1Char('n'));
  f.noPrivateMic = true;
  // Here a non-numeric ticket becomes 0, the owner id is trimmed, the 40-character name is cut to
  // 30, and the -1 quality index leaves the quality at 2; fixedValue is always rewritten.
  ApplyFields(f, room);
  EXPECT_EQ(room.videoQuality, 2);
  EXPECT_EQ(room.ticket, 0);
  EXPECT_EQ(room.ownerId, 10004);
  EXPECT_EQ(room.ownerTicketShare, 2);
  EXPECT_EQ(room.roomName.size(), 30u);
  EXPECT_EQ(room.noPrivateMic, 1);
  EXPECT_EQ(room.fixedValue, wire::TRoomInfo::kFixedValue);
  // Index 0 gives quality 3, frame index 7 gives 13, and 3.5 rounds to 4, the even neighbour.
  f.videoQualityIndex = 0;
  f.frameRateIndex = 7;
  f.ownerTicketShare = 3.5;
  ApplyFields(f, room);
  EXPECT_EQ(room.videoQuality, 3);
  EXPECT_EQ(room.videoFrameRate, 13);
  EXPECT_EQ(room.ownerTicketShare, 4);

  // Only what the scope holds is written; the rest keeps the room's values.
  SettingsScope messageOnly;
  messageOnly.message = true;
  const wire::TRoomInfo kept = room;
  f.roomName = QStringLiteral("别的名字");
  f.ownerId = QStringLiteral("10009");
  f.ticket = QStringLiteral("300");
  f.roomMessage = QStringLiteral("新消息");
  f.noPublicChat = true;
  // With only the message scope, the name, owner and ticket keep the room's values, while the
  // message and the public chat switch are written.
  ApplyFields(f, room, messageOnly);
  EXPECT_EQ(room.roomName, kept.roomName);
  EXPECT_EQ(room.ownerId, kept.ownerId);
  EXPECT_EQ(room.ticket, kept.ticket);
  EXPECT_EQ(room.roomMessage, "新消息");
  EXPECT_EQ(room.noPublicChat, 1);
}

}  // namespace
}  // namespace orv::room
