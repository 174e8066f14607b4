// Screenshots of one-to-one video in the real IM windows: an in-process
// reference server (IM service and media relay on free ports), two clients,
// each with its contact list and chat windows on the GStreamer engine with
// its synthetic camera and tone. A calls B from his chat window, B accepts;
// both chat windows are saved, B's with the device settings open, and then a
// profile window with hostile-looking texts.
//   orv_im_video_shots <folder> [program folder]   (under Xvfb)
#include <arpa/inet.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <cstdio>

#include "../window_shots.h"
#include "av/gst/gst_av_engine.h"
#include "av/port_mapped_engine.h"
#include "im/av/ui/engine_video_part.h"
#include "im/av/ui/user_info_window.h"
#include "im/im_controller.h"
#include "im/ui/chat_form_mng.h"
#include "im/ui/chat_window.h"
#include "im/ui/contact_list_window.h"
#include "server/app/server_app.h"
#include "server/media/media_relay.h"
#include "shell/web_view.h"

namespace {

using orv::shots::RunUntil;
using orv::shots::Save;
using orv::shots::Settle;

using namespace orv;

// One IM client with video: controller, contact list (shown at once) and a login. Both clients
// share one engine; each chat window gets its video part from the factory.
struct Client {
  Client(std::int32_t id, std::uint16_t imPort, std::shared_ptr<av::AvEngine> engine, const QString& programDir) {
    im::ImController::Parts parts;
    parts.programDir = programDir;
    controller = std::make_unique<im::ImController>(std::move(parts));
    im::ImChatWindowSetup setup;
    setup.dialogs.confirm = [](QWidget*, const QString&, const QString&) { return true; };
    // The video part reads the controller's configuration, so the controller must exist first.
    setup.videoFactory = im::MakeEngineVideoPart({std::move(engine), &controller->Config(), programDir, nullptr});
    list = std::make_unique<im::TfrmimMainForm>(*controller, std::move(setup));
    // Lets the list open profile windows, used by ShowProfile below.
    list->SetShowProfileHook(im::MakeShowProfileHook(programDir));
    list->resize(230, 420);
    list->show();
    controller->LoginIM(inet_addr("127.0.0.1"), imPort, QStringLiteral("123456"), id);
  }
  // Closes the list, which refers to the controller, before the controller.
  ~Client() {
    list.reset();
    controller.reset();
  }
  std::unique_ptr<im::ImController> controller;
  std::unique_ptr<im::TfrmimMainForm> list;
};

}  // namespace

int main(int argc, char** argv) {
  shell::PrepareWebEngine();
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <folder> [program folder]\n", argv[0]);
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  // The slash is appended unconditionally, since files are named by concatenation.
  const QString programDir = (argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(ORV_DEPLOY_DIR)) + "/";

  std::string error;
  av::GstEngineOptions gstOptions;
  // Synthetic camera and tone, so no devices are needed under Xvfb.
  gstOptions.synthetic = true;
  std::shared_ptr<av::AvEngine> gst = av::CreateGstAvEngine(gstOptions, &error);
  if (!gst) {
    std::fprintf(stderr, "no engine: %s\n", error.c_str());
    return 1;
  }
  QTemporaryDir work;
  server::ServerOptions options;
  options.dbPath = work.filePath(QStringLiteral("server.db")).toStdString();
  options.probePort = 0;
  options.hallPort = 0;
  options.auxPort = 0;
  options.anyRoomPorts = true;
  options.presencePort = 0;
  options.gamePort = 0;
  options.imPort = 0;
  options.web = false;
  options.media = true;
  // The relay takes free ports; the engine below maps the usual ports onto them.
  options.mediaEphemeralPorts = true;
  options.hashCost = server::HashCost::Minimal;
  server::ServerApp server(options);
  // Also fails when the relay did not come up; `error` may then be empty.
  if (!server.Start(&error) || !server.Media()) {
    std::fprintf(stderr, "no server: %s\n", error.c_str());
    return 1;
  }
  // Each port a client would use is replaced by the relay's local port for it; when LocalPort
  // gives 0 the port is used unchanged.
  auto engine = std::make_shared<av::PortMappedEngine>(gst, [&server](std::uint16_t port) {
    const std::uint16_t local = server.Media()->LocalPort(port);
    return local != 0 ? local : port;
  });

  // Once `ok` is false, the `ok && RunUntil` steps skip their waits instead of waiting for the
  // timeout.
  bool ok = true;
  {
    Client a(10001, server.ImPort(), engine, programDir);
    Client b(10002, server.ImPort(), engine, programDir);
    // This result alone is assigned, not combined, since it is the first check.
    ok = RunUntil([&] { return a.controller->FriendListArrived() && b.controller->FriendListArrived(); });
    im::TIMChatForm* aWindow = a.list->ChatForms().OpenForm(10002);
    aWindow->move(10, 10);
    // The call reaches B as an invitation, which opens his chat window with 10001.
    aWindow->findChild<QPushButton*>(QStringLiteral("btnVideoChat"))->click();
    ok = ok && RunUntil([&] { return b.list->ChatForms().FindForm(10001) != nullptr; });
    im::TIMChatForm* bWindow = b.list->ChatForms().FindForm(10001);
    if (bWindow) {
      bWindow->move(660, 10);
      Settle(500);
      Save(bWindow, out + QStringLiteral("/chat_b_invited.png"));
      // B accepts; both sides then need VideoRunning before the pictures.
      bWindow->findChild<QPushButton*>(QStringLiteral("B_Accept"))->click();
      ok = ok && RunUntil([&] { return aWindow->VideoRunning() && bWindow->VideoRunning(); });
      Settle(4000);  // pictures settle, web views paint
      // `Save(...) && ok` runs Save even after a failure, so every picture is attempted.
      ok = Save(aWindow, out + QStringLiteral("/chat_a_video.png")) && ok;
      // The signal is emitted directly with the link text "settings", as a click on the label
      // would, to open the device settings.
      emit bWindow->findChild<QLabel*>(QStringLiteral("L_Set"))->linkActivated(QStringLiteral("settings"));
      Settle(500);
      ok = Save(bWindow, out + QStringLiteral("/chat_b_video_settings.png")) && ok;
    } else {
      ok = false;
    }

    // The profile is built here and handed to the list, not fetched from the server; the signature
    // and home page carry markup and script text to show how the window displays them.
    wire::TIMProfileNotice profile;
    profile.user.userId = 10002;
    profile.user.face = 5;
    profile.user.nickName = "阿红";
    profile.profile.userType = 20;
    profile.profile.money = 5000;
    profile.profile.idiograph = "<b>今天</b>天气不错<script>alert(1)</script>";
    profile.profile.sex = 0;
    profile.profile.age = 24;
    profile.profile.country = "中国";
    profile.profile.province = "浙江";
    profile.profile.city = "杭州";
    profile.profile.homePage = "javascript:alert(1)";
    profile.profile.onlineTime = 7399;
    a.list->ShowProfile(profile);
    Settle(500);
    // Each profile window found is saved to the same file, so with several the last one wins.
    for (auto* w : a.list->findChildren<im::TfrmUserInfoForm*>())
      ok = Save(w, out + QStringLiteral("/profile_window.png")) && ok;
    if (bWindow) bWindow->findChild<QPushButton*>(QStringLiteral("B_Stop"))->click();
    // Waits up to 3000 for A's video to stop; the result is not checked.
    RunUntil([&] { return !aWindow->VideoRunning(); }, 3000);
  }
  server.Stop();
  std::printf("%s\n", ok ? "done" : "something went wrong");
  return ok ? 0 : 1;
}
