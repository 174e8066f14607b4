// The room's administration with real room windows (offscreen) against the
// in-process reference server: kicks and bans from the user menu with what
// the target, the actor and the others see, the site administrator's
// site-wide bans, temporary managers, and the settings dialog whose changes
// reach another window.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>

#include "foundation/message_boxes.h"
#include "room/ui/room_settings_window.h"
#include "support/recording_boxes.h"
#include "support/reference_server.h"
#include "window_user.h"

namespace orv::server {
namespace {

using ::orv::testing::RunUntil;

class RoomAdminE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ::orv::testing::EnsureApp();
    ASSERT_TRUE(reference_.Started());
  }
  void TearDown() override { users_.clear(); }
  WindowUser& NewUser() {
    users_.push_back(std::make_unique<WindowUser>(server_, resolver_));
    return *users_.back();
  }
  // In the room with the hall's right tables; the management questions are answered yes.
  WindowUser& Enter(std::int32_t id, std::int32_t roomId, const QString& password = QStringLiteral("123456")) {
    WindowUser& u = NewUser();
    EXPECT_TRUE(u.Enter(id, roomId, password)) << id;
    EXPECT_TRUE(u.LoadRights()) << id;
    u.Window().SetConfirm([](const QString&) { return true; });
    return u;
  }
  // The user menu's action `name` on `targetId`, as after a right click on him.
  static QAction* MenuAction(WindowUser& u, std::int32_t targetId, const char* name) {
    u.Session().SelectedUserId = targetId;
    u.Window().UpdateUserMenu();
    return u.Window().UserMenu().findChild<QAction*>(QString::fromLatin1(name));
  }
  static void Act(WindowUser& u, std::int32_t targetId, const char* name) {
    QAction* a = MenuAction(u, targetId, name);
    ASSERT_TRUE(a) << name;
    ASSERT_TRUE(a->isEnabled() && a->isVisible()) << name << " on " << targetId;
    a->trigger();
  }
  static bool PublicShows(WindowUser& u, const QString& text) {
    return WindowUser::Shows(u.Window().PublicView(), text);
  }
  bool BoxShown(const QString& text) {
    if (RunUntil([&] { return boxes_.Shown(text); }, 30000)) return true;
    for (const auto& b : boxes_.boxes) ADD_FAILURE() << "shown instead: " << b.text.toStdString();
    return false;
  }
  // A fresh client of the user: hall login and admission, then the room
  // window's login; the window is left open whatever its answer.
  WindowUser& TryEnter(std::int32_t id, std::int32_t roomId) {
    WindowUser& u = NewUser();
    EXPECT_EQ(u.LogIn(id), 0);
    EXPECT_EQ(u.Admit(roomId), 0);
    u.OpenWindow();
    return u;
  }
  // The hall's answer to a fresh client's room entry.
  int AdmitResult(std::int32_t id, std::int32_t roomId) {
    WindowUser& u = NewUser();
    EXPECT_EQ(u.LogIn(id), 0);
    return u.Admit(roomId);
  }
  static ::orv::room::TBChatRoomSetForm* OpenSettings(WindowUser& u) {
    u.Window().findChild<QPushButton*>(QStringLiteral("B_RoomManager"))->click();
    const auto dialogs = u.Window().findChildren<::orv::room::TBChatRoomSetForm*>();
    return dialogs.isEmpty() ? nullptr : dialogs.back();
  }
  // With ORV_ADMIN_SHOTS naming a folder (run under Xvfb), pictures of what
  // the test shows are saved there: the whole screen when there is one.
  static void Shot(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("ORV_ADMIN_SHOTS");
    if (dir.isEmpty()) return;
    RunUntil([] { return false; }, 300);  // let it paint
    QPixmap picture = QGuiApplication::platformName() == QLatin1String("xcb")
                          ? QGuiApplication::primaryScreen()->grabWindow(0)
                          : w->grab();
    picture.save(dir + "/" + name + ".png");
  }
  template <class W>
  static W* Child(QWidget* parent, const char* name) {
    return parent->findChild<W*>(QString::fromLatin1(name));
  }

  ::orv::testing::ReferenceServer reference_;
  ServerApp& server_ = reference_.App();
  DottedResolver resolver_;
  ::orv::testing::RecordingBoxes boxes_;
  std::vector<std::unique_ptr<WindowUser>> users_;
};

