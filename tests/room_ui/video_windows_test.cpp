// The room window's video windows (three public mics, the hidden local video
// window, the hidden broadcast window) on the null engine, and the two user
// actions that reach outside the room: the user information request and the
// nick copied to the clipboard.
#include <gtest/gtest.h>

#include <QApplication>

#include <QClipboard>
#include <QPushButton>
#include <QSignalSpy>

#include "av/null_av_engine.h"
#include "protocol/manager_test_env.h"
#include "room/ui/room_window.h"
#include "support/test_app.h"

namespace orv::room {
namespace {

struct VideoWindows : ::testing::Test {
  VideoWindows() {
    orv::testing::EnsureApp();
    engine = std::make_shared<av::NullAvEngine>(av::NullDevices{{"USB Camera", "Virtual Camera"}, {}});
    s.session = foundation::TBChatCFG::Create(engine, s.dir.path() + "/", s.dir.path() + "/");
    s.session->SetUserId(10001);
    s.cfg->VideoDriveName.clear();
    UserListArt art;
    art.videoIdle = QPixmap(176, 144);
    art.videoIdle.fill(Qt::darkCyan);
    window = std::make_unique<TfrmbMainForm>(*s.cfg, *s.session, roomRights, mngRights, protocol::RoomNetParts{},
                                             std::move(art));
    window->resize(900, 600);
    window->show();
  }
  QAction* Action(const char* name) { return window->findChild<QAction*>(QString::fromLatin1(name)); }

