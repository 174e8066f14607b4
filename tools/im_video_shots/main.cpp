// Screenshots of one-to-one video: two users' video parts in a frame shaped
// like the chat window's video column, streaming to each other through the
// media relay on loopback (GStreamer engine with its synthetic camera and
// tone), the device settings open on one side; and a profile window.
//   orv_im_video_shots <folder>   (under Xvfb)
#include <arpa/inet.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

#include "av/gst/gst_av_engine.h"
#include "im/av/ui/engine_video_part.h"
#include "im/av/ui/user_info_window.h"
#include "server/media/media_relay.h"

namespace {

using namespace orv;

// Lets the two call users publish on their port and receive on the other's.
class CallGrants final : public server::MediaGrants {
 public:
  std::optional<std::int32_t> RoomOfUser(std::int32_t) const override { return 1; }
  bool MayPublish(std::int32_t, std::uint16_t) const override { return true; }
  bool MayReceive(std::int32_t, std::uint16_t, std::int32_t) const override { return true; }
  bool HoldsRoomSession(std::int32_t, std::int32_t, std::uint32_t) const override { return true; }
};

struct CallWindow {
  CallWindow(std::int32_t own, const QString& ownName, std::int32_t peer, const QString& peerName,
             std::shared_ptr<av::AvEngine> engine) {
    cfg.OwnUser.UserID = own;
    cfg.ServerIP = htonl(INADDR_LOOPBACK);
    window.setWindowTitle(QStringLiteral("和%1对话中").arg(peerName));
    auto* row = new QHBoxLayout(&window);
    auto* column = new QVBoxLayout;
    row->addLayout(column);
    row->addWidget(&settings, 0, Qt::AlignTop);
    auto* labelD = new QLabel(QStringLiteral("%1(%2)").arg(peerName).arg(peer));
    labelD->setObjectName(QStringLiteral("L_D"));
    auto* labelL = new QLabel(QStringLiteral("%1(%2)").arg(ownName).arg(own));
    labelL->setObjectName(QStringLiteral("L_L"));
    pnl_d.setObjectName(QStringLiteral("pnl_d"));
    pnl_l.setObjectName(QStringLiteral("pnl_l"));
    column->addWidget(labelD);
    column->addWidget(&pnl_d);
    column->addWidget(labelL);
    column->addWidget(&pnl_l);
    settings.setObjectName(QStringLiteral("pnl_Right"));
    new QVBoxLayout(&settings);
    im::ImVideoContext context;
    context.engine = std::move(engine);
    context.cfg = &cfg;
    context.proof = [own](const wire::TIMVideoStart&) {
      return av::MediaProof{av::MediaProof::Kind::kRoomSession, own};
    };
    part = im::MakeEngineVideoPart(context)({&pnl_d, &pnl_l, &settings});
  }
  im::TIMCFG cfg;
  QWidget window;
  QWidget pnl_d, pnl_l, settings;
  std::unique_ptr<im::ImVideoPart> part;
};

bool Save(QWidget& w, const QString& path) {
  QPixmap shot;
  if (QScreen* screen = w.screen()) shot = screen->grabWindow(w.winId());
  if (shot.isNull()) shot = w.grab();
  const bool ok = shot.save(path);
  std::printf("%s %s\n", ok ? "saved" : "could not save", qPrintable(path));
  return ok;
}

void Wait(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  std::string error;
  av::GstEngineOptions options;
  options.synthetic = true;
  std::shared_ptr<av::AvEngine> engine = av::CreateGstAvEngine(options, &error);
  if (!engine) {
    std::fprintf(stderr, "no engine: %s\n", error.c_str());
    return 1;
  }
  CallGrants grants;
  server::media::MediaRelayOptions relayOptions;
  relayOptions.ephemeral = true;
  server::media::MediaRelay relay(grants, relayOptions);
  if (!relay.Start(&error)) {
    std::fprintf(stderr, "no relay: %s\n", error.c_str());
    return 1;
  }
  wire::TIMVideoStart start;
  start.userA = 10001;
  start.portA = relay.LocalPort(server::MediaPorts::kPrivateBase + 1);
  start.portB = relay.LocalPort(server::MediaPorts::kPrivateBase + 2);

  CallWindow a(10001, QStringLiteral("小明"), 10002, QStringLiteral("阿红"), engine);
  CallWindow b(10002, QStringLiteral("阿红"), 10001, QStringLiteral("小明"), engine);
  a.window.move(10, 10);
  b.window.move(640, 10);
  a.window.show();
  b.window.show();
  a.part->StartVideo(start);
  b.part->StartVideo(start);
  b.part->ShowSettings();
  Wait(4000);
  bool ok = Save(a.window, folder + QStringLiteral("/video_call_a.png"));
  ok = Save(b.window, folder + QStringLiteral("/video_call_b_settings.png")) && ok;

  wire::TIMProfileNotice profile;
  profile.user.userId = 10002;
  profile.user.face = 5;
  profile.user.nickName = "阿红";
  profile.profile.userType = 12;
  profile.profile.money = 5230;
  profile.profile.idiograph = "<b>今天</b>天气不错";
  profile.profile.age = 24;
  profile.profile.country = "中国";
  profile.profile.province = "浙江";
  profile.profile.city = "杭州";
  profile.profile.onlineTime = 7399;
  profile.profile.homePage = "javascript:alert(1)";
  const QString programFolder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
  QWidget owner;
  im::MakeShowProfileHook(programFolder)(&owner, profile);
  Wait(500);
  for (auto* w : owner.findChildren<im::TfrmUserInfoForm*>())
    ok = Save(*w, folder + QStringLiteral("/profile_window.png")) && ok;
  a.part->StopVideo();
  b.part->StopVideo();
  relay.Stop();
  return ok ? 0 : 1;
}
