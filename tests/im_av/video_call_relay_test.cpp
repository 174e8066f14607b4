// A one-to-one video call through the media relay on loopback: two video
// parts on the GStreamer engine with its synthetic camera and tone. A's
// sender streams the test picture; B's TfrmAvRecvForm paints a picture that
// matches it (after the panel's contrast step); a third user whom the relay
// does not grant A's stream receives nothing of it. Until the IM service
// grants call streams, the streams ride on two private-mic ports of the relay
// with a stand-in room service that lets only the two call users in.
#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <mutex>

#include "../av_gst/media_probe.h"
#include "../room_e2e/picture_compare.h"
#include "../server/fake_media_grants.h"
#include "av/gst/gst_av_engine.h"
#include "im/av/ui/av_recv_form.h"
#include "im/av/ui/av_sender_form.h"
#include "im/av/ui/engine_video_part.h"
#include "im/av/ui/volume_paint_box.h"
#include "room/video_picture.h"
#include "sent_picture.h"
#include "server/media/media_relay.h"
#include "support/test_app.h"

namespace orv::im {
namespace {

using ::orv::testing::RunUntil;
using server::FakeMediaGrants;
using server::MediaPorts;

// The still test picture through VP8 at the IM rate settles well above this.
constexpr double kMinPsnrDb = 30.0;
constexpr int kMediaLimitMs = 30000;  // generous: a loaded 2-core machine
constexpr std::int32_t kA = 10001, kB = 10002, kC = 10003;
constexpr std::uint16_t kPortOfA = MediaPorts::kPrivateBase + 1;
constexpr std::uint16_t kPortOfB = MediaPorts::kPrivateBase + 2;

// One user of the call: his IM session and his chat window's video places.
struct CallUser {
  CallUser(std::int32_t id, std::shared_ptr<av::AvEngine> engine) {
    cfg.OwnUser.UserID = id;
    cfg.ServerIP = av::testing::LoopbackValue();
    ImVideoContext context;
    context.engine = std::move(engine);
    context.cfg = &cfg;
    // The stand-in room service knows each user's session by this key.
    context.proof = [id](const wire::TIMVideoStart&) {
      return av::MediaProof{av::MediaProof::Kind::kRoomSession, FakeMediaGrants::KeyOf(id)};
    };
    window.resize(660, 300);
    pnl_d.setParent(&window);
    pnl_l.setParent(&window);
    pnl_d.setGeometry(0, 0, 320, 260);
    pnl_l.setGeometry(330, 0, 320, 260);
    part = MakeEngineVideoPart(context)({&pnl_d, &pnl_l, &window});
    video = dynamic_cast<EngineVideoPart*>(part.get());
  }
  TIMCFG cfg;
  QWidget window, pnl_d, pnl_l;
  std::unique_ptr<ImVideoPart> part;
  EngineVideoPart* video = nullptr;
};

class VideoCallRelay : public ::testing::Test {
 protected:
  void SetUp() override {
    ::orv::testing::EnsureApp();
    std::string error;
    av::GstEngineOptions options;
    options.synthetic = true;
    engine_ = av::CreateGstAvEngine(options, &error);
    ASSERT_TRUE(engine_) << "the GStreamer engine cannot run here: " << error;
    for (std::int32_t user : {kA, kB, kC}) grants_.Enter(user, 301);
    grants_.Grant(kA, kPortOfA);
    grants_.Grant(kB, kPortOfB);
    // Each stream is open to the other call user only.
    grants_.Restrict(kPortOfA, {kB});
    grants_.Restrict(kPortOfB, {kA});
    server::media::MediaRelayOptions options2;
    options2.ephemeral = true;
    relay_ = std::make_unique<server::media::MediaRelay>(grants_, options2);
    ASSERT_TRUE(relay_->Start(&error)) << error;
  }
  void TearDown() override {
    users_.clear();
    if (relay_) relay_->Stop();
  }

  wire::TIMVideoStart VideoStart(std::int32_t windowUser) const {
    wire::TIMVideoStart s;
    s.userId = windowUser;
    s.userA = kA;
    s.portA = relay_->LocalPort(kPortOfA);
    s.portB = relay_->LocalPort(kPortOfB);
    return s;
  }
  CallUser& Join(std::int32_t id) {
    users_.push_back(std::make_unique<CallUser>(id, engine_));
    return *users_.back();
  }
  // The synthetic camera's picture as B's panel shows it: contrast raised by 30.
  QImage SentPicture() {
    // No grant on this port, so nothing is relayed.
    return ::orv::testing::SentImPicture(*engine_, kC, av::testing::LoopbackValue(),
                                         relay_->LocalPort(MediaPorts::kPrivateBase + 9));
  }

  FakeMediaGrants grants_;
  std::unique_ptr<server::media::MediaRelay> relay_;
  std::shared_ptr<av::AvEngine> engine_;
  std::vector<std::unique_ptr<CallUser>> users_;
};

TEST_F(VideoCallRelay, BSeesAsTestPictureAndAThirdUserReceivesNothing) {
  const QImage sent = SentPicture();
  ASSERT_EQ(sent.size(), QSize(320, 240));
  CallUser& a = Join(kA);
  CallUser& b = Join(kB);
  CallUser& c = Join(kC);
  a.part->StartVideo(VideoStart(kB));
  b.part->StartVideo(VideoStart(kA));
  // The third user tries to watch A's stream with his own valid session.
  wire::TIMVideoStart eavesdrop = VideoStart(kA);
  eavesdrop.userA = kB;  // so that C "receives" from A's port
  c.part->StartVideo(eavesdrop);
  ASSERT_TRUE(a.part->Running() && b.part->Running() && c.part->Running());
  EXPECT_EQ(c.video->Ports().receive, relay_->LocalPort(kPortOfA));

  // B's panel paints A's test picture.
  TfrmAvRecvForm& seen = *b.video->FriendPanel();
  double psnr = 0.0;
  const bool close = RunUntil(
      [&] {
        if (seen.FramesShown() == 0) return false;
        psnr = server::MaskedPsnr(seen.grab().toImage(), sent);
        return psnr > kMinPsnrDb;
      },
      kMediaLimitMs);
  EXPECT_TRUE(close) << "PSNR " << psnr << " dB after " << seen.FramesShown() << " pictures";
  std::printf("[ picture ] B's TfrmAvRecvForm as painted: %.1f dB PSNR against A's test picture\n", psnr);
  // A sees B as well, and both see themselves.
  EXPECT_TRUE(RunUntil([&] { return a.video->FriendPanel()->FramesShown() > 0; }, kMediaLimitMs));
  EXPECT_GT(a.video->OwnPanel()->FramesShown(), 0);
  // The tone at half of full scale fills B's bar for A's sound.
  EXPECT_TRUE(RunUntil([&] { return b.video->FriendBar()->Percent() == 100; }, kMediaLimitMs));

  // Meanwhile the third user got nothing of A's stream.
  EXPECT_EQ(c.video->FriendPanel()->FramesShown(), 0);
  EXPECT_EQ(c.video->FriendBar()->Percent(), 0);
}

}  // namespace
}  // namespace orv::im
