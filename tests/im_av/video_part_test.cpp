// The chat window's video part on the null engine: which relay port each
// side sends to and receives from, the panels and their engine objects from
// the video start to the stop, what the panels make of the engine's frames,
// the volume bars and the device settings.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cstring>

#include "av/null_av_engine.h"
#include "im/av/im_video_picture.h"
#include "im/av/im_video_ports.h"
#include "im/av/ui/av_recv_form.h"
#include "im/av/ui/av_sender_form.h"
#include "im/av/ui/av_settings_panel.h"
#include "im/av/ui/engine_video_part.h"
#include "im/av/ui/volume_paint_box.h"
#include "room/video_picture.h"
#include "support/find_child.h"
#include "support/test_app.h"

namespace orv::im {
namespace {

using ::orv::testing::FindChild;
using ::orv::testing::RunUntil;

constexpr std::int32_t kOwn = 10001, kFriend = 10002;
constexpr std::uint32_t kServer = 0x0100007F;  // 127.0.0.1 as the records carry it

wire::TIMVideoStart Start(std::int32_t userA, std::uint16_t portA, std::uint16_t portB) {
  wire::TIMVideoStart s;
  s.userId = kFriend;
  s.userA = userA;
  s.portA = portA;
  s.portB = portB;
  return s;
}

TEST(ImVideoPorts, UserASendsToTheFirstPortAndUserBToTheSecond) {
  struct Case {
    std::int32_t userA;
    std::int32_t own;
    std::uint16_t send, receive;
  };
  const Case cases[] = {
      {kOwn, kOwn, 30001, 30002},     // the own user is A
      {kFriend, kOwn, 30002, 30001},  // the own user is B
  };
  for (const Case& c : cases) {
    const ImVideoPorts p = ChooseVideoPorts(Start(c.userA, 30001, 30002), c.own);
    EXPECT_EQ(p.send, c.send);
    EXPECT_EQ(p.receive, c.receive);
    EXPECT_TRUE(p.Usable());
  }
  EXPECT_FALSE(ChooseVideoPorts(Start(kOwn, 0, 30002), kOwn).Usable());
}

TEST(ImVideoPicture, OnlyWholePicturesAreShownAndTheFriendsTakeTheContrastStep) {
  std::vector<std::uint8_t> rgb(std::size_t{320} * 240 * 3, 100);
  rgb[0] = 200;
  const av::Frame whole = av::Frame::make(av::Frame::kReceivedFrame, kFriend, 320, 240, rgb);
  const QImage plain = ImPanelPicture(whole, 0);
  ASSERT_FALSE(plain.isNull());
  EXPECT_EQ(plain.pixelColor(0, 0), QColor(200, 100, 100));
  const QImage raised = ImPanelPicture(whole, kImFrameContrast);
  EXPECT_EQ(raised.pixelColor(0, 0),
            QColor(room::RaiseContrast(200, 30), room::RaiseContrast(100, 30), room::RaiseContrast(100, 30)));

  // A record that declares more image bytes than it carries is not a picture.
  auto bytes = whole.bytes();
  bytes.resize(bytes.size() / 2);
  EXPECT_TRUE(ImPanelPicture(av::Frame(bytes), 0).isNull());
  auto lying = whole.bytes();
  const std::uint32_t huge = 0x7FFFFFFF;
  std::memcpy(lying.data() + av::Frame::kImageLengthOffset, &huge, 4);
  EXPECT_TRUE(ImPanelPicture(av::Frame(lying), 0).isNull());
  // A picture of another size fills the panel all the same.
  std::vector<std::uint8_t> small(std::size_t{176} * 144 * 3, 50);
  const QImage scaled = ImPanelPicture(av::Frame::make(av::Frame::kReceivedFrame, kFriend, 176, 144, small), 0);
  EXPECT_EQ(scaled.size(), QSize(320, 240));
}

TEST(ImVideoPicture, VolumeBarFill) {
  EXPECT_EQ(ImVolumePercent(8000), 100);
  EXPECT_EQ(ImVolumePercent(32767), 100);
  EXPECT_EQ(ImVolumePercent(4000), 50);
  EXPECT_EQ(ImVolumePercent(0), 0);
  EXPECT_EQ(ImVolumePercent(-5), 0);
}

class VideoPart : public ::testing::Test {
 protected:
  void SetUp() override {
    ::orv::testing::EnsureApp();
    cfg_.OwnUser.UserID = kOwn;
    cfg_.ServerIP = kServer;
    cfg_.SessionKey = 4242;
    window_.resize(700, 600);
    for (QWidget* place : {&pnl_d, &pnl_l, &settings_}) place->setParent(&window_);
    pnl_d.setGeometry(0, 0, 320, 260);
    pnl_l.setGeometry(340, 0, 320, 260);
    settings_.setGeometry(0, 300, 400, 280);
    ImVideoContext context;
    context.engine = engine_;
    context.cfg = &cfg_;
    part_ = MakeEngineVideoPart(context)({&pnl_d, &pnl_l, &settings_});
    video_ = dynamic_cast<EngineVideoPart*>(part_.get());
    ASSERT_NE(video_, nullptr);
  }

