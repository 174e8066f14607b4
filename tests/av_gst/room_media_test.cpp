// The GStreamer engine end to end on loopback: a synthetic sender, the media
// relay and receivers, as a room and an IM call use them.
#include <gtest/gtest.h>

#include "../server/fake_media_grants.h"
#include "av/gst/gst_av_engine.h"
#include "av/gst/media_devices.h"
#include "av/gst/media_receiver.h"
#include "media_probe.h"
#include "server/media/media_relay.h"

namespace orv::av {
namespace {

using namespace std::chrono_literals;
using server::FakeMediaGrants;
using server::MediaPorts;
using testing::FrameProbe;
using testing::LoopbackValue;
using testing::Psnr;
using testing::WaitFor;
using testing::WaitQuiet;

// Decoded pictures of the still test picture against the sender's own one:
// VP8 at 200 kbit/s (400 in IM video) gives about 45 dB once it settled.
constexpr double kMinPsnrDb = 35.0;
constexpr auto kLimit = 20s;  // generous: a loaded 2-core machine

// The proof of the user's room session the stand-in room service knows.
MediaProof Proof(std::int32_t user) { return {MediaProof::Kind::kRoomSession, FakeMediaGrants::KeyOf(user)}; }

GstEngineOptions Synthetic() {
  GstEngineOptions o;
  o.synthetic = true;
  return o;
}

class RoomMedia : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    engine_ = CreateGstAvEngine(Synthetic(), &error);
    ASSERT_TRUE(engine_) << "the GStreamer engine cannot run here: " << error;
    grants_.Enter(1, 301);
    grants_.Enter(11, 301);
    grants_.Enter(12, 301);
    grants_.Grant(1, MediaPorts::kPublic[0]);
    grants_.Grant(1, MediaPorts::kPrivateBase + 5);
    server::media::MediaRelayOptions options;
    options.ephemeral = true;
    relay_ = std::make_unique<server::media::MediaRelay>(grants_, options);
    ASSERT_TRUE(relay_->Start(&error)) << error;
  }

  FakeMediaGrants grants_;
  std::unique_ptr<server::media::MediaRelay> relay_;
  std::unique_ptr<AvEngine> engine_;
};

TEST_F(RoomMedia, PicturesAndSoundReachTwoReceiversAndFollowTheSender) {
  const std::uint16_t port = relay_->LocalPort(MediaPorts::kPublic[0]);
  // The probes outlive the engine objects that call them.
  FrameProbe local, seen[2];
  auto sender = engine_->CreateOrvAvSender();
  sender->SetFrameHandler(local.handler());
  sender->SetSessionProof(Proof(1));
  sender->Connect(1, LoopbackValue(), port);
  sender->Start();

  std::shared_ptr<RoomAvReceiver> receivers[2] = {engine_->CreateOrvAvReceiver(), engine_->CreateOrvAvReceiver()};
  for (int i = 0; i < 2; ++i) {
    receivers[i]->SetFrameHandler(seen[i].handler());
    receivers[i]->SetDelay(300);
    receivers[i]->SetSessionProof(Proof(11 + i));
    receivers[i]->Connect(11 + i, LoopbackValue(), port);
  }

  // Pictures: the stream of user 1, the size the room windows draw, the test picture.
  ASSERT_TRUE(WaitFor([&] { return local.count() > 0; }, kLimit)) << "no local picture";
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(WaitFor([&] { return seen[i].count() >= 10 && seen[i].last().userId() == 1; }, kLimit))
        << "receiver " << i << " got " << seen[i].count() << " pictures";
    const Frame f = seen[i].last();
    EXPECT_EQ(f.kind(), Frame::kReceivedFrame);
    EXPECT_EQ(f.width(), Frame::kRoomWidth);
    EXPECT_EQ(f.height(), Frame::kRoomHeight);
    EXPECT_TRUE(f.isComplete());
    EXPECT_GT(Psnr(f, local.last()), kMinPsnrDb);
  }
  const Frame own = local.last();
  EXPECT_EQ(own.kind(), Frame::kLocalFrame);
  EXPECT_EQ(own.userId(), 1);

  // Sound: the tone at half of full scale (about 16384) arrives at that level,
  // and follows the input volume down.
  auto inRange = [&](int lo, int hi) {
    return [&, lo, hi] {
      for (auto& r : receivers) {
        if (r->GetValue() < lo || r->GetValue() > hi) return false;
      }
      return true;
    };
  };
  EXPECT_TRUE(WaitFor([&] { return sender->GetValue() > 12000 && sender->GetValue() < 21000; }, kLimit))
      << sender->GetValue();
  EXPECT_TRUE(WaitFor(inRange(11000, 24000), kLimit)) << receivers[0]->GetValue() << " " << receivers[1]->GetValue();
  auto channels = engine_->GetAudioDrvList();
  channels->SetVolume(0, 0.1);
  EXPECT_TRUE(WaitFor(inRange(700, 3500), kLimit)) << receivers[0]->GetValue() << " " << receivers[1]->GetValue();
  channels->SetVolume(0, 1.0);

  // Picture off: the pictures stop, the sound goes on.
  sender->SetSendState(0, 1);
  EXPECT_TRUE(WaitQuiet(seen[0], 1500ms, kLimit));
  EXPECT_GT(receivers[0]->GetValue(), 5000);
  // Sound off too: silence; both back on: pictures again.
  sender->SetSendState(0, 0);
  EXPECT_TRUE(WaitFor([&] { return receivers[0]->GetValue() == 0; }, kLimit));
  EXPECT_EQ(sender->GetValue(), 0);
  sender->SetSendState(1, 1);
  const int before = seen[0].count();
  EXPECT_TRUE(WaitFor([&] { return seen[0].count() > before + 5; }, kLimit));

  // Stop ends the delivery to both receivers, and the sound.
  sender->Stop();
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(WaitQuiet(seen[i], 1500ms, kLimit)) << i;
  EXPECT_TRUE(WaitFor(inRange(0, 0), kLimit));
  const int stoppedLocal = local.count();
  EXPECT_TRUE(WaitQuiet(local, 500ms, kLimit));
  EXPECT_EQ(local.count(), stoppedLocal);  // Stop ends the local pictures at once

  // A stopped receiver calls its handler no more, even when the stream comes back.
  receivers[1]->Stop();
  const int stopped = seen[1].count();
  sender->SetSessionProof(Proof(1));
  sender->Connect(1, LoopbackValue(), port);
  EXPECT_TRUE(WaitFor([&] { return seen[0].count() > before + 20; }, kLimit));
  EXPECT_EQ(seen[1].count(), stopped);
}