TEST_F(RoomAdminE2E, AKickedUserSeesTheTextLeavesAndIsRefusedForTenMinutes) {
  WindowUser& owner = Enter(10002, 301);  // 阿红 owns room 301
  WindowUser& member = Enter(10001, 301);
  WindowUser& other = Enter(10004, 301);
  ASSERT_TRUE(RunUntil([&] { return owner.Window().Room().Lists().Users.FindUser(10001) != nullptr; }));
  QSignalSpy closing(&member.Window(), &::orv::room::TfrmbMainForm::closeRequested);

  Act(owner, 10001, "A_Mng_Drop");
  EXPECT_TRUE(BoxShown(QStringLiteral("您已经被管理员 阿红(10002) 请出房间")));
  EXPECT_TRUE(RunUntil([&] { return closing.count() == 1; }));
  EXPECT_TRUE(PublicShows(other, QStringLiteral("小明(10001) 已被请出房间")));
  EXPECT_TRUE(RunUntil([&] { return owner.Window().Room().Lists().Users.FindUser(10001) == nullptr; }));
  // The hall closes the window; the same client is admitted elsewhere.
  member.CloseWindow();
  EXPECT_EQ(member.Admit(305), 0);

  // A new login to the room within ten minutes is refused with its text.
  WindowUser& again = TryEnter(10001, 301);
  QSignalSpy refusedClosing(&again.Window(), &::orv::room::TfrmbMainForm::closeRequested);
  EXPECT_TRUE(BoxShown(QStringLiteral("你曾经被本房间的管理员踢出，将被限制登陆10分钟")));
  EXPECT_TRUE(RunUntil([&] { return refusedClosing.count() == 1; }));
  EXPECT_EQ(again.Session().InRoom, 0);
}

TEST_F(RoomAdminE2E, TheRoomBansByAccountAndByAddressAndTheOwnerLiftsThem) {
  WindowUser& owner = Enter(10002, 301);
  WindowUser& byAccount = Enter(10003, 301);
  WindowUser& byAddress = Enter(10004, 301);
  ASSERT_TRUE(RunUntil([&] { return owner.Window().Room().Lists().Users.FindUser(10004) != nullptr; }));

  Act(owner, 10003, "A_Mng_DropWithNo");
  EXPECT_TRUE(BoxShown(QStringLiteral("您的帐号已被管理员 阿红(10002) 封锁")));
  EXPECT_TRUE(PublicShows(owner, QStringLiteral("阿强(10003) 的帐号已被 阿红(10002) 封锁")));
  Act(owner, 10004, "A_Mng_DropWithIP");
  EXPECT_TRUE(BoxShown(QStringLiteral("您的IP已被 阿红(10002) 封锁")));
  EXPECT_EQ(byAccount.Session().InRoom, 0);
  EXPECT_TRUE(RunUntil([&] { return byAddress.Session().InRoom == 0; }));
  byAccount.CloseWindow();
  byAddress.CloseWindow();

  // The hall's room entry refuses them in this room (6: the hall shows "您在该房间的黑名单中，不能进入"),
  // other rooms admit them.
  EXPECT_EQ(AdmitResult(10003, 301), 6);
  EXPECT_EQ(AdmitResult(10004, 301), 6);
  EXPECT_TRUE(NewUser().Enter(10003, 305));

  // "解除" on the page "高级".
  ::orv::room::TBChatRoomSetForm* dialog = OpenSettings(owner);
  ASSERT_TRUE(dialog);
  Child<QLineEdit>(dialog, "E_LockIP")->setText(QStringLiteral("127.0.0.1"));
  Child<QPushButton>(dialog, "B_FreeIP")->click();
  EXPECT_TRUE(BoxShown(QStringLiteral("您已经成功解除了IP为 127.0.0.1 的封锁")));
  Child<QLineEdit>(dialog, "E_LockNO")->setText(QStringLiteral("10003"));
  ASSERT_TRUE(Child<QPushButton>(dialog, "B_FreeNo")->isEnabled());
  Child<QPushButton>(dialog, "B_FreeNo")->click();
  EXPECT_TRUE(BoxShown(QStringLiteral("您已经成功解除了ID为 10003 的帐户封锁")));
  EXPECT_TRUE(NewUser().Enter(10004, 301));
  EXPECT_TRUE(NewUser().Enter(10003, 301));
}

