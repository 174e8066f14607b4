// The public microphones end to end: real room windows (offscreen) on the
// GStreamer engine with its synthetic camera and tone, in one room of an
// in-process reference server whose media relay serves free ports. A user
// takes a public mic and the others' first mic window paints his picture;
// releasing it brings the idle picture back; the mic queue moves up.
#include <gtest/gtest.h>

#include <QPainter>
#include <mutex>

#include <cstring>

#include "../av_gst/media_probe.h"
#include "../server/server_test_env.h"
#include "av/gst/gst_av_engine.h"
#include "av/port_mapped_engine.h"
#include "media_test_server.h"
#include "picture_compare.h"
#include "room/ui/private_mic_window.h"
#include "room/video_picture.h"
#include "sent_picture.h"
#include "server/media/media_relay.h"
#include "support/recording_boxes.h"
#include "support/test_app.h"
#include "window_user.h"

namespace orv::server {
namespace {

// The still test picture through VP8 at the engine's rate settles well above this.
constexpr double kMinPsnrDb = 30.0;
constexpr int kMediaLimitMs = 40000;  // generous: four clients on a loaded 2-core machine
const QColor kIdleColour(10, 120, 130);
const QColor kLogoColour(250, 20, 200);
constexpr QSize kLogoSize(40, 18);

class RoomMicsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ::orv::testing::EnsureApp();
    ASSERT_NO_FATAL_FAILURE(media_.Start());
  }
  void TearDown() override {
    users_.clear();
    server_.Stop();
  }

  static ::orv::room::UserListArt Art() {
    ::orv::room::UserListArt art;
    art.videoIdle = QPixmap(176, 144);
    art.videoIdle.fill(kIdleColour);
    art.videoLogo = QImage(kLogoSize, QImage::Format_RGB888);
    art.videoLogo.fill(kLogoColour);
    return art;
  }
  WindowUser& Enter(std::int32_t id, std::int32_t roomId = 301) {
    users_.push_back(std::make_unique<WindowUser>(server_, resolver_, media_.Mapped()));
    EXPECT_TRUE(users_.back()->Enter(id, roomId, QStringLiteral("123456"), Art())) << id;
    return *users_.back();
  }
  bool AllSee(std::size_t count) {
    return ::orv::testing::RunUntil([&] {
      for (auto& u : users_)
        if (u->Window().Room().Lists().ListUser.rowCount() != static_cast<int>(count)) return false;
      return true;
    });
  }
  static void Trigger(WindowUser& u, const char* action) {
    auto* a = u.Window().MicControls().MicMenu().findChild<QAction*>(QString::fromLatin1(action));
    ASSERT_NE(a, nullptr) << action;
    a->trigger();
  }
  // The synthetic camera's picture as the window shows it: contrast raised.
  QImage SentPicture() {
    return ::orv::testing::FirstSentPicture<av::RoomAvSender>(
        media_.Gst()->CreateOrvAvSender(), [](av::RoomAvSender& sender) { sender.Start(); },
        ::orv::room::kFrameContrast);
  }
  static QImage Painted(::orv::room::TVideoWindowFrame& mic) { return mic.PictureArea().grab().toImage(); }
  static QRect LogoArea(const QImage& picture) {
    return QRect(QPoint(picture.width() - kLogoSize.width(), picture.height() - kLogoSize.height()), kLogoSize);
  }

  // A refusal's box is recorded, never shown modally.
  ::orv::testing::RecordingBoxes boxes_;
  testing::MediaTestServer media_;
  ServerApp& server_ = media_.Server();
  DottedResolver resolver_;
  std::vector<std::unique_ptr<WindowUser>> users_;
};