TEST_F(RoomMedia, LocalPicturesOnlyAfterStart) {
  FrameProbe local;
  auto sender = engine_->CreateOrvAvSender();
  sender->SetFrameHandler(local.handler());
  sender->SetSessionProof(Proof(1));
  sender->Connect(1, LoopbackValue(), relay_->LocalPort(MediaPorts::kPublic[0]));
  // A public microphone sends without Start: the level shows capture runs.
  ASSERT_TRUE(WaitFor([&] { return sender->GetValue() > 0; }, kLimit));
  EXPECT_EQ(local.count(), 0);
  sender->Start();
  EXPECT_TRUE(WaitFor([&] { return local.count() > 3; }, kLimit));
  // Choosing a camera while sending captures from it at once.
  sender->Select(engine_->GetVideoDrvList()->GetName(0));
  const int before = local.count();
  EXPECT_TRUE(WaitFor([&] { return local.count() > before + 3; }, kLimit));
}

TEST_F(RoomMedia, DelayChangesReachThePlaybackWhileReceiving) {
  const std::uint16_t port = relay_->LocalPort(MediaPorts::kPublic[0]);
  FrameProbe seen;
  auto sender = engine_->CreateOrvAvSender();
  auto receiver = engine_->CreateOrvAvReceiver();
  receiver->SetFrameHandler(seen.handler());
  receiver->SetSessionProof(Proof(11));
  receiver->Connect(11, LoopbackValue(), port);  // the rooms' default: 2 s
  sender->SetSessionProof(Proof(1));
  sender->Connect(1, LoopbackValue(), port);
  ASSERT_TRUE(WaitFor([&] { return seen.count() > 0; }, kLimit));
  auto* core = ReceiverCore(*receiver);
  ASSERT_NE(core, nullptr);
  auto delay = [&] { return core->PlaybackDelayMs().value_or(-1); };
  EXPECT_TRUE(WaitFor([&] { return delay() >= 2000; }, kLimit)) << delay();
  receiver->SetDelay(300);
  EXPECT_TRUE(WaitFor([&] { return delay() >= 300 && delay() < 1000; }, kLimit)) << delay();

  // Apply and Reset drop only what came before them: sound and pictures go on,
  // in music quality too.
  sender->SetSongMode(1);
  receiver->Apply();
  receiver->Reset();
  const int before = seen.count();
  EXPECT_TRUE(WaitFor([&] { return seen.count() > before + 5 && receiver->GetValue() > 5000; }, kLimit))
      << receiver->GetValue();
}

TEST_F(RoomMedia, APreviewOnTheBroadcastPortReachesNobodyUntilGranted) {
  const std::uint16_t port = relay_->LocalPort(MediaPorts::kBroadcast);
  FrameProbe seen, local;
  auto receiver = engine_->CreateOrvAvReceiver();
  receiver->SetFrameHandler(seen.handler());
  receiver->SetDelay(300);
  receiver->SetSessionProof(Proof(11));
  receiver->Connect(11, LoopbackValue(), port);
  auto sender = engine_->CreateOrvAvSender();
  sender->SetFrameHandler(local.handler());
  sender->SetSessionProof(Proof(1));
  sender->Connect(1, LoopbackValue(), port);  // "preview local video"
  sender->Start();
  ASSERT_TRUE(WaitFor([&] { return local.count() > 15; }, kLimit));  // a second of own pictures
  EXPECT_TRUE(WaitQuiet(seen, 1500ms, kLimit));
  EXPECT_EQ(seen.count(), 0);
  EXPECT_EQ(receiver->GetValue(), 0);
  // With the broadcast grant the same stream reaches every room.
  grants_.Grant(1, MediaPorts::kBroadcast);
  grants_.Enter(11, 302);
  EXPECT_TRUE(WaitFor([&] { return seen.count() > 3; }, kLimit));
}

