// The room's sound and camera settings over the null engine: the switches
// reach the sender, the sound quality changes only when it changes, the
// input devices and volumes reach the engine's lists.
#include <gtest/gtest.h>

#include "av/null_av_engine.h"
#include "foundation/session_state.h"
#include "room/room_av_settings.h"
#include "support/test_app.h"

namespace orv::room {
namespace {

struct AvSettingsFixture : ::testing::Test {
  AvSettingsFixture() {
    orv::testing::EnsureApp();
    session->BroadcastPort = 20200;
    session->PrivateMics[0] = {0x0100007F, 20000};
    session->SetUserId(10001);
  }
  av::NullRoomAvSender& Sender() { return dynamic_cast<av::NullRoomAvSender&>(*session->AvSender); }

  std::shared_ptr<av::NullAvEngine> engine =
      std::make_shared<av::NullAvEngine>(av::NullDevices{{"前置摄像头", "USB Camera"}, {"麦克风", "线路输入"}});
  std::unique_ptr<foundation::TBChatCFG> session = foundation::TBChatCFG::Create(engine);
  RoomAvSettings settings{*session};
};

TEST_F(AvSettingsFixture, SwitchesReachTheSenderAndNameWhatTheyWillDo) {
  EXPECT_EQ(settings.VideoMenuCaption(), "禁用视频");
  EXPECT_FALSE(settings.ToggleVideo());
  EXPECT_EQ(settings.VideoMenuCaption(), "启用视频");
  EXPECT_FALSE(settings.ToggleSound());
  EXPECT_EQ(settings.SoundMenuCaption(), "启用声音");
  ASSERT_TRUE(Sender().sendState());
  EXPECT_EQ(Sender().sendState()->videoOn, 0);
  EXPECT_EQ(Sender().sendState()->audioOn, 0);
  EXPECT_TRUE(settings.ToggleSound());
  EXPECT_EQ(Sender().sendState()->audioOn, 1);

  // The sound quality: only a change reaches the sender.
  Sender().clearCalls();
  settings.SetSongMode(false);
  EXPECT_TRUE(Sender().calls().empty());
  settings.SetSongMode(true);
  EXPECT_EQ(Sender().songMode(), 1);
  EXPECT_TRUE(settings.SongMode());

  // Cameras by name; the preview sends towards the broadcast port and starts the pictures.
  EXPECT_EQ(settings.Cameras(), (QStringList{"前置摄像头", "USB Camera"}));
  settings.SelectCamera("USB Camera");
  EXPECT_EQ(Sender().selectedDevice(), "USB Camera");
  settings.PreviewLocalVideo();
  EXPECT_EQ(Sender().connectedPort(), 20200);
  EXPECT_TRUE(Sender().started());
}

TEST_F(AvSettingsFixture, InputDevicesAndVolumesReachTheEngine) {
  auto devices = settings.InputDevices();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[1].name, "线路输入");
  // Ticking the second device: the engine's flags follow, and so does the volume bar's device.
  settings.SetInputDevices({false, true});
  devices = settings.InputDevices();
  EXPECT_FALSE(devices[0].inUse);
  EXPECT_TRUE(devices[1].inUse);
  EXPECT_EQ(session->AudioInputIndex, 1);
  settings.SetInputVolume(37);
  EXPECT_EQ(settings.InputVolume(), 37);
  EXPECT_DOUBLE_EQ(engine->GetAudioDrvList()->GetVolume(1), 0.37);
  settings.SetInputVolume(250);  // past the bar's end
  EXPECT_EQ(settings.InputVolume(), 100);
  // Output: 600 per step, read back in steps of 650.
  settings.SetOutputVolume(100);
  EXPECT_EQ(engine->GetAudioDrvList()->GetOutputVolume(), 60000);
  EXPECT_EQ(settings.OutputVolume(), 92);
  // A short tick list leaves the rest alone.
  settings.SetInputDevices({true});
  EXPECT_TRUE(settings.InputDevices()[1].inUse);
}

}  // namespace
}  // namespace orv::room
