// A video call between two real IM clients: each logs in to the reference
// server's IM service through its own contact list window, whose chat
// windows take the engine's video part (GStreamer engine, synthetic camera
// and tone; the server's media relay on free ports). A clicks "视频聊天" in
// his chat window with B, B accepts in the window the invitation opened, and
// B's TfrmAvRecvForm paints A's test picture. A third client, C (a friend of
// A, with his own valid IM session), asks the relay for A's stream of that
// call and receives nothing.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstring>
#include <mutex>

#include "../room_e2e/media_test_server.h"
#include "../room_e2e/picture_compare.h"
#include "../server/server_test_env.h"
#include "av/gst/gst_av_engine.h"
#include "av/port_mapped_engine.h"
#include "im/av/ui/engine_video_part.h"
#include "im/av/ui/user_info_window.h"
#include "im/im_controller.h"
#include "im/ui/chat_form_mng.h"
#include "im/ui/chat_window.h"
#include "im/ui/contact_list_window.h"
#include "room/video_picture.h"
#include "sent_picture.h"
#include "server/app/server_app.h"
#include "server/media/media_relay.h"
#include "support/find_child.h"
#include "support/recording_boxes.h"
#include "support/test_app.h"

namespace orv::im {
namespace {

using ::orv::testing::FindChild;
using ::orv::testing::RunUntil;

constexpr double kMinPsnrDb = 30.0;
constexpr int kMediaLimitMs = 30000;                        // generous: a loaded 2-core machine
constexpr std::int32_t kA = 10001, kB = 10002, kC = 10003;  // friends: A–B, A–C

// One client as the hall makes it: the IM controller and its contact list,
// whose chat windows get the engine's video part and whose profiles open in
// the profile window.
struct Client {
  Client(std::int32_t id, std::uint16_t imPort, std::shared_ptr<av::AvEngine> engine, const QString& programDir) {
    ImController::Parts parts;
    parts.programDir = programDir;
    im = std::make_unique<ImController>(std::move(parts));
    ImChatWindowSetup setup;
    setup.dialogs.confirm = [](QWidget*, const QString&, const QString&) { return true; };
    const ImVideoPartFactory engineParts = MakeEngineVideoPart({std::move(engine), &im->Config(), programDir, nullptr});
    setup.videoFactory = [this, engineParts](const ImVideoPlaces& places) {
      auto part = engineParts(places);
      lastPart = dynamic_cast<EngineVideoPart*>(part.get());
      return part;
    };
    list = std::make_unique<TfrmimMainForm>(*im, std::move(setup));
    list->SetShowProfileHook(MakeShowProfileHook(programDir));
    list->show();
    im->LoginIM(server::testing::Address("127.0.0.1"), imPort, QStringLiteral("123456"), id);
  }
  ~Client() {
    list.reset();
    im.reset();
  }
  std::unique_ptr<ImController> im;
  std::unique_ptr<TfrmimMainForm> list;
  EngineVideoPart* lastPart = nullptr;
};

class VideoCallWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ::orv::testing::EnsureApp();
    ASSERT_NO_FATAL_FAILURE(media_.Start());
  }
  void TearDown() override {
    clients_.clear();
    server_.Stop();
  }
  Client& LogIn(std::int32_t id) {
    clients_.push_back(
        std::make_unique<Client>(id, server_.ImPort(), media_.Mapped(), folder_.path() + QStringLiteral("/")));
    Client& c = *clients_.back();
    EXPECT_TRUE(RunUntil([&] { return c.im->FriendListArrived(); })) << id;
    return c;
  }
  // The synthetic camera's picture with the friend panel's contrast step.
  QImage SentPicture() {
    return ::orv::testing::SentImPicture(*media_.Gst(), kC, server::testing::Address("127.0.0.1"),
                                         9);  // nobody relays port 9
  }

  ::orv::testing::RecordingBoxes boxes_;
  QTemporaryDir folder_;
  server::testing::MediaTestServer media_;
  server::ServerApp& server_ = media_.Server();
  std::vector<std::unique_ptr<Client>> clients_;
};