  av::NullImAvSender& Sender() { return *engine_->imSenders().at(0); }
  av::NullImAvReceiver& Receiver() { return *engine_->imReceivers().at(0); }

  bool app_ = (::orv::testing::EnsureApp(), true);  // before the first widget
  std::shared_ptr<av::NullAvEngine> engine_ =
      std::make_shared<av::NullAvEngine>(av::NullDevices{{"Camera one", "Camera two"}, {"Microphone", "Line in"}});
  TIMCFG cfg_;
  QWidget window_;
  QWidget pnl_d, pnl_l, settings_;
  std::unique_ptr<ImVideoPart> part_;
  EngineVideoPart* video_ = nullptr;
};

TEST_F(VideoPart, StartSendsAndReceivesAtTheRecordsPortsAndStopFreesBoth) {
  // Before the call: both bars empty, no panel, no engine object.
  ASSERT_NE(FindChild<TVolumePaintBox>(&pnl_d, "paint_Vol_d"), nullptr);
  ASSERT_NE(FindChild<TVolumePaintBox>(&pnl_l, "paint_Vol_l"), nullptr);
  EXPECT_EQ(video_->FriendBar()->Percent(), 0);
  EXPECT_FALSE(part_->Running());
  EXPECT_TRUE(engine_->imSenders().empty());

  // The own user is B: he sends to the port at 24 and receives from the one at 16.
  part_->StartVideo(Start(kFriend, 30001, 30002));
  ASSERT_TRUE(part_->Running());
  EXPECT_EQ(pnl_d.findChild<TfrmAvRecvForm*>(), video_->FriendPanel());
  EXPECT_EQ(pnl_l.findChild<TfrmAvSenderForm*>(), video_->OwnPanel());
  ASSERT_EQ(engine_->imSenders().size(), 1u);
  ASSERT_EQ(engine_->imReceivers().size(), 1u);
  EXPECT_TRUE(Sender().connected());
  EXPECT_EQ(Sender().connectedPort(), 30002);
  EXPECT_EQ(Sender().connectedUserId(), kOwn);
  EXPECT_EQ(Sender().connectedIp(), kServer);
  EXPECT_EQ(Sender().proof(), (av::MediaProof{av::MediaProof::Kind::kImCall, 4242}));
  EXPECT_EQ(Sender().selectedDevice(), "Camera one");  // the first camera until another is chosen
  EXPECT_EQ(Receiver().connectedPort(), 30001);
  EXPECT_EQ(Receiver().connectedUserId(), kOwn);
  EXPECT_EQ(Receiver().proof(), (av::MediaProof{av::MediaProof::Kind::kImCall, 4242}));
  EXPECT_TRUE(video_->WatchesLevels());
  // Both panels black at 320 × 240 until the first picture.
  EXPECT_EQ(video_->FriendPanel()->Picture().size(), QSize(320, 240));
  EXPECT_EQ(video_->FriendPanel()->Picture().pixelColor(10, 10), QColor(Qt::black));

  // Stop: the panels go, which stops and releases both engine objects; twice does no harm.
  std::weak_ptr<av::NullImAvSender> sender = engine_->imSenders().at(0);
  part_->StopVideo();
  part_->StopVideo();
  EXPECT_FALSE(part_->Running());
  EXPECT_EQ(pnl_d.findChild<TfrmAvRecvForm*>(), nullptr);
  EXPECT_EQ(pnl_l.findChild<TfrmAvSenderForm*>(), nullptr);
  EXPECT_TRUE(sender.expired());
  EXPECT_TRUE(engine_->imReceivers().empty());
  EXPECT_FALSE(video_->WatchesLevels());

  // A new start: user A this time.
  part_->StartVideo(Start(kOwn, 30011, 30012));
  EXPECT_EQ(Sender().connectedPort(), 30011);
  EXPECT_EQ(Receiver().connectedPort(), 30012);
}

TEST_F(VideoPart, ASecondStartMovesTheCallAndUnusablePortsStartNothing) {
  part_->StartVideo(Start(kOwn, 0, 30002));
  EXPECT_FALSE(part_->Running());
  cfg_.ServerIP = 0;
  part_->StartVideo(Start(kOwn, 30001, 30002));
  EXPECT_FALSE(part_->Running());
  cfg_.ServerIP = kServer;

  part_->StartVideo(Start(kOwn, 30001, 30002));
  part_->StartVideo(Start(kOwn, 30021, 30022));
  ASSERT_EQ(engine_->imSenders().size(), 1u);  // the first call's objects are gone
  EXPECT_EQ(Sender().connectedPort(), 30021);
  EXPECT_EQ(pnl_d.findChildren<TfrmAvRecvForm*>().size(), 1);
  // The part's end ends the call and takes its widgets out of the places.
  part_.reset();
  EXPECT_TRUE(engine_->imSenders().empty());
  EXPECT_EQ(pnl_d.findChild<TVolumePaintBox*>(), nullptr);
  EXPECT_EQ(settings_.findChild<TAvSettingsPanel*>(), nullptr);
}

TEST_F(VideoPart, PanelsShowTheEnginesPicturesAndTheBarsTheLevels) {
  part_->StartVideo(Start(kOwn, 30001, 30002));
  std::vector<std::uint8_t> rgb(std::size_t{320} * 240 * 3, 60);
  // From an engine thread, as the engine delivers.
  std::thread([&] {
    Receiver().deliver(av::Frame::make(av::Frame::kReceivedFrame, kFriend, 320, 240, rgb));
    Sender().deliver(av::Frame::make(av::Frame::kLocalFrame, kOwn, 320, 240, rgb));
  }).join();
  ASSERT_TRUE(
      RunUntil([&] { return video_->FriendPanel()->FramesShown() == 1 && video_->OwnPanel()->FramesShown() == 1; }));
  const std::uint8_t raised = room::RaiseContrast(60, 30);
  EXPECT_EQ(video_->FriendPanel()->grab().toImage().pixelColor(5, 5), QColor(raised, raised, raised));
  EXPECT_EQ(video_->OwnPanel()->grab().toImage().pixelColor(5, 5), QColor(60, 60, 60));

  Receiver().setLevel(8000);
  Sender().setLevel(4000);
  video_->UpdateLevels();
  EXPECT_EQ(video_->FriendBar()->Percent(), 100);
  EXPECT_EQ(video_->OwnBar()->Percent(), 50);
  // The bar paints its fill from the left.
  const QImage bar = video_->OwnBar()->grab().toImage();
  EXPECT_NE(bar.pixelColor(bar.width() / 4, bar.height() / 2), bar.pixelColor(bar.width() * 3 / 4, bar.height() / 2));
  part_->StopVideo();
  EXPECT_EQ(video_->FriendBar()->Percent(), 0);
}

TEST_F(VideoPart, ASmallerPlaceShowsTheWholePictureScaledDown) {
  QWidget small;
  small.setFixedSize(176, 144);
  auto* box = new QVBoxLayout(&small);
  box->setContentsMargins(0, 0, 0, 0);
  auto* panel = new TfrmAvRecvForm(engine_, &small);
  box->addWidget(panel);
  small.show();
  ASSERT_TRUE(RunUntil([&] { return panel->width() <= 176 && panel->height() <= 144; }));
  // Left half blue, right half red: the red reaches the panel's right edge.
  std::vector<std::uint8_t> rgb(std::size_t{320} * 240 * 3, 0);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) rgb[(std::size_t(y) * 320 + std::size_t(x)) * 3 + (x < 160 ? 2 : 0)] = 255;
  engine_->imReceivers().back()->deliver(av::Frame::make(av::Frame::kReceivedFrame, kFriend, 320, 240, rgb));
  ASSERT_TRUE(RunUntil([&] { return panel->FramesShown() == 1; }));
  const QImage shown = panel->grab().toImage();
  const QSize fit = QSize(320, 240).scaled(panel->size(), Qt::KeepAspectRatio);
  EXPECT_GT(shown.pixelColor(fit.width() - 3, fit.height() / 2).red(), 200);
  EXPECT_GT(shown.pixelColor(2, fit.height() / 2).blue(), 200);
}

TEST(VolumePaintBox, DrawsTheForegroundsLeftPartOverTheBackground) {
  ::orv::testing::EnsureApp();
  QTemporaryDir folder;
  ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("skin")));
  QImage bg(100, 6, QImage::Format_RGB888), fg(100, 6, QImage::Format_RGB888);
  bg.fill(QColor(0, 0, 80));
  fg.fill(QColor(0, 220, 0));
  ASSERT_TRUE(bg.save(folder.path() + QStringLiteral("/skin/img_volume_bg.bmp")));  // any letter case
  ASSERT_TRUE(fg.save(folder.path() + QStringLiteral("/skin/IMG_VOLUME.BMP")));
  TVolumePaintBox bar("paint_Vol_l", folder.path(), nullptr);
  ASSERT_TRUE(bar.HasPictures());
  EXPECT_EQ(bar.size(), QSize(100, 6));  // the background's bounds
  bar.SetPercent(50);
  const QImage half = bar.grab().toImage();
  EXPECT_EQ(half.pixelColor(49, 3), QColor(0, 220, 0));
  EXPECT_EQ(half.pixelColor(50, 3), QColor(0, 0, 80));
  bar.SetPercent(0);
  EXPECT_EQ(bar.grab().toImage().pixelColor(0, 3), QColor(0, 0, 80));
  // Without the pictures the bar is drawn all the same.
  TVolumePaintBox plain("paint_Vol_d", QString(), nullptr);
  EXPECT_FALSE(plain.HasPictures());
  EXPECT_EQ(plain.size(), TVolumePaintBox::kSizeWithoutPicture);
}