TEST_F(RoomMicsE2E, APublicMicIsSeenAndHeardAndTheQueueMovesUp) {
  const QImage sent = SentPicture();
  ASSERT_FALSE(sent.isNull());
  WindowUser& a = Enter(10001);
  WindowUser& b = Enter(10002);
  ASSERT_TRUE(AllSee(2));
  ::orv::room::TbChatReceiverForm& seen = b.Window().PublicMic(1);
  EXPECT_TRUE(seen.Receiving());

  // 小明 takes public mic 1: his answer (nobody invited him), and 阿红's first window paints his picture.
  Trigger(a, "A_Pub_mic");
  EXPECT_TRUE(WindowUser::Shows(a.Window().PrivateView(), QStringLiteral("您已上公麦")));
  EXPECT_FALSE(WindowUser::Body(a.Window().PrivateView()).contains(QStringLiteral("邀请")));
  ASSERT_TRUE(::orv::testing::RunUntil([&] { return seen.UserId() == 10001; }));
  EXPECT_EQ(seen.Caption(), QStringLiteral("小明"));
  EXPECT_EQ(a.Window().PublicMic(1).UserId(), 10001);
  double psnr = 0.0;
  const bool close = ::orv::testing::RunUntil(
      [&] {
        if (!seen.HasFrame()) return false;
        const QImage painted = Painted(seen);
        psnr = MaskedPsnr(painted, sent, LogoArea(painted));
        return psnr > kMinPsnrDb;
      },
      kMediaLimitMs);
  EXPECT_TRUE(close) << "PSNR " << psnr << " dB";
  std::printf("[ picture ] public mic 1 as painted: %.1f dB PSNR against the sent picture\n", psnr);
  // The logo sits in the bottom-right corner, raised in contrast like the rest.
  const QImage painted = Painted(seen);
  const QRgb logo = painted.pixel(painted.width() - 2, painted.height() - 2);
  EXPECT_EQ(QColor(logo), QColor(::orv::room::RaiseContrast(250, 40), ::orv::room::RaiseContrast(20, 40),
                                 ::orv::room::RaiseContrast(200, 40)));
  // The tone at half of full scale fills the volume bar.
  EXPECT_TRUE(::orv::testing::RunUntil([&] { return seen.LastLevel() >= 90; }, kMediaLimitMs)) << seen.LastLevel();

  // He releases it: the window shows nobody, with the idle picture, and its bar falls.
  Trigger(a, "A_NoMic");
  EXPECT_TRUE(WindowUser::Shows(a.Window().PrivateView(), QStringLiteral("放麦操作成功，你现在是下麦状态")));
  ASSERT_TRUE(::orv::testing::RunUntil([&] { return seen.UserId() == 0; }));
  EXPECT_EQ(seen.Caption(), QStringLiteral("空闲"));
  const QImage idle = Painted(seen);
  EXPECT_EQ(QColor(idle.pixel(88, 72)), kIdleColour);
  EXPECT_EQ(QColor(idle.pixel(170, 140)), kIdleColour);
  EXPECT_TRUE(::orv::testing::RunUntil([&] { return seen.LastLevel() == 0; }));

  // Three mics taken (小明, 阿红, 阿强): 贵宾老王's request lands in the queue.
  WindowUser& c = Enter(10003);
  WindowUser& d = Enter(10004);
  ASSERT_TRUE(AllSee(4));
  for (WindowUser* u : {&a, &b, &c}) {
    Trigger(*u, "A_Pub_mic");
    ASSERT_TRUE(WindowUser::Shows(u->Window().PrivateView(), QStringLiteral("您已上公麦")));
  }
  Trigger(d, "A_Pub_mic");
  EXPECT_TRUE(WindowUser::Shows(d.Window().PrivateView(), QStringLiteral("您已被排入麦序中，请等待管理员邀请您上麦")));
  auto& queue = b.Window().Room().Lists().ListMic;
  ASSERT_TRUE(::orv::testing::RunUntil([&] { return queue.rowCount() == 1; }));
  EXPECT_EQ(queue.IdAt(0), 10004);
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(b.Window().PublicMic(n).UserId(), 10000 + n) << n;

  // 阿红 releases mic 2: 贵宾老王 moves up onto it and the queue is empty.
  Trigger(b, "A_NoMic");
  ASSERT_TRUE(::orv::testing::RunUntil([&] { return a.Window().PublicMic(2).UserId() == 10004; }));
  EXPECT_EQ(a.Window().PublicMic(2).Caption(), QStringLiteral("贵宾老王"));
  EXPECT_TRUE(::orv::testing::RunUntil([&] { return queue.rowCount() == 0; }));
  EXPECT_EQ(d.Session().CurrentUser.RoomPart.micState, wire::MicState::Public);
  // His turn came; nobody invited him.
  EXPECT_TRUE(WindowUser::Shows(d.Window().PrivateView(), QStringLiteral("您已上公麦")));
  EXPECT_FALSE(WindowUser::Body(d.Window().PrivateView()).contains(QStringLiteral("您已被邀请上公麦")));
  // His picture reaches 小明's second window.
  EXPECT_TRUE(::orv::testing::RunUntil([&] { return a.Window().PublicMic(2).HasFrame(); }, kMediaLimitMs));
}