TEST_F(VideoCallWindows, BSeesAsCameraInHisChatWindowAndCGetsNothing) {
  const QImage sent = SentPicture();
  ASSERT_EQ(sent.size(), QSize(320, 240));
  Client& a = LogIn(kA);
  Client& b = LogIn(kB);
  Client& c = LogIn(kC);

  // A opens his chat window with B and asks for video; B's window opens with the invitation.
  TIMChatForm* aWindow = a.list->ChatForms().OpenForm(kB);
  ASSERT_NE(aWindow, nullptr);
  FindChild<QPushButton>(aWindow, "btnVideoChat")->click();
  ASSERT_TRUE(RunUntil([&] { return b.list->ChatForms().FindForm(kA) != nullptr; }));
  TIMChatForm* bWindow = b.list->ChatForms().FindForm(kA);
  auto* accept = FindChild<QPushButton>(bWindow, "B_Accept");
  ASSERT_TRUE(RunUntil([&] { return accept->isVisibleTo(bWindow); }));
  accept->click();

  // The server's video start puts both panels into both windows.
  ASSERT_TRUE(RunUntil([&] { return aWindow->VideoRunning() && bWindow->VideoRunning(); }));
  auto* seen = bWindow->findChild<TfrmAvRecvForm*>();
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen->parentWidget()->objectName(), QStringLiteral("pnl_d"));
  EXPECT_EQ(bWindow->findChild<TfrmAvSenderForm*>()->parentWidget()->objectName(), QStringLiteral("pnl_l"));
  EXPECT_TRUE(FindChild<QLabel>(bWindow, "L_Set")->isVisibleTo(bWindow));
  double psnr = 0.0;
  const bool close = RunUntil(
      [&] {
        if (seen->FramesShown() == 0) return false;
        psnr = server::MaskedPsnr(seen->grab().toImage(), sent);
        return psnr > kMinPsnrDb;
      },
      kMediaLimitMs);
  EXPECT_TRUE(close) << "PSNR " << psnr << " dB after " << seen->FramesShown() << " pictures, panel " << seen->width()
                     << "x" << seen->height();
  std::printf("[ picture ] B's chat window, TfrmAvRecvForm as painted: %.1f dB PSNR against A's test picture\n", psnr);
  EXPECT_TRUE(RunUntil([&] { return aWindow->findChild<TfrmAvRecvForm*>()->FramesShown() > 0; }, kMediaLimitMs));

  // "音视频设置" opens the device settings in B's window.
  emit FindChild<QLabel>(bWindow, "L_Set")->linkActivated(QStringLiteral("settings"));
  EXPECT_TRUE(FindChild<QWidget>(bWindow, "pnl_AvSet")->isVisibleTo(bWindow));

  // C, with his own valid IM session, asks the relay for A's stream as B would.
  ASSERT_NE(b.lastPart, nullptr);
  QWidget cPlaces;
  QWidget cD(&cPlaces), cL(&cPlaces);
  cD.setGeometry(0, 0, 320, 260);
  cL.setGeometry(330, 0, 320, 260);
  auto cPart = MakeEngineVideoPart({media_.Mapped(), &c.im->Config(), QString(), nullptr})({&cD, &cL, &cPlaces});
  wire::TIMVideoStart eavesdrop;
  eavesdrop.userId = kA;
  eavesdrop.userA = kB;  // C takes B's side: he receives on the port A sends to
  eavesdrop.portA = b.lastPart->Ports().send;
  eavesdrop.portB = b.lastPart->Ports().receive;
  auto* cVideo = dynamic_cast<EngineVideoPart*>(cPart.get());
  cPart->StartVideo(eavesdrop);
  ASSERT_TRUE(cPart->Running());
  // B keeps getting A's pictures meanwhile; C, asking the same relay, hears and sees nothing.
  const int before = seen->FramesShown();
  EXPECT_TRUE(RunUntil([&] { return seen->FramesShown() > before + 20; }, kMediaLimitMs));
  EXPECT_EQ(cVideo->FriendPanel()->FramesShown(), 0);
  EXPECT_EQ(cVideo->FriendBar()->Percent(), 0);
  cPart.reset();

  // B ends the call: both windows stop their panels.
  FindChild<QPushButton>(bWindow, "B_Stop")->click();
  EXPECT_TRUE(RunUntil([&] { return !aWindow->VideoRunning() && !bWindow->VideoRunning(); }));
  EXPECT_EQ(bWindow->findChild<TfrmAvRecvForm*>(), nullptr);
}

}  // namespace
}  // namespace orv::im
