// A video call through the reference server: three users log in to its IM
// service through the client's own IM managers; A invites B, B accepts, and
// the 4304 the server sends each of them starts their video parts on the
// GStreamer engine (synthetic camera and tone) against the server's media
// relay, which serves the call's ports on free ports here. B's TfrmAvRecvForm
// paints A's test picture; C, a friend of A with his own valid IM session,
// who asks the relay for A's stream, receives nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include "../room_e2e/media_test_server.h"
#include "../room_e2e/picture_compare.h"
#include "../server_e2e/e2e_support.h"
#include "av/gst/gst_av_engine.h"
#include "av/port_mapped_engine.h"
#include "im/av/ui/engine_video_part.h"
#include "im/im_net_mng.h"
#include "room/video_picture.h"
#include "sent_picture.h"
#include "server/app/server_app.h"
#include "server/media/media_relay.h"

namespace orv::server {
namespace {

using ::orv::testing::RunUntil;

constexpr double kMinPsnrDb = 30.0;
constexpr int kMediaLimitMs = 30000;                        // generous: a loaded 2-core machine
constexpr std::int32_t kA = 10001, kB = 10002, kC = 10003;  // friends: A–B, A–C

// One client's IM side: its session values, its manager, what reaches its
// contact list, and its chat window's video places and part.
struct ImClient {
  ImClient(std::int32_t id, std::uint16_t imPort, std::shared_ptr<av::AvEngine> engine) {
    cfg.OwnUser.UserID = id;
    cfg.ServerIP = inet_addr("127.0.0.1");
    cfg.ServerPort = imPort;
    mng = std::make_unique<::orv::im::TIMNetMng>(cfg);
    mng->SetReceiveHandler(inbox.Receiver());
    window.resize(660, 300);
    pnl_d.setParent(&window);
    pnl_l.setParent(&window);
    pnl_d.setGeometry(0, 0, 320, 260);
    pnl_l.setGeometry(330, 0, 320, 260);
    ::orv::im::ImVideoContext context;
    context.engine = std::move(engine);
    context.cfg = &cfg;  // the proof: the IM call with this session's key
    part = ::orv::im::MakeEngineVideoPart(context)({&pnl_d, &pnl_l, &window});
    video = dynamic_cast<::orv::im::EngineVideoPart*>(part.get());
  }
  bool LogIn() {
    mng->SendLogin(cfg.OwnUser.UserID, QStringLiteral("123456"));
    const auto a = Exactly<wire::TIMLoginAnswer>(inbox.Take(wire::TIMLoginAnswer::kCmd));
    if (a.result != 0) return false;
    cfg.SessionKey = a.sessionKey;
    cfg.LoggedIn = true;
    return true;
  }
  ::orv::im::TIMCFG cfg;
  Inbox inbox;
  std::unique_ptr<::orv::im::TIMNetMng> mng;
  QWidget window, pnl_d, pnl_l;
  std::unique_ptr<::orv::im::ImVideoPart> part;
  ::orv::im::EngineVideoPart* video = nullptr;
};

class VideoCallServer : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    ASSERT_NO_FATAL_FAILURE(media_.Start());
  }
  void TearDown() override {
    clients_.clear();
    server_.Stop();
  }
  ImClient& Client(std::int32_t id) {
    clients_.push_back(std::make_unique<ImClient>(id, server_.ImPort(), media_.Mapped()));
    EXPECT_TRUE(clients_.back()->LogIn()) << id;
    return *clients_.back();
  }
  // The synthetic camera's picture with the friend panel's contrast step.
  QImage SentPicture() {
    return ::orv::testing::SentImPicture(*media_.Gst(), kC, inet_addr("127.0.0.1"), 9);  // nobody relays port 9
  }

  testing::MediaTestServer media_;
  ServerApp& server_ = media_.Server();
  std::vector<std::unique_ptr<ImClient>> clients_;
};

TEST_F(VideoCallServer, TheCallsStreamsReachTheOtherUserAndNobodyElse) {
  const QImage sent = SentPicture();
  ASSERT_EQ(sent.size(), QSize(320, 240));
  ImClient& a = Client(kA);
  ImClient& b = Client(kB);
  ImClient& c = Client(kC);

  // A invites, B accepts: both get the video start with the call's ports.
  ASSERT_TRUE(a.mng->SendVideoInvite(kB, {1}, {2}));
  Exactly<wire::TIMVideoInvite>(b.inbox.Take(wire::TIMVideoInvite::kCmd));
  ASSERT_TRUE(b.mng->SendVideoReply(kA, wire::TIMVideoReply::kAccepted));
  const auto startA = Exactly<wire::TIMVideoStart>(a.inbox.Take(wire::TIMVideoStart::kCmd));
  const auto startB = Exactly<wire::TIMVideoStart>(b.inbox.Take(wire::TIMVideoStart::kCmd));
  EXPECT_EQ(startA.userId, kB);  // handled by A's window for B
  EXPECT_EQ(startB.userId, kA);
  a.part->StartVideo(startA);
  b.part->StartVideo(startB);
  ASSERT_TRUE(a.part->Running() && b.part->Running());
  EXPECT_EQ(a.video->Ports().send, b.video->Ports().receive);
  EXPECT_EQ(a.video->Ports().receive, b.video->Ports().send);

  // C, with his own valid IM session, asks for A's stream as if he were B.
  c.part->StartVideo(startB);
  ASSERT_TRUE(c.part->Running());
  EXPECT_EQ(c.video->Ports().receive, a.video->Ports().send);

  ::orv::im::TfrmAvRecvForm& seen = *b.video->FriendPanel();
  double psnr = 0.0;
  const bool close = RunUntil(
      [&] {
        if (seen.FramesShown() == 0) return false;
        psnr = MaskedPsnr(seen.grab().toImage(), sent);
        return psnr > kMinPsnrDb;
      },
      kMediaLimitMs);
  EXPECT_TRUE(close) << "PSNR " << psnr << " dB after " << seen.FramesShown() << " pictures";
  std::printf("[ picture ] B's TfrmAvRecvForm through the server: %.1f dB PSNR against A's test picture\n", psnr);
  EXPECT_TRUE(RunUntil([&] { return a.video->FriendPanel()->FramesShown() > 0; }, kMediaLimitMs));
  EXPECT_TRUE(RunUntil([&] { return b.video->FriendBar()->Percent() == 100; }, kMediaLimitMs));
  // By now C would have had as much of A's picture and sound as B.
  EXPECT_EQ(c.video->FriendPanel()->FramesShown(), 0);
  EXPECT_EQ(c.video->FriendBar()->Percent(), 0);

  // B stops: A hears it (4303), and both parts stop.
  ASSERT_TRUE(b.mng->SendVideoStop(kA));
  b.part->StopVideo();
  Exactly<wire::TIMVideoStop>(a.inbox.Take(wire::TIMVideoStop::kCmd));
  a.part->StopVideo();
  EXPECT_FALSE(a.part->Running());
  EXPECT_FALSE(b.part->Running());
}

}  // namespace
}  // namespace orv::server