TEST_F(RoomMicsE2E, AProgramWithoutTheUsersSessionCanNeitherListenNorPublishAsHim) {
  WindowUser& a = Enter(10001);
  WindowUser& b = Enter(10002);
  ASSERT_TRUE(AllSee(2));
  Trigger(a, "A_Pub_mic");
  ASSERT_TRUE(::orv::testing::RunUntil([&] { return b.Window().PublicMic(1).HasFrame(); }, kMediaLimitMs));
  const std::uint16_t port = server_.Media()->LocalPort(MediaPorts::kPublic[0]);
  const auto proof = [](WindowUser& u, std::int32_t change) {
    return av::MediaProof{av::MediaProof::Kind::kRoomSession, u.Session().SessionKey + change};
  };
  // Two programs at 阿红's address listen as her: one with her session key, one guessing.
  av::testing::FrameProbe honest, forged;
  auto honestReceiver = media_.Gst()->CreateOrvAvReceiver();
  auto forgedReceiver = media_.Gst()->CreateOrvAvReceiver();
  honestReceiver->SetFrameHandler(honest.handler());
  forgedReceiver->SetFrameHandler(forged.handler());
  honestReceiver->SetSessionProof(proof(b, 0));
  forgedReceiver->SetSessionProof(proof(b, 1));
  honestReceiver->Connect(10002, av::testing::LoopbackValue(), port);
  forgedReceiver->Connect(10002, av::testing::LoopbackValue(), port);
  ASSERT_TRUE(::orv::testing::RunUntil([&] { return honest.count() >= 10; }, kMediaLimitMs));
  EXPECT_EQ(forged.count(), 0);

  // 小明's own sending stops; a program at his address sends as him without his key.
  a.Session().AvSender->Stop();
  ASSERT_TRUE(
      av::testing::WaitQuiet(honest, std::chrono::milliseconds(1500), std::chrono::milliseconds(kMediaLimitMs)));
  const int before = honest.count();
  auto forgedSender = media_.Gst()->CreateOrvAvSender();
  forgedSender->SetSessionProof(proof(a, 1));
  forgedSender->Connect(10001, av::testing::LoopbackValue(), port);
  const auto refused = server_.Media()->Totals().refused;
  ASSERT_TRUE(
      ::orv::testing::RunUntil([&] { return server_.Media()->Totals().refused > refused + 50; }, kMediaLimitMs));
  EXPECT_EQ(honest.count(), before);
  // With his key the same program would be heard: the test sees what it claims.
  forgedSender->SetSessionProof(proof(a, 0));
  forgedSender->Connect(10001, av::testing::LoopbackValue(), port);
  EXPECT_TRUE(::orv::testing::RunUntil([&] { return honest.count() > before + 5; }, kMediaLimitMs));
  EXPECT_EQ(forged.count(), 0);
}