  protocol::testing::Session s;
  std::shared_ptr<av::NullAvEngine> engine;
  TRoomCmd roomRights;
  TMngCmd mngRights;
  std::unique_ptr<TfrmbMainForm> window;
};

TEST_F(VideoWindows, ThreeIdlePublicMicsStackedWithTheirPictureArea) {
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    TbChatReceiverForm& mic = window->PublicMic(n);
    EXPECT_EQ(mic.objectName(), QStringLiteral("bChatReceiverForm%1").arg(n));
    EXPECT_EQ(mic.windowTitle(), QStringLiteral("%1号麦").arg(n));
    EXPECT_EQ(mic.Caption(), QStringLiteral("空闲"));
    EXPECT_EQ(mic.UserId(), 0);
    EXPECT_TRUE(mic.isVisible());
    EXPECT_EQ(mic.x(), 0);
    EXPECT_EQ(mic.size(), QSize(178, 186));
    EXPECT_EQ(mic.PictureArea().geometry(), QRect(1, 21, 176, 144));
    EXPECT_FALSE(mic.PictureArea().IdlePicture().isNull());
    EXPECT_NE(mic.Receiver(), nullptr);
    if (n > 1) {
      EXPECT_EQ(mic.y(), window->PublicMic(n - 1).geometry().bottom() + 1 + 2);
    }
  }
  // The idle picture is what an idle window shows.
  const QImage shown = window->PublicMic(2).PictureArea().grab().toImage();
  EXPECT_EQ(shown.pixelColor(88, 72), QColor(Qt::darkCyan));
}

TEST_F(VideoWindows, ZoomSizesOfPublicAndBroadcastWindows) {
  TbChatReceiverForm& mic = window->PublicMic(1);
  TfrmgMicRcvForm& broadcast = window->BroadcastWindow();
  const struct {
    int zoom;
    QSize micClient, broadcastClient, picture, broadcastPicture;
  } cases[] = {{0, {178, 186}, {202, 207}, {176, 144}, {200, 165}},
               {1, {354, 330}, {354, 330}, {352, 288}, {352, 288}},
               {2, {530, 474}, {530, 474}, {528, 432}, {528, 432}},
               {3, {530, 474}, {530, 474}, {528, 432}, {528, 432}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zoom);
    mic.SetZoom(c.zoom);
    broadcast.SetZoom(c.zoom);
    EXPECT_EQ(mic.size(), c.micClient);
    EXPECT_EQ(mic.PictureArea().size(), c.picture);
    EXPECT_EQ(broadcast.size(), c.broadcastClient);
    EXPECT_EQ(broadcast.PictureArea().size(), c.broadcastPicture);
  }
}

TEST_F(VideoWindows, LocalVideoWindowIsHiddenWithTheEnginesCameras) {
  TbChatSenderForm& local = window->LocalVideo();
  EXPECT_FALSE(local.isVisible());
  EXPECT_EQ(local.windowTitle(), QStringLiteral("我的视频"));
  ASSERT_EQ(local.CameraList().count(), 2);
  EXPECT_EQ(local.CameraList().itemText(0), QStringLiteral("USB Camera"));
  EXPECT_EQ(local.CameraList().itemText(1), QStringLiteral("Virtual Camera"));
  // No saved camera: the first one is taken and kept in the configuration.
  EXPECT_EQ(local.CameraList().currentIndex(), 0);
  window.reset();
  EXPECT_EQ(s.cfg->VideoDriveName, QStringLiteral("USB Camera"));
}

TEST_F(VideoWindows, SavedCameraIsSelectedAndAChangeIsWrittenBack) {
  window.reset();
  s.cfg->VideoDriveName = QStringLiteral("Virtual Camera");
  window = std::make_unique<TfrmbMainForm>(*s.cfg, *s.session, roomRights, mngRights);
  EXPECT_EQ(window->LocalVideo().CameraList().currentIndex(), 1);
  window->LocalVideo().CameraList().setCurrentIndex(0);
  window.reset();
  EXPECT_EQ(s.cfg->VideoDriveName, QStringLiteral("USB Camera"));
}

TEST_F(VideoWindows, BroadcastWindowIsHiddenIdleAndItsSoundIsOn) {
  TfrmgMicRcvForm& broadcast = window->BroadcastWindow();
  EXPECT_EQ(broadcast.parentWidget(), window.get());
  EXPECT_FALSE(broadcast.isVisible());
  EXPECT_EQ(broadcast.Caption(), QStringLiteral("空闲"));
  EXPECT_NE(broadcast.Receiver(), nullptr);
  EXPECT_EQ(s.session->AudioEnabled, 1);
  // Three public receivers and the broadcast receiver, all from the room's engine.
  EXPECT_EQ(engine->roomReceivers().size(), 4u);
}

TEST_F(VideoWindows, LookUserMsgAsksForTheSelectedUserOnly) {
  QSignalSpy spy(window.get(), &TfrmbMainForm::userInfoRequested);
  QAction* look = Action("N_LookUserMsg");
  ASSERT_NE(look, nullptr);
  s.session->SelectedUserId = 0;
  look->trigger();
  EXPECT_EQ(spy.count(), 0);
  s.session->SelectedUserId = 10002;
  look->trigger();
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toInt(), 10002);
}

TEST_F(VideoWindows, CopyNickNamePutsTheSelectedUsersNickOnTheClipboard) {
  QAction* copy = Action("A_CopyNickName");
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(window->actions().contains(copy));
  EXPECT_FALSE(window->UserMenu().actions().contains(copy));
  window->Room().Lists().Users.FindOrAdd(10002).Info.nickName = "小红";
  QApplication::clipboard()->setText(QStringLiteral("before"));
  s.session->SelectedUserId = 10002;
  copy->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("小红"));
  // An unknown user leaves the clipboard alone.
  s.session->SelectedUserId = 42;
  copy->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("小红"));
}