TEST_F(RoomAdminE2E, TheSiteAdministratorBansSiteWide) {
  WindowUser& admin = Enter(10000, 305, QStringLiteral("admin888"));
  Enter(10001, 305);
  Enter(10004, 305);
  ASSERT_TRUE(RunUntil([&] { return admin.Window().Room().Lists().Users.FindUser(10004) != nullptr; }));

  Act(admin, 10001, "A_Mng_DropWithNo");
  EXPECT_TRUE(BoxShown(QStringLiteral("您的帐号已被管理员 站长(10000) 封锁")));
  // The hall no longer lets him in at all.
  EXPECT_NE(NewUser().LogIn(10001), 0);

  Act(admin, 10004, "A_Mng_DropWithIP");
  EXPECT_TRUE(BoxShown(QStringLiteral("您的IP已被 站长(10000) 封锁")));
  // The hall refuses the address now, whoever comes from it.
  EXPECT_EQ(NewUser().LogIn(10006), 11);
}

TEST_F(RoomAdminE2E, ATemporaryManagerManagesUntilHeIsDismissed) {
  WindowUser& owner = Enter(10002, 301);
  WindowUser& temp = Enter(10003, 301);  // 阿强, type 1
  WindowUser& member = Enter(10001, 301);
  WindowUser& other = Enter(10006, 301);
  ASSERT_TRUE(RunUntil([&] { return temp.Window().Room().Lists().Users.FindUser(10006) != nullptr; }));
  // A type 1 member has no right over another one.
  EXPECT_FALSE(MenuAction(temp, 10001, "A_Mng_Drop")->isEnabled());
  EXPECT_FALSE(temp.Window().Room().Admin().Manage(::orv::room::ManageAction::Kick, 10001));
  EXPECT_TRUE(BoxShown(QStringLiteral("对不起，你没有踢出房间的权限")));

  const auto managed = [](WindowUser& u, std::int32_t id) {
    return u.Window().Room().Lists().ListMng.FindListItem(id) >= 0;
  };
  EXPECT_FALSE(managed(other, 10003));
  Act(owner, 10003, "A_Mng_SetTempMng");
  EXPECT_TRUE(PublicShows(other, QStringLiteral("阿强(10003) 已被 阿红(10002) 设置为临时管理员")));
  ASSERT_TRUE(RunUntil([&] { return temp.Session().IsCurrentUserAdmin(); }));
  // Every window lists him under "管理" now.
  for (WindowUser* u : {&owner, &temp, &other}) EXPECT_TRUE(RunUntil([&] { return managed(*u, 10003); }));

  // Now he kicks, and changes the room message (not its name) in the settings.
  Act(temp, 10001, "A_Mng_Drop");
  EXPECT_TRUE(BoxShown(QStringLiteral("您已经被管理员 阿强(10003) 请出房间")));
  // His dialog shows only what the room keeps from him: no name, ticket or owner.
  ::orv::room::TBChatRoomSetForm* dialog = OpenSettings(temp);
  ASSERT_TRUE(dialog);
  for (const char* field : {"E_RoomName", "E_Ticket", "E_RoomOwner", "E_RoomPassWord"})
    EXPECT_FALSE(Child<QWidget>(dialog, field)->isVisibleTo(dialog)) << field;
  EXPECT_FALSE(dialog->Pages().isTabVisible(2)) << "the room's lists are not his";
  Child<QLineEdit>(dialog, "E_RoomMsg")->setText(QStringLiteral("临管改的消息"));
  Child<QLineEdit>(dialog, "E_RoomName")->setText(QStringLiteral("临管改的名字"));  // hidden: never sent
  Child<QPushButton>(dialog, "B_Ok")->click();
  EXPECT_TRUE(RunUntil([&] { return other.Session().RoomInfo.roomMessage == "临管改的消息"; }));
  EXPECT_EQ(other.Session().RoomInfo.roomName, "欢乐大厅");
  EXPECT_TRUE(WindowUser::Shows(temp.Window().PrivateView(), QStringLiteral("修改房间设置成功！")));
  EXPECT_EQ(temp.Session().RoomInfo.roomName, "欢乐大厅");

  Act(owner, 10003, "A_Mng_unSetTempMng");
  EXPECT_TRUE(PublicShows(other, QStringLiteral("阿强(10003) 的临时管理员身份已被 阿红(10002) 取消")));
  ASSERT_TRUE(RunUntil([&] { return !temp.Session().IsCurrentUserAdmin(); }));
  for (WindowUser* u : {&owner, &temp, &other}) EXPECT_TRUE(RunUntil([&] { return !managed(*u, 10003); }));
  EXPECT_FALSE(MenuAction(temp, 10006, "A_Mng_Drop")->isEnabled());
  const auto dialogs = temp.Window().findChildren<::orv::room::TBChatRoomSetForm*>().size();
  temp.Window().findChild<QPushButton*>(QStringLiteral("B_RoomManager"))->click();
  EXPECT_EQ(temp.Window().findChildren<::orv::room::TBChatRoomSetForm*>().size(), dialogs) << "no new dialog";
  EXPECT_TRUE(BoxShown(QStringLiteral("对不起，你没有管理房间的权限")));
  (void)member;
}