TEST_F(RoomMedia, ImCallCarriesPicturesAt320x240) {
  const std::uint16_t port = relay_->LocalPort(MediaPorts::kPrivateBase + 5);
  FrameProbe local, seen;
  auto sender = engine_->CreateImAvSender();
  auto receiver = engine_->CreateImAvReceiver();
  sender->SetFrameHandler(local.handler());
  receiver->SetFrameHandler(seen.handler());
  receiver->SetSessionProof(Proof(11));
  receiver->Connect(11, LoopbackValue(), port);
  sender->SetSessionProof(Proof(1));
  sender->Connect(1, LoopbackValue(), port);
  ASSERT_TRUE(WaitFor([&] { return seen.count() >= 5 && local.count() > 0; }, kLimit)) << seen.count();
  const Frame f = seen.last();
  EXPECT_EQ(f.width(), Frame::kImWidth);
  EXPECT_EQ(f.height(), Frame::kImHeight);
  EXPECT_TRUE(f.isComplete());
  EXPECT_EQ(local.last().width(), Frame::kImWidth);
  EXPECT_GT(Psnr(f, local.last()), kMinPsnrDb);
  EXPECT_TRUE(WaitFor([&] { return receiver->GetValue() > 8000; }, kLimit));
  sender->Stop();
  EXPECT_TRUE(WaitQuiet(seen, 1500ms, kLimit));
}

TEST(GstDevices, SyntheticDevicesStandInForMissingOnes) {
  std::string error;
  auto engine = CreateGstAvEngine(Synthetic(), &error);
  ASSERT_TRUE(engine) << error;
  auto cameras = engine->GetVideoDrvList();
  ASSERT_EQ(cameras->Count(), 1);
  EXPECT_EQ(cameras->GetName(0), "Test camera");
  EXPECT_EQ(cameras->GetName(1), "");
  EXPECT_EQ(cameras->GetName(-1), "");

  auto sound = engine->GetAudioDrvList();
  ASSERT_EQ(sound->Count(), 1);
  EXPECT_EQ(sound->GetName(0), "Test tone");
  EXPECT_TRUE(sound->IsSelected(0));
  EXPECT_EQ(sound->GetName(5), "");
  // Volumes stay within 0 … 1 whatever is asked; other lists share them.
  const struct { double asked, kept; } volumes[] = {{0.25, 0.25}, {-3.0, 0.0}, {7.0, 1.0}, {std::nan(""), 0.0}};
  for (const auto& v : volumes) {
    sound->SetVolume(0, v.asked);
    EXPECT_DOUBLE_EQ(engine->GetAudioDrvList()->GetVolume(0), v.kept) << v.asked;
  }
  sound->SetSelected(0, false);
  EXPECT_FALSE(engine->GetAudioDrvList()->IsSelected(0));
  sound->SetSelected(3, true);  // out of range: ignored
  sound->SetOutputVolume(1234);
  EXPECT_EQ(engine->GetAudioDrvList()->GetOutputVolume(), 1234);
}

TEST(GstDevices, TheMachinesDevicesOrTheTestOnesWhenAskedFor) {
  // The machine's devices as the report gives them: a machine without a
  // camera or sound input lists none (the client then says so and the room
  // offers no camera). Asked for, the test camera and tone stand in, so that
  // the client can go on the microphone anyway.
  for (const bool testDevices : {false, true}) {
    SCOPED_TRACE(testDevices ? "test devices" : "the machine's");
    GstEngineOptions options;
    options.testDevices = testDevices;
    std::string error;
    auto engine = CreateGstAvEngine(options, &error);
    ASSERT_TRUE(engine) << error;
    const DeviceReport report = engine->Devices();
    EXPECT_TRUE(report.running);
    EXPECT_EQ(report.testDevices, testDevices);
    const int cameras = engine->GetVideoDrvList()->Count();
    const int inputs = engine->GetAudioDrvList()->Count();
    if (testDevices) {
      EXPECT_EQ(cameras, 1);
      EXPECT_EQ(engine->GetVideoDrvList()->GetName(0), gst::MediaDevices::kTestCamera);
      EXPECT_EQ(inputs, 1);
      EXPECT_EQ(engine->GetAudioDrvList()->GetName(0), gst::MediaDevices::kTestTone);
    } else {
      EXPECT_EQ(cameras > 0, report.camera);
      EXPECT_EQ(inputs > 0, report.microphone);
    }
    for (int i = 0; i < cameras; ++i) EXPECT_FALSE(engine->GetVideoDrvList()->GetName(i).empty());
  }
}

}  // namespace
}  // namespace orv::av