TEST_F(VideoWindows, SoundAndCameraControlsReachTheWindowsAndTheSender) {
  auto& sender = dynamic_cast<av::NullRoomAvSender&>(*s.session->AvSender);
  auto* speaker = window->findChild<QPushButton*>(QStringLiteral("B_Speaker"));
  ASSERT_NE(speaker, nullptr);
  // The loudspeaker switch silences the three public windows together.
  speaker->click();
  for (int n = 1; n <= 3; ++n) EXPECT_FALSE(window->PublicMic(n).SoundOn()) << n;
  speaker->click();
  for (int n = 1; n <= 3; ++n) EXPECT_TRUE(window->PublicMic(n).SoundOn()) << n;
  // The microphone switch: sound is not sent any more.
  window->findChild<QPushButton*>(QStringLiteral("B_Mic"))->click();
  EXPECT_FALSE(s.session->AudioEnabled);
  ASSERT_TRUE(sender.sendState());
  EXPECT_EQ(sender.sendState()->audioOn, 0);
  // "音质": CD quality once; choosing it again changes nothing.
  Action("A_AudioSet_Song")->trigger();
  Action("A_AudioSet_Song")->trigger();
  EXPECT_EQ(sender.songMode(), 1);
  EXPECT_TRUE(Action("A_AudioSet_Song")->isChecked());
  // "禁用视频" names what it will do next and switches the broadcast window's picture too.
  QAction* video = Action("Njysp");
  EXPECT_EQ(video->text(), QStringLiteral("禁用视频"));
  video->trigger();
  EXPECT_EQ(video->text(), QStringLiteral("启用视频"));
  EXPECT_FALSE(window->BroadcastWindow().PictureOn());
  EXPECT_EQ(sender.sendState()->videoOn, 0);
  // A camera chosen in "视频设备" is sent and kept for the configuration.
  window->findChild<QPushButton*>(QStringLiteral("B_LocalVideo"))->click();
  QMenu* cameras = window->findChild<QMenu*>(QStringLiteral("Nspsb"));
  ASSERT_NE(cameras, nullptr);
  ASSERT_EQ(cameras->actions().size(), 2);
  window->findChild<QMenu*>(QStringLiteral("VideoAudioSet"))->hide();
  cameras->actions()[1]->trigger();
  EXPECT_EQ(sender.selectedDevice(), "Virtual Camera");
  window.reset();
  EXPECT_EQ(s.cfg->VideoDriveName, QStringLiteral("Virtual Camera"));
}

// The level bar follows the shown user's sound; an empty window shows zero
// and does not read levels at all (an idle room must not wake the program).
TEST_F(VideoWindows, OnlyAWindowShowingAUserWatchesItsSoundLevel) {
  TVideoWindowFrame& mic = window->PublicMic(2);
  ASSERT_NE(mic.Receiver(), nullptr);
  for (int n = 1; n <= 3; ++n) EXPECT_FALSE(window->PublicMic(n).WatchesLevel()) << n;
  dynamic_cast<av::NullRoomAvReceiver&>(*mic.Receiver()).setLevel(20000);
  mic.SetMicUser(10002);
  EXPECT_TRUE(mic.WatchesLevel());
  ASSERT_TRUE(orv::testing::RunUntil([&] { return mic.LastLevel() > 0; }));
  EXPECT_EQ(mic.VolumeBar().Percent(), mic.LastLevel());
  mic.SetMicUser(0);
  EXPECT_FALSE(mic.WatchesLevel());
  EXPECT_EQ(mic.LastLevel(), 0);
  EXPECT_EQ(mic.VolumeBar().Percent(), 0);
}

TEST_F(VideoWindows, TheOwnCameraReachesOnlyTheWindowsThatShowTheUser) {
  auto& sender = dynamic_cast<av::NullRoomAvSender&>(*s.session->AvSender);
  window->PublicMic(2).SetMicUser(10001);
  window->PublicMic(3).SetMicUser(10002);
  window->PublicMic(2).StartReceive(0x0100007F, 20102);
  window->PublicMic(3).StartReceive(0x0100007F, 20103);
  std::vector<std::uint8_t> red(176 * 144 * 3, 0);
  for (std::size_t i = 0; i < red.size(); i += 3) red[i] = 250;
  sender.deliver(av::Frame::make(av::Frame::kLocalFrame, 10001, 176, 144, red));
  ASSERT_TRUE(orv::testing::RunUntil([&] { return window->PublicMic(2).HasFrame(); }));
  const QImage shown = window->PublicMic(2).PictureArea().grab().toImage();
  EXPECT_EQ(shown.pixelColor(88, 72).red(), 255) << "raised in contrast";
  EXPECT_FALSE(window->PublicMic(3).HasFrame());
  EXPECT_FALSE(window->PublicMic(1).HasFrame());
}