// Only a manager's invitation is told as one: the invited member reads
// "您已被邀请上公麦"; taking the mic himself later he does not.
TEST_F(RoomAdminE2E, AMicInvitationIsToldAsOneAndAMicTakenIsNot) {
  WindowUser& owner = Enter(10002, 301);
  WindowUser& member = Enter(10001, 301);
  ASSERT_TRUE(RunUntil([&] { return owner.Window().Room().Lists().Users.FindUser(10001) != nullptr; }));
  const auto onPublicMic = [&] { return member.Session().CurrentUser.RoomPart.micState == wire::MicState::Public; };

  Act(owner, 10001, "A_Mng_AddMic");
  EXPECT_TRUE(WindowUser::Shows(member.Window().PrivateView(), QStringLiteral("您已被邀请上公麦")));
  ASSERT_TRUE(RunUntil(onPublicMic));
  member.Window().Room().Mics().ReleaseMic();
  ASSERT_TRUE(RunUntil([&] { return !onPublicMic(); }));

  member.Window().Room().Mics().RequestPublicMic();
  EXPECT_TRUE(WindowUser::Shows(member.Window().PrivateView(), QStringLiteral("您已上公麦")));
  ASSERT_TRUE(RunUntil(onPublicMic));
  EXPECT_EQ(WindowUser::Body(member.Window().PrivateView()).count(QStringLiteral("您已被邀请上公麦")), 1);
}

TEST_F(RoomAdminE2E, ASettingChangedInTheDialogReachesTheOtherWindow) {
  WindowUser& owner = Enter(10002, 301);
  WindowUser& member = Enter(10001, 301);
  ::orv::room::TBChatRoomSetForm* dialog = OpenSettings(owner);
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(RunUntil([&] { return dialog->ListsReceived(); }));
  dialog->SetAskText([](const QString&, const QString&, QString& value) {
    value = QStringLiteral("周末有歌会");
    return true;
  });
  Child<QPushButton>(dialog, "B_RoomMessage_Add")->click();
  Child<QLineEdit>(dialog, "E_RoomMsg")->setText(QStringLiteral("今晚八点开唱"));
  Child<QCheckBox>(dialog, "State_NoPublicChat")->setChecked(true);
  for (int page = 0; page < dialog->Pages().count(); ++page) {
    dialog->Pages().setCurrentIndex(page);
    Shot(dialog, QStringLiteral("settings_page%1").arg(page + 1));
  }
  dialog->Pages().setCurrentIndex(0);
  // The user menu of the room's owner on a member.
  member.Session().SelectedUserId = 0;
  owner.Session().SelectedUserId = 10001;
  owner.Window().UpdateUserMenu();
  if (!qEnvironmentVariable("ORV_ADMIN_SHOTS").isEmpty()) {
    dialog->hide();
    owner.Window().UserMenu().popup(owner.Window().mapToGlobal(QPoint(600, 150)));
    Shot(&owner.Window().UserMenu(), QStringLiteral("manager_user_menu"));
    owner.Window().UserMenu().hide();
    dialog->show();
  }
  Child<QPushButton>(dialog, "B_Ok")->click();

  EXPECT_TRUE(WindowUser::Shows(member.Window().PrivateView(), QStringLiteral("周末有歌会")));
  ASSERT_TRUE(RunUntil([&] { return member.Session().RoomInfo.noPublicChat == 1; }));
  EXPECT_EQ(member.Session().RoomInfo.roomMessage, "今晚八点开唱");
  EXPECT_EQ(member.Window().windowTitle(), QStringLiteral("(10002)欢乐大厅"));
  // The send checks of the other window now refuse public chat.
  member.Session().LastChatTick -= 2000;
  member.Window().InputBox().setPlainText(QStringLiteral("大家好"));
  EXPECT_EQ(member.Window().SendChat(), ::orv::room::ChatSendOutcome::NoPublicChat);
  EXPECT_TRUE(WindowUser::Shows(member.Window().PrivateView(), QStringLiteral("消息发送失败，本房间禁止公聊")));
}

}  // namespace
}  // namespace orv::server