TEST_F(RoomMicsE2E, AConfirmKindPrivateMicIsSeenOnlyAfterTheOwnersYes) {
  const QImage sent = SentPicture();
  ASSERT_FALSE(sent.isNull());
  WindowUser& a = Enter(10001);
  WindowUser& d = Enter(10004);
  ASSERT_TRUE(AllSee(2));
  // His right to a private mic, as the hall's right table gives it.
  a.RoomRights().LoadRoomRights({{1, ::orv::room::kPrivateMic, 1}});

  // 小明 opens a private mic that needs his confirmation.
  Trigger(a, "A_PrivateMic_Certiry");
  // The room's first private mic is the one users call number 1.
  ASSERT_TRUE(WindowUser::Shows(a.Window().PrivateView(), QStringLiteral("申请上私麦成功，系统分配您使用1号私麦")));
  ASSERT_TRUE(::orv::testing::RunUntil([&] {
    const auto* owner = d.Window().Room().Lists().Users.FindUser(10001);
    return owner && owner->RoomPart.micState == wire::MicState::PrivateConfirm;
  }));

  // Before he says yes, a subscription with 贵宾老王's session gets nothing,
  // while the owner's own gets his stream: the relay keeps it private.
  const std::uint16_t port = server_.Media()->LocalPort(MediaPorts::kPrivateBase);
  av::testing::FrameProbe own, early;
  auto ownReceiver = media_.Gst()->CreateOrvAvReceiver();
  auto earlyReceiver = media_.Gst()->CreateOrvAvReceiver();
  ownReceiver->SetFrameHandler(own.handler());
  earlyReceiver->SetFrameHandler(early.handler());
  ownReceiver->SetSessionProof({av::MediaProof::Kind::kRoomSession, a.Session().SessionKey});
  earlyReceiver->SetSessionProof({av::MediaProof::Kind::kRoomSession, d.Session().SessionKey});
  ownReceiver->Connect(10001, av::testing::LoopbackValue(), port);
  earlyReceiver->Connect(10004, av::testing::LoopbackValue(), port);
  ASSERT_TRUE(::orv::testing::RunUntil([&] { return own.count() >= 10; }, kMediaLimitMs));
  EXPECT_EQ(early.count(), 0);

  // 贵宾老王 asks through the user menu; he is told to wait, 小明 sees the request.
  d.Session().SelectedUserId = 10001;
  auto* conn = d.Window().UserMenu().findChild<QAction*>(QStringLiteral("A_Conn"));
  ASSERT_NE(conn, nullptr);
  conn->trigger();
  EXPECT_TRUE(WindowUser::Shows(d.Window().PrivateView(), QStringLiteral("的视频的请求已发出，请等待...")));
  QWidget& panel = a.Window().PrivateMicWindows().RequestPanel();
  ASSERT_TRUE(::orv::testing::RunUntil([&] { return panel.isVisible(); }));
  auto* info = panel.findChild<QLabel*>(QStringLiteral("L_Req_Info"));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->text(), QStringLiteral("贵宾老王(10004)"));
  EXPECT_EQ(early.count(), 0);

  // He accepts: 贵宾老王's floating window shows him, and the key is stored.
  auto* accept = panel.findChild<QPushButton*>(QStringLiteral("B_Req_A"));
  ASSERT_NE(accept, nullptr);
  accept->click();
  EXPECT_FALSE(panel.isVisible());
  EXPECT_TRUE(WindowUser::Shows(d.Window().PrivateView(), QStringLiteral("连接小明(10001)的视频成功")));
  ASSERT_TRUE(::orv::testing::RunUntil([&] { return d.Window().PrivateMicWindows().Window(10001) != nullptr; }));
  ::orv::room::TfrmPrivateRcvForm& window = *d.Window().PrivateMicWindows().Window(10001);
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.Caption(), QStringLiteral("小明"));
  EXPECT_TRUE(::orv::testing::RunUntil(
      [&] { return d.Window().Room().Lists().Users.FindUser(10001)->VideoKey == a.Session().PrivateMicKey; }));
  double psnr = 0.0;
  const bool close = ::orv::testing::RunUntil(
      [&] {
        if (!window.HasFrame()) return false;
        const QImage painted = Painted(window);
        psnr = MaskedPsnr(painted, sent, LogoArea(painted));
        return psnr > kMinPsnrDb;
      },
      kMediaLimitMs);
  EXPECT_TRUE(close) << "PSNR " << psnr << " dB";
  std::printf("[ picture ] private mic window as painted: %.1f dB PSNR against the sent picture\n", psnr);
  // The owner is told who watches; the early subscription is now let through too.
  EXPECT_TRUE(WindowUser::Shows(a.Window().PrivateView(), QStringLiteral("连接了您的视频")));
  EXPECT_TRUE(::orv::testing::RunUntil([&] { return early.count() > 0; }, kMediaLimitMs));

  // Closing the window frees it and tells the owner.
  auto* closeButton = window.findChild<QPushButton*>(QStringLiteral("bttnClose"));
  ASSERT_NE(closeButton, nullptr);
  closeButton->click();
  EXPECT_TRUE(::orv::testing::RunUntil([&] { return d.Window().PrivateMicWindows().Window(10001) == nullptr; }));
  EXPECT_TRUE(WindowUser::Shows(a.Window().PrivateView(), QStringLiteral("断开了您的视频")));
}

