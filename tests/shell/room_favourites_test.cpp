// The favourite rooms across a restart of the client: a room added with the
// room window's "收藏" is in the hall's "我的房间" at once, is on disk before
// the hall goes away (a crash keeps it), and after the hall window is
// destroyed and made again from the same program folder it is listed and
// entered from there. Also the hall's side of the room's other actions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "app/room_window_factory.h"
#include "foundation/session_state.h"
#include "reference_hall.h"
#include "room/ui/room_window.h"
#include "shell/favourite_rooms.h"
#include "shell/hall_window.h"
#include "shell/login_window.h"
#include "shell/web_windows.h"

namespace orv::shell {
namespace {

using testing::RunUntil;

// Saves a picture for looking at when ORV_SHOTS_DIR names a folder.
void Shot(QWidget& w, const QString& name) {
  const QString dir = qEnvironmentVariable("ORV_SHOTS_DIR");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  QTest::qWait(1500);  // the web views paint asynchronously
  w.grab().save(dir + "/" + name + ".png");
}

room::TfrmbMainForm* EnteredRoom(TfrmHallForm& hall) {
  if (!RunUntil([&] { return hall.RoomWindow() != nullptr; })) return nullptr;
  auto* room = qobject_cast<room::TfrmbMainForm*>(hall.RoomWindow());
  if (!room || !RunUntil([&] { return hall.Session().InRoom == 1; }, 10000)) return nullptr;
  return room;
}

TEST(RoomFavourites, ARoomAddedInTheRoomIsEnteredAgainFromTheHallAfterARestart) {
  testing::ClientFolder folder;
  testing::RecordingBoxes boxes;
  testing::ScriptedDialogs dialogs;
  orv::testing::ReferenceServer server;
  ASSERT_TRUE(server.Started());
  testing::UseReferenceServer(server);
  QString roomsFile;
  {
    TfrmHallForm hall;
    shellEnv().createRoomWindow = app::RoomWindowFactory([&hall] { return &hall; });
    ASSERT_TRUE(testing::LogIn(hall));
    roomsFile = hall.Session().DataDir + QStringLiteral("Config/Rooms.dat");
    hall.StartRoomEntry(301, QString(), 0);
    room::TfrmbMainForm* room = EnteredRoom(hall);
    ASSERT_NE(room, nullptr);

    // "收藏" twice: one entry, the confirmation both times.
    auto* save = room->findChild<QPushButton*>(QStringLiteral("btnSave"));
    ASSERT_NE(save, nullptr);
    save->click();
    save->click();
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes.back().text, QStringLiteral("房间已收藏成功!"));
    EXPECT_EQ(hall.Favorites().Count(), 1);
    EXPECT_EQ(hall.Favorites().RoomName(301), QStringLiteral("欢乐大厅"));
    Shot(hall, QStringLiteral("hall_with_skinned_room"));
    // Already on disk while the hall lives: a crash now would not lose it.
    TRoomSaveMng afterCrash(nullptr, roomsFile, QString());
    EXPECT_EQ(afterCrash.RoomName(301), QStringLiteral("欢乐大厅"));

    // The ranking comes from the hall; the operator's pages go to the browser only when set.
    room->findChild<QPushButton*>(QStringLiteral("BtnList"))->click();
    auto* ranking = room->findChild<TfrmList*>();
    ASSERT_NE(ranking, nullptr);
    EXPECT_TRUE(ranking->isVisible());
    ranking->close();
    folder.opened.clear();
    hall.Config().HomeUrl = QStringLiteral("http://127.0.0.1/home");
    hall.Config().OnlinePayUrl.clear();
    room->findChild<QPushButton*>(QStringLiteral("BsBtnLbl"))->click();
    room->findChild<QPushButton*>(QStringLiteral("B_PrivateMicMng"))->click();
    EXPECT_EQ(folder.opened, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1/home"))});
    // The help menu: the two pages of the configuration and the about window.
    folder.opened.clear();
    hall.Config().HelpUserGroupUrl = QStringLiteral("http://127.0.0.1/icons");
    hall.Config().HelpUserRightUrl.clear();
    room->findChild<QAction*>(QStringLiteral("A_Help_UserGroup"))->trigger();
    room->findChild<QAction*>(QStringLiteral("A_Help_UserRight"))->trigger();
    EXPECT_EQ(folder.opened, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1/icons"))});
    room->findChild<QAction*>(QStringLiteral("N_Copy"))->trigger();
    QWidget* about = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QStringLiteral("frmAboutForm") && w->isVisible()) about = w;
    ASSERT_NE(about, nullptr);
    about->close();
    // The wheel game starts from the program folder.
    folder.started.clear();
    room->findChild<QPushButton*>(QStringLiteral("btnRotora"))->click();
    ASSERT_EQ(folder.started.size(), 1u);
    EXPECT_TRUE(folder.started[0].program.endsWith(QStringLiteral("Rotora")));
    EXPECT_EQ(folder.started[0].workDir, hall.Session().AppDir);

    hall.LeaveRoomFromHall();
    ASSERT_TRUE(RunUntil([&] { return server.App().Presence().Online(301) == 0; }, 10000));
    shellEnv().createRoomWindow = nullptr;
  }

  // The client again, from the same program folder.
  TfrmHallForm hall;
  shellEnv().createRoomWindow = app::RoomWindowFactory([&hall] { return &hall; });
  ASSERT_TRUE(testing::LogIn(hall));
  auto* list = hall.findChild<QListWidget*>(QStringLiteral("List_Room"));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("欢乐大厅"));
  hall.ShowTab(4);  // "我的房间"
  EXPECT_TRUE(list->isVisible());
  Shot(hall, QStringLiteral("hall_favourites_after_restart"));
  emit list->itemDoubleClicked(list->item(0));
  room::TfrmbMainForm* room = EnteredRoom(hall);
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(hall.Session().RoomInfo.roomId, 301);
  hall.LeaveRoomFromHall();
  shellEnv().createRoomWindow = nullptr;
}

// The room's pages of the operator where no browser opens them: each shows
// its address in a box named after it, to copy into a browser.
TEST(RoomPages, WithoutABrowserEachPageShowsWhereItIs) {
  testing::ClientFolder folder;
  testing::RecordingBoxes boxes;
  testing::ScriptedDialogs dialogs;
  orv::testing::ReferenceServer server;
  ASSERT_TRUE(server.Started());
  testing::UseReferenceServer(server);
  TfrmHallForm hall;
  shellEnv().createRoomWindow = app::RoomWindowFactory([&hall] { return &hall; });
  ASSERT_TRUE(testing::LogIn(hall));
  hall.StartRoomEntry(301, QString(), 0);
  room::TfrmbMainForm* room = EnteredRoom(hall);
  ASSERT_NE(room, nullptr);
  QList<QUrl> offered;
  shellEnv().openUrl = {};
  shellEnv().desktopOpener = [&](const QUrl& url) {
    offered << url;
    return false;  // no browser
  };
  foundation::TCFG& cfg = hall.Config();
  cfg.HelpUserGroupUrl = QStringLiteral("http://127.0.0.1/icons");
  cfg.HelpUserRightUrl = QStringLiteral("http://127.0.0.1/rights");
  cfg.OnlinePayUrl = QStringLiteral("http://127.0.0.1/pay");
  cfg.HomeUrl = QStringLiteral("www.example.com/home");  // as typed into the configuration
  struct Case {
    const char* item;  // a help menu action, or a button
    bool action;
    const char* page;
    const char* address;
  };
  const Case cases[] = {
      {"A_Help_UserGroup", true, "图标说明", "http://127.0.0.1/icons"},
      {"A_Help_UserRight", true, "我的权限", "http://127.0.0.1/rights"},
      {"B_PrivateMicMng", false, "在线充值", "http://127.0.0.1/pay"},
      {"BsBtnLbl", false, "运营商首页", "http://www.example.com/home"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    offered.clear();
    if (c.action)
      room->findChild<QAction*>(QString::fromLatin1(c.item))->trigger();
    else
      room->findChild<QPushButton*>(QString::fromLatin1(c.item))->click();
    EXPECT_EQ(offered, QList<QUrl>{QUrl(QString::fromUtf8(c.address))}) << "the browser was asked first";
    auto* box = room->findChild<QDialog*>(QStringLiteral("PageAddressBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowTitle(), QString::fromUtf8(c.page));
    auto* edit = box->findChild<QLineEdit*>(QStringLiteral("E_Address"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QString::fromUtf8(c.address));
    delete box;
  }
  hall.LeaveRoomFromHall();
  shellEnv().createRoomWindow = nullptr;
}

// Removing a favourite is on disk at once too.
TEST(RoomFavourites, RemovingIsSavedAtOnce) {
  testing::EnsureApp();  // the manager loads its item picture
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("Config/Rooms.dat"));
  TRoomSaveMng first(nullptr, file, QString());
  first.AddRoom(301, QStringLiteral("欢乐大厅"));
  first.AddRoom(305, QStringLiteral("音乐台"));
  first.RemoveRoom(301);
  first.RemoveRoom(999);  // not a favourite: nothing changes
  TRoomSaveMng second(nullptr, file, QString());
  EXPECT_EQ(second.Count(), 1);
  EXPECT_EQ(second.RoomName(305), QStringLiteral("音乐台"));
  EXPECT_TRUE(second.RoomName(301).isEmpty());
}

}  // namespace
}  // namespace orv::shell