TEST_F(VideoPart, DeviceSettingsChangeTheEngineAndTheCamera) {
  part_->StartVideo(Start(kOwn, 30001, 30002));
  part_->ShowSettings();
  auto* panel = FindChild<TAvSettingsPanel>(&settings_, "pnl_AvSet");
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->isHidden());
  auto* inputs = FindChild<QListWidget>(panel, "cbAudioIn");
  auto* waveIn = FindChild<QSlider>(panel, "tbWaveIn");
  auto* waveOut = FindChild<QSlider>(panel, "tbWaveOut");
  auto* cameras = FindChild<QComboBox>(panel, "cbVideoDrv");
  ASSERT_TRUE(inputs && waveIn && waveOut && cameras);
  EXPECT_EQ(inputs->toolTip(), QStringLiteral("选择录音通道"));
  ASSERT_EQ(inputs->count(), 2);
  EXPECT_EQ(inputs->item(0)->checkState(), Qt::Checked);
  EXPECT_EQ(inputs->item(1)->checkState(), Qt::Unchecked);
  EXPECT_EQ(waveIn->value(), 50);             // input volume 0.5
  EXPECT_EQ(waveOut->value(), 0x8000 / 650);  // output volume / 650
  EXPECT_EQ(cameras->count(), 2);
  EXPECT_EQ(cameras->currentText(), QStringLiteral("Camera one"));

  auto channels = engine_->GetAudioDrvList();
  waveIn->setValue(80);
  EXPECT_DOUBLE_EQ(channels->GetVolume(0), 0.8);
  waveOut->setValue(20);
  EXPECT_EQ(channels->GetOutputVolume(), 20 * 600);
  // Ticking the second channel: the engine takes it, and its volume is the bar's from now on.
  inputs->item(1)->setCheckState(Qt::Checked);
  EXPECT_TRUE(channels->IsSelected(1));
  EXPECT_EQ(video_->Settings().RememberedChannel(), 1);
  inputs->item(0)->setCheckState(Qt::Unchecked);
  EXPECT_FALSE(channels->IsSelected(0));
  // Another camera goes to the sender.
  cameras->setCurrentIndex(1);
  EXPECT_EQ(Sender().selectedDevice(), "Camera two");
  // The stop of the call hides the settings; "关闭" too.
  part_->StopVideo();
  EXPECT_TRUE(panel->isHidden());
  part_->StartVideo(Start(kOwn, 30001, 30002));
  EXPECT_EQ(Sender().selectedDevice(), "Camera two");  // the choice stays with the window
  part_->ShowSettings();
  EXPECT_FALSE(panel->isHidden());
  FindChild<QPushButton>(panel, "B_CloseSetPanel")->click();
  EXPECT_TRUE(panel->isHidden());
}

TEST_F(VideoPart, WithoutAnEngineNothingRunsAndNothingCrashes) {
  ImVideoContext context;
  context.cfg = &cfg_;
  QWidget d, l, s;
  auto part = MakeEngineVideoPart(context)({&d, &l, &s});
  part->StartVideo(Start(kOwn, 30001, 30002));
  part->ShowSettings();
  part->StopVideo();
  SUCCEED();
}

}  // namespace
}  // namespace orv::im
