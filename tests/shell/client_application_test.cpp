// The program as main builds it (ClientApplication): the GStreamer engine
// with its device report, the room and IM hooks; a room switched from the
// hall keeps the user in the new room; what the program says once about
// missing devices.
#include <gtest/gtest.h>

#include <QFile>

#include "app/client_application.h"
#include "app/device_notice.h"
#include "av/null_av_engine.h"
#include "foundation/session_state.h"
#include "reference_hall.h"
#include "room/ui/chat_view.h"
#include "room/ui/room_window.h"
#include "shell/hall_window.h"
#include "shell/login_window.h"
#include "shell/tray_window.h"
#include "shell_test_env.h"

namespace orv::app {
namespace {

using shell::testing::RunUntil;

// Waits until the view is ready with nothing pending, then reads its body through a callback; an
// empty string comes back if the first wait fails.
QString ViewText(room::TEwebView& view) {
  QString text;
  bool read = false;
  if (!RunUntil([&] { return view.Ready() && view.PendingCount() == 0; })) return {};
  view.ReadBody([&](const QString& html) {
    text = html;
    read = true;
  });
  // The result of this wait is not checked, so the text stays empty if the callback never runs.
  RunUntil([&] { return read; });
  return text;
}

TEST(ClientApplication, TheProgramRunsTheGStreamerEngineAndHandsItToTheWindows) {
  shell::testing::ClientFolder folder;
  {
    ClientOptions options;
    // With test devices requested, the engine reports both running and testDevices.
    options.testDevices = true;
    ClientApplication client(std::move(options));
    const av::DeviceReport report = client.Engine().Devices();
    EXPECT_TRUE(report.running) << report.failure;
    EXPECT_TRUE(report.testDevices);
    // The shared environment holds the very engine the program owns, not a copy.
    EXPECT_EQ(shell::shellEnv().engine.get(), &client.Engine());
    EXPECT_TRUE(shell::shellEnv().createRoomWindow);
    EXPECT_TRUE(shell::shellEnv().imVideoFactory);
    ASSERT_NE(client.Hall(), nullptr);
    EXPECT_EQ(client.Hall()->Session().Engine.get(), &client.Engine()) << "the session's engine is the program's";
    // The test camera is a camera the room can choose.
    EXPECT_GE(client.Engine().GetVideoDrvList()->Count(), 1);
  }
  // Destroying the program clears the engine and the room window hook from the shared environment.
  EXPECT_FALSE(shell::shellEnv().engine) << "the engine goes with the program";
  EXPECT_FALSE(shell::shellEnv().createRoomWindow);
}

TEST(ClientApplication, ARoomEnteredAfterAnotherKeepsTheUserInItAndTheNoticeComesOnce) {
  shell::testing::ClientFolder folder;
  // The rooms' message templates, as deployed: the system lines need them.
  ASSERT_TRUE(QFile::copy(QStringLiteral(ORV_DEPLOY_DIR "/Config/chatFormTemplete.txt"),
                          folder.Path() + QStringLiteral("Config/chatFormTemplete.txt")));
  shell::testing::RecordingBoxes boxes;
  shell::testing::ScriptedDialogs dialogs;
  orv::testing::ReferenceServer server;
  ASSERT_TRUE(server.Started());
  shell::testing::UseReferenceServer(server);
  ClientOptions options;
  // A NullAvEngine with a failure text makes the device notice the "cannot start" one, as the
  // DeviceNotice cases below show for a report with a failure.
  options.engine = std::make_shared<av::NullAvEngine>(av::NullDevices{}, "no GStreamer here");
  ClientApplication client(std::move(options));
  shell::TfrmHallForm& hall = *client.Hall();
  ASSERT_TRUE(shell::testing::LogInThroughShownWindow(hall));

  hall.StartRoomEntry(305, QString(), 0);
  // Entry counts only once the session is in a room and its id is 305; the wait is given a longer
  // limit.
  ASSERT_TRUE(RunUntil([&] { return hall.Session().InRoom == 1 && hall.Session().GetRoomId() == 305; }, 10000));
  auto* first = qobject_cast<room::TfrmbMainForm*>(hall.RoomWindow());
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(ViewText(first->PrivateView()).contains(QStringLiteral("音视频组件无法启动")))
      << "the first room says what is missing";

  // Back to the hall's tab, then another room: the old room window goes
  // without a close, and the new room's login answer must still count.
  hall.ShowTab(1);
  hall.StartRoomEntry(307, QString(), 0);
  ASSERT_TRUE(RunUntil([&] { return hall.Session().InRoom == 1 && hall.Session().GetRoomId() == 307; }, 10000))
      << "the user is in the new room";
  auto* second = qobject_cast<room::TfrmbMainForm*>(hall.RoomWindow());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(hall.Session().PresenceOn, 1) << "the new room's presence runs";
  EXPECT_TRUE(RunUntil([&] { return server.App().Presence().Online(307) == 1; }));
  EXPECT_TRUE(RunUntil([&] { return server.App().Presence().Online(305) == 0; }, 10000)) << "the old room was left";
  const QString publicText = ViewText(second->PublicView());
  EXPECT_TRUE(publicText.contains(QStringLiteral("成功登陆房间"))) << publicText.toStdString();
  // The second room's private view must not repeat the notice the first room showed.
  EXPECT_FALSE(ViewText(second->PrivateView()).contains(QStringLiteral("音视频组件无法启动")))
      << "the notice comes once per program";
  // Neither room entry may have shown a message box.
  EXPECT_TRUE(boxes.boxes.empty());
}

// Each case lists fragments the text must contain; a case with none requires an empty text.
TEST(DeviceNotice, SaysOnceWhatTheUserWillMissAndHowToUseTheTestDevices) {
  struct Case {
    const char* name;
    av::DeviceReport report;
    std::vector<const char*> says;
  };
  av::DeviceReport all;
  all.running = all.camera = all.microphone = all.speaker = true;
  av::DeviceReport noCamera = all;
  noCamera.camera = false;
  av::DeviceReport noMicrophone = all;
  noMicrophone.microphone = false;
  av::DeviceReport nothing;
  nothing.running = true;
  av::DeviceReport testDevices = nothing;
  testDevices.testDevices = true;
  testDevices.speaker = true;
  av::DeviceReport broken;
  // The failure text carries markup, and the notice must show it escaped as &lt;b&gt;, not as a
  // tag.
  broken.failure = "GStreamer elements missing: vp8enc <b>";
  const Case cases[] = {
      {"everything present", all, {}},
      {"no camera", noCamera, {"没有找到摄像头", "别人看不到您的画面", "--test-devices"}},
      {"no microphone", noMicrophone, {"没有找到麦克风", "别人听不到您的声音", "--test-devices"}},
      {"nothing at all", nothing, {"没有找到摄像头和麦克风", "声音输出设备"}},
      {"the test devices", testDevices, {"测试画面和测试音"}},
      {"no engine", broken, {"音视频组件无法启动", "vp8enc &lt;b&gt;"}},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE adds the case name to any failure inside this loop pass.
    SCOPED_TRACE(c.name);
    const QString text = DeviceNoticeText(c.report);
    if (c.says.empty()) {
      EXPECT_TRUE(text.isEmpty()) << text.toStdString();
    }
    for (const char* part : c.says) EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << text.toStdString();
  }
}

}  // namespace
}  // namespace orv::app