TEST_F(VideoWindows, WindowSwitchesAndTheFloatingWindowsZoom) {
  auto& sender = dynamic_cast<av::NullRoomAvSender&>(*s.session->AvSender);
  TbChatReceiverForm& mine = window->PublicMic(1);
  const auto item = [](TVideoWindowFrame& w, const char* name) {
    return w.SwitchMenu().findChild<QAction*>(QString::fromLatin1(name));
  };
  // The user items show only while a user is shown; towards oneself only "取消主持".
  mine.UpdateMenu();
  EXPECT_FALSE(item(mine, "N_Sel_Chat_User")->isVisible());
  mine.SetMicUser(10001);
  mine.UpdateMenu();
  EXPECT_TRUE(item(mine, "N_Sel_Chat_User")->isVisible());
  EXPECT_FALSE(item(mine, "N_Sel_Chat_User")->isEnabled());
  EXPECT_FALSE(item(mine, "N_Sel_Give_User")->isEnabled());
  EXPECT_TRUE(item(mine, "N_MicCancel")->isEnabled());
  EXPECT_FALSE(item(mine, "N_AddFriend")->isVisible());
  auto* picture = mine.SwitchMenu().findChild<QAction*>(QStringLiteral("B_Mic_VideoEnable"));
  auto* sound = mine.SwitchMenu().findChild<QAction*>(QStringLiteral("B_Mic_AudioEnable"));
  ASSERT_TRUE(picture && sound);
  // The user's own window switches what he sends too; another's only the window.
  picture->trigger();
  sound->trigger();
  EXPECT_FALSE(mine.PictureOn());
  EXPECT_FALSE(mine.SoundOn());
  EXPECT_FALSE(s.session->VideoEnabled);
  ASSERT_TRUE(sender.sendState());
  EXPECT_EQ(*sender.sendState(), (av::NullRoomAvSender::SendState{0, 0}));
  TbChatReceiverForm& other = window->PublicMic(2);
  other.SetMicUser(10002);
  other.SwitchMenu().findChild<QAction*>(QStringLiteral("B_Mic_VideoEnable"))->trigger();
  EXPECT_FALSE(other.PictureOn());
  mine.SwitchMenu().findChild<QAction*>(QStringLiteral("B_Mic_VideoEnable"))->trigger();
  EXPECT_TRUE(s.session->VideoEnabled);
  // A public window zoomed lies over the chat column; back at 0 it is in its old place.
  const QRect home = mine.geometry();
  QWidget* column = mine.parentWidget();
  for (int i = 0; i < 2; ++i) item(mine, "bttnRoomIn")->trigger();
  EXPECT_EQ(mine.Zoom(), 2);
  EXPECT_EQ(mine.parentWidget(), window.get());
  EXPECT_EQ(mine.size(), QSize(530, 474));
  const QWidget* chat = window->findChild<QWidget*>(QStringLiteral("web_public"))->parentWidget();
  EXPECT_EQ(mine.pos(), chat->mapTo(window.get(), QPoint(0, 0)));
  mine.UpdateMenu();  // as the menu opens: zooming out is possible now
  for (int i = 0; i < 2; ++i) item(mine, "bttnZoomOut")->trigger();
  EXPECT_EQ(mine.parentWidget(), column);
  ASSERT_TRUE(orv::testing::RunUntil([&] { return mine.geometry() == home; }));
  // The broadcast window zooms itself, within 0 … 2.
  TfrmgMicRcvForm& broadcast = window->BroadcastWindow();
  auto* in = broadcast.SwitchMenu().findChild<QAction*>(QStringLiteral("bttnRoomIn"));
  ASSERT_NE(in, nullptr);
  for (int i = 0; i < 3; ++i) in->trigger();
  EXPECT_EQ(broadcast.Zoom(), 2);
  EXPECT_EQ(broadcast.size(), QSize(530, 474));
  broadcast.SwitchMenu().findChild<QAction*>(QStringLiteral("bttnZoomOut"))->trigger();
  EXPECT_EQ(broadcast.Zoom(), 1);
}

}  // namespace
}  // namespace orv::room