TEST_F(RoomMicsE2E, TheBroadcastReachesAnotherRoom) {
  const QImage sent = SentPicture();
  ASSERT_FALSE(sent.isNull());
  WindowUser& agent = Enter(10007, 301);  // 代理阿芳, with the broadcast right
  WindowUser& far = Enter(10001, 305);
  agent.RoomRights().LoadRoomRights({{35, ::orv::room::kGlobalBroadcast, 1}});
  agent.Window().Room().Broadcast().SetHallRequests([&agent] { agent.Hall().RequestBroadcastMic(); },
                                                    [&agent] { agent.Hall().ReleaseBroadcastMic(); });
  // Without the right the request is refused here, before anything is sent.
  far.Window().Room().Broadcast().SetHallRequests([&far] { far.Hall().RequestBroadcastMic(); }, [] {});
  Trigger(far, "A_gMic");
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, QStringLiteral("您没有全站直播权限"));

  Trigger(agent, "A_gMic");
  EXPECT_TRUE(WindowUser::Shows(agent.Window().PrivateView(),
                                QStringLiteral("申请全站直播成功,现在本站所有用户均可看到您的图象")));
  ::orv::room::TfrmgMicRcvForm& window = far.Window().BroadcastWindow();
  ASSERT_TRUE(::orv::testing::RunUntil([&] { return window.UserId() == 10007; }));
  EXPECT_EQ(window.Caption(), QStringLiteral("代理阿芳"));
  EXPECT_TRUE(window.isVisible());
  // The broadcast picture is larger than the camera's: compared with the sent one stretched alike.
  double psnr = 0.0;
  const bool close = ::orv::testing::RunUntil(
      [&] {
        if (!window.HasFrame()) return false;
        const QImage painted = Painted(window);
        const QImage stretched = sent.scaled(painted.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        psnr = MaskedPsnr(painted, stretched, QRect());
        return psnr > kMinPsnrDb;
      },
      kMediaLimitMs);
  EXPECT_TRUE(close) << "PSNR " << psnr << " dB";
  std::printf("[ picture ] broadcast window in another room: %.1f dB PSNR against the sent picture\n", psnr);

  // Giving it up ("下麦") leaves the window idle everywhere.
  Trigger(agent, "A_NoMic");
  ASSERT_TRUE(::orv::testing::RunUntil([&] { return window.UserId() == 0; }));
  EXPECT_EQ(window.Caption(), QStringLiteral("空闲"));
}

}  // namespace
}  // namespace orv::server
