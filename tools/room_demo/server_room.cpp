/*
 * Runs the room window against an in-process reference server instead of fed records. The server
 * starts on free ports, the deployed files are copied into a temporary program folder whose
 * configuration names the server's presence port, and each user goes through the hall (probe,
 * login, room lookup, entry) before joining room 301. Users without a window keep only a room
 * network manager and are driven by timers: a presence tick, a chat script and, with live mics, a
 * timer that puts three users on the public mics and one on a private mic. A polling timer waits
 * until the window shows all of this, saves a picture and can measure idle processor time.
 * Afterwards the window-less users leave and the server stops.
 */
#include "server_room.h"

#include <arpa/inet.h>
#include <sys/resource.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>

#include "av/gst/gst_av_engine.h"
#include "av/gst/media_sender.h"
#include "av/port_mapped_engine.h"
#include "demo_art.h"
#include "foundation/configuration.h"
#include "foundation/host_resolver.h"
#include "foundation/session_state.h"
#include "protocol/big_room_net_mng.h"
#include "protocol/hall_net_mng.h"
#include "protocol/probe_port_mapping.h"
#include "room/ui/room_window.h"
#include "server/app/server_app.h"
#include "server/app/server_options.h"
#include "server/media/media_relay.h"
#include "transport/pack_udp_client.h"
#include "wire/record.h"
#include "wire/records/hall.h"

namespace orv::room_demo {
namespace {

using namespace std::chrono_literals;

// Only dotted addresses resolve; inet_addr gives INADDR_NONE for a name.
class DottedResolver : public foundation::HostResolver {
 public:
  std::uint32_t resolve(const QString& host) override { return inet_addr(host.toLatin1().constData()); }
};

using protocol::ProbePortMapping;

// The hall's answers, taken by command on the user-interface thread.
class HallInbox {
 public:
  // The returned function copies each record into the queue under the lock and wakes every waiter.
  protocol::ReceiveFunction Receiver() {
    return [this](std::uint32_t, std::uint16_t, const std::uint8_t* data, std::int32_t length) {
      std::lock_guard lock(mutex_);
      records_.emplace_back(data, data + length);
      changed_.notify_all();
      return true;
    };
  }
  template <class T>
  std::optional<T> Take() {
    std::unique_lock lock(mutex_);
    std::optional<T> found;
    changed_.wait_for(lock, 20s, [&] {
      for (auto it = records_.begin(); it != records_.end(); ++it) {
        if (wire::peekCmd(wire::view(*it)) != T::kCmd) continue;
        if (auto d = wire::decode<T>(wire::view(*it))) found = d->rec;
        // The matching record is removed even when decoding failed, so a bad answer is not taken
        // twice.
        records_.erase(it);
        return true;
      }
      return false;
    });
    return found;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<wire::Bytes> records_;
};

// A user of the demo: its configuration and session, the hall login and the room admission.
struct DemoUser {
  // Each user has his own settings folder; the engine, which may be empty, goes to the session.
  DemoUser(const QString& appDir, const QString& settingsDir, server::ServerApp& server, DottedResolver& resolver,
           std::shared_ptr<av::AvEngine> engine = {}) {
    foundation::TCFGPlaces places;
    places.configDir = appDir + "Config";
    places.settingsDir = settingsDir;
    places.resolver = &resolver;
    cfg = std::make_unique<foundation::TCFG>(places);
    session = foundation::TBChatCFG::Create(std::move(engine), appDir, settingsDir);
    hall =
        std::make_unique<protocol::THallNetMng>(*cfg, *session, std::make_shared<ProbePortMapping>(server.ProbePort()));
    // Set at once, so answers that arrive before the first Take are kept.
    hall->SetReceiver(inbox.Receiver());
  }
  // Each step waits for its answer and stops at the first failure; the order matters because each
  // later step uses what the earlier one stored in the session and configuration.
  bool LogInAndAdmit(std::int32_t userId, const QString& password, std::int32_t roomId) {
    hall->ProbeServer(cfg->Servers[0].Ip);
    const auto probe = inbox.Take<wire::ProbeAnswer>();
    if (!probe) return false;
    session->ServerId = probe->serverId;
    session->HallPort = probe->hallPort;
    session->AuxPort = probe->auxPort;
    // The server address is set only once the probe has answered.
    cfg->ServerIp = cfg->Servers[0].Ip;
    hall->Login(userId, password, 1);
    const auto login = inbox.Take<wire::LoginAnswer>();
    // Any result other than 0 is a refused login.
    if (!login || login->result != 0) return false;
    session->SessionKey = login->sessionKey;
    session->CurrentUser.Info = login->user;
    hall->RequestRoom(roomId);
    const auto lookup = inbox.Take<wire::RoomLookupAnswer>();
    if (!lookup) return false;
    session->RoomInfo = lookup->room;
    hall->EnterRoom(roomId, QString(), 1);
    const auto entry = inbox.Take<wire::RoomEntryAnswer>();
    if (!entry || entry->result != 0) return false;
    // The entry answer replaces the room data stored from the lookup.
    session->RoomInfo = entry->room;
    return true;
  }

  std::unique_ptr<foundation::TCFG> cfg;
  std::unique_ptr<foundation::TBChatCFG> session;
  std::unique_ptr<protocol::THallNetMng> hall;
  // Stays null for the window's user.
  std::unique_ptr<protocol::TBigRoomNetMng> room;  // the users without a window
  HallInbox inbox;
};

// The program folder: the deployed files, the configuration naming the server's presence port.
bool CopyDeploy(const QString& deploy, const QString& appDir, std::uint16_t presencePort) {
  // Copies three subfolders; QFile::copy leaves existing files untouched, and copy results are not
  // checked.
  for (const char* sub : {"Config", "Emotion", "pic"}) {
    QDir().mkpath(appDir + sub);
    for (const QString& f : QDir(deploy + sub).entryList(QDir::Files))
      QFile::copy(deploy + sub + "/" + f, appDir + sub + "/" + f);
  }
  QFile ini(appDir + "Config/Global.ini");
  if (!ini.open(QIODevice::ReadOnly)) return false;
  QByteArray bytes = ini.readAll();
  ini.close();
  // Only this exact text is replaced; if the file has another value there, it stays as it is and
  // the function still returns true.
  bytes.replace("tcpShakPort=6202", "tcpShakPort=" + QByteArray::number(presencePort));
  // The copied file may keep read-only permissions from the deploy folder, so the owner gets write
  // permission before the rewrite.
  ini.setPermissions(ini.permissions() | QFileDevice::WriteOwner);
  if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // True only when every byte was written.
  return ini.write(bytes) == bytes.size();
}

// The multi-argument arg fills %1 and %2 in one pass, so a "%1" inside the HTML is not replaced
// again.
QString Tt(const QString& html, const char* color = "#1F3A93") {
  return QStringLiteral("<tt style=\"FONT-SIZE: 10pt; COLOR: %1; FONT-FAMILY: 宋体\">%2</tt>")
      .arg(QLatin1String(color), html);
}

// RUSAGE_SELF counts the whole process, RUSAGE_THREAD the calling thread.
double CpuMs(int who = RUSAGE_SELF) {
  rusage u{};
  getrusage(who, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

}  // namespace

int RunServerRoom(QApplication& app, const QString& deploy, const QString& picture, int idleSeconds, QSize size,
                  bool liveMics) {
  // Declared first, so the folder with the database and program files goes only after the server
  // and users are gone.
  QTemporaryDir data;
  server::ServerOptions o;
  o.dbPath = data.filePath("server.db").toStdString();
  o.probePort = 0;
  o.hallPort = 0;
  o.auxPort = 0;
  o.gamePort = 0;
  o.anyRoomPorts = true;
  o.presencePort = 0;
  // The media relay runs only for live mics.
  o.media = liveMics;
  o.mediaEphemeralPorts = true;
  o.web = false;
  o.hashCost = server::HashCost::Minimal;
  server::ServerApp server(o);
  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "the server did not start: %s\n", error.c_str());
    return 1;
  }
  // Live mics: the synthetic camera and tone, carried to the relay's free ports.
  std::shared_ptr<av::AvEngine> engine;
  if (liveMics) {
    av::GstEngineOptions options;
    options.synthetic = true;
    std::shared_ptr<av::AvEngine> gst = av::CreateGstAvEngine(options, &error);
    if (!gst) {
      std::fprintf(stderr, "the GStreamer engine cannot run: %s\n", error.c_str());
      return 1;
    }
    // Ports the relay maps go to its local port; others, or all when there is no relay, pass
    // unchanged.
    engine = std::make_shared<av::PortMappedEngine>(gst, [&server](std::uint16_t port) {
      const std::uint16_t local = server.Media() ? server.Media()->LocalPort(port) : 0;
      return local != 0 ? local : port;
    });
  }
  const QString appDir = data.filePath("app") + "/";
  if (!CopyDeploy(deploy, appDir, server.PresencePort())) {
    std::fprintf(stderr, "could not prepare the program folder\n");
    return 1;
  }
  DottedResolver resolver;
  constexpr std::int32_t kRoom = 301;
  std::vector<std::unique_ptr<DemoUser>> users;
  // Users without a window: their own room managers log in and chat.
  const auto enterWithoutWindow = [&](std::int32_t id, const char* password) -> DemoUser* {
    auto u = std::make_unique<DemoUser>(appDir, data.filePath(QStringLiteral("s%1").arg(id)), server, resolver, engine);
    if (!u->LogInAndAdmit(id, QString::fromLatin1(password), kRoom)) {
      std::fprintf(stderr, "user %d could not enter the room\n", id);
      return nullptr;
    }
    // Built from the configuration and session filled in by the admission.
    u->room = std::make_unique<protocol::TBigRoomNetMng>(*u->cfg, *u->session);
    u->room->EnterRoom();
    users.push_back(std::move(u));
    return users.back().get();
  };
  // These become users[0] to users[2] (10002, 10005, 10000); 10004 and 10007 join later as
  // users[3] and users[4].
  for (auto [id, pw] : {std::pair{10002, "123456"}, std::pair{10005, "123456"}, std::pair{10000, "admin888"}})
    if (!enterWithoutWindow(id, pw)) return 1;

  // The user with the window: 小明.
  DemoUser me(appDir, data.filePath("me"), server, resolver, engine);
  if (!me.LogInAndAdmit(10001, QStringLiteral("123456"), kRoom)) {
    std::fprintf(stderr, "the window's user could not enter the room\n");
    return 1;
  }
  room::TRoomCmd roomRights;
  room::TMngCmd mngRights;
  // Same art as the fed demo, but from the copied program folder.
  room::TfrmbMainForm window(*me.cfg, *me.session, roomRights, mngRights, {}, MakeArt(appDir));
  window.resize(size);
  window.show();
  window.StartRoom();

  // Keeps the window-less users present while the demo runs.
  QTimer presence;
  // Every second each window-less user's manager ticks, which keeps them present.
  QObject::connect(&presence, &QTimer::timeout, [&] {
    for (auto& u : users) u->room->Tick();
  });
  presence.start(1000);

  // Live mics: the first three users take the public mics one after the
  // other, each sending his own picture of the synthetic camera.
  static const char* const kMicPatterns[] = {"smpte", "ball", "pinwheel"};
  std::size_t micsTaken = 0;
  QTimer micTimer;
  QObject::connect(&micTimer, &QTimer::timeout, [&] {
    // The fourth tick, after the three public mics, handles users[4] (10007) and stops the timer.
    if (micsTaken == 3) {
      micTimer.stop();
      // 代理阿芳 opens a private mic for everybody; the window's user watches it (below).
      DemoUser& host = *users[4];
      host.room->MicRequest(static_cast<std::uint8_t>(wire::MicState::PrivateOpen), 0);
      host.session->AvSender->SetSessionProof({av::MediaProof::Kind::kRoomSession, host.session->SessionKey});
      host.session->AvSender->Connect(host.session->GetUserId(), me.cfg->ServerIp, server::MediaPorts::kPrivateBase);
      host.session->AvSender->Start();
      // The pattern is set only when the sender is a port-mapped one with a core inside; otherwise
      // the sender keeps its default picture.
      auto* mapped = dynamic_cast<av::PortMappedSender*>(host.session->AvSender.get());
      if (auto* core = mapped ? av::SenderCore(mapped->Inner()) : nullptr) core->SetTestPattern("snow");
      return;
    }
    DemoUser& u = *users[micsTaken];
    u.room->MicRequest(static_cast<std::uint8_t>(wire::MicState::Public), 0);
    u.session->AvSender->SetSessionProof({av::MediaProof::Kind::kRoomSession, u.session->SessionKey});
    // Mic n of the first three users goes to the nth public port: users[1] sends to kPublic[1].
    u.session->AvSender->Connect(u.session->GetUserId(), me.cfg->ServerIp, server::MediaPorts::kPublic[micsTaken]);
    // The camera exists once the sender runs.
    auto* mapped = dynamic_cast<av::PortMappedSender*>(u.session->AvSender.get());
    if (auto* core = mapped ? av::SenderCore(mapped->Inner()) : nullptr) core->SetTestPattern(kMicPatterns[micsTaken]);
    ++micsTaken;
  });

  // The script: two more arrive, then chat from everybody, then one leaves.
  int step = 0;
  QTimer script;
  // `who` indexes `users`: 0 is 10002, 3 is 10004, 4 is 10007; the indices assume both later
  // arrivals got in.
  const auto say = [&](std::size_t who, std::int32_t target, const QString& html, std::uint8_t whisper = 0) {
    users[who]->room->SendChat(target, Tt(html), whisper ? 0 : 1, 0, whisper, 0);
  };
  QObject::connect(&script, &QTimer::timeout, [&] {
    // Nothing advances until the window's user is in the room.
    if (me.session->InRoom == 0) return;
    switch (step++) {
      case 0: enterWithoutWindow(10004, "123456"); break;
      case 1: enterWithoutWindow(10007, "123456"); break;
      case 2:
        say(0, 0, QStringLiteral("大家晚上好！今晚的歌会马上开始 <IMG src=\"[[[APPPATH]]]Emotion/2.gif\">"));
        break;
      case 3:
        say(3, 0,
            QStringLiteral("支持！<IMG src=\"[[[APPPATH]]]Emotion/4.gif\"><IMG src=\"[[[APPPATH]]]Emotion/4.gif\">"));
        break;
      case 4: say(0, 10001, QStringLiteral("小明，等会儿一起上麦吗？"), 1); break;
      case 5: say(4, 10002, QStringLiteral("<b>阿红</b>唱得真好听")); break;
      case 6:
        say(1, 0,
            QStringLiteral("<script>alert('x')</script><img src=\"http://example.com/x.gif\" onerror=\"alert(1)\">"
                           "脚本和远程图片不会出现"));
        break;
      case 7: say(2, 0, QStringLiteral("请大家遵守房间规则")); break;
      case 8: {
        window.InputBox().setPlainText(QStringLiteral("好的，马上来[3]"));
        window.Room().Session().LastChatTick -= 2000;
        // Sends through the window, as its user would.
        window.SendChat();
        break;
      }
      case 9:
        // users[3] (10004) leaves; the public mics start 300 ms apart.
        users[3]->room->LeaveRoom();
        if (liveMics) micTimer.start(300);
        break;
      case 10:
        window.InputBox().setPlainText(QStringLiteral("这个输入框里有表情 "));
        window.InputBox().moveCursor(QTextCursor::End);
        window.InputBox().InsertEmotion(appDir + "Emotion/0.gif");
        break;
      // The step after the last one stops the script, leaving `step` at 12, which the poll's `step
      // > 10` waits for.
      default: script.stop();
    }
  });
  script.start(150);

  QTimer poll;
  int settled = 0;
  bool privateAsked = false;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // Once the private mic shows in his list, the window's user asks to watch it.
    const auto* host = window.Room().Lists().Users.FindUser(10007);
    if (liveMics && !privateAsked && host && host->RoomPart.micState == wire::MicState::PrivateOpen) {
      // Asked once only, on the first poll that sees the private mic open.
      privateAsked = true;
      window.Room().PrivateMics().ConnectPrivateMic(10007);
    }
    const auto* watched = window.PrivateMicWindows().Window(10007);
    // With live mics every public mic and the private window need a frame; without them this is
    // always true.
    const bool micsLive = !liveMics || (window.PublicMic(1).HasFrame() && window.PublicMic(2).HasFrame() &&
                                        window.PublicMic(3).HasFrame() && watched && watched->HasFrame());
    const bool done = micsLive && script.isActive() == false && step > 10 && window.Room().Queue().Size() == 0 &&
                      window.PublicView().Ready() && window.PrivateView().Ready() &&
                      window.PublicView().PendingCount() == 0 && window.PrivateView().PendingCount() == 0;
    // `settled` counts only done polls and is never reset: the tenth done poll takes the picture.
    if (!done || ++settled < 10) return;
    poll.stop();
    // With live mics the floating private window is part of the picture: the screen is taken.
    QScreen* screen = QGuiApplication::primaryScreen();
    QPixmap shot;
    if (liveMics && screen)
      shot = screen->grabWindow(0, 0, 0, window.frameGeometry().right() + 1, window.frameGeometry().bottom() + 1);
    // Without live mics, or when the screen grab failed, only the window is grabbed.
    if (shot.isNull()) shot = window.grab();
    const bool saved = !shot.isNull() && shot.save(picture);
    std::printf("%s %s (%d users in the room)\n", saved ? "saved" : "could not save", qPrintable(picture),
                window.Room().Lists().ListUser.rowCount());
    // Flushed now, since the process may run on for the idle measurement.
    std::fflush(stdout);
    if (idleSeconds <= 0) {
      app.exit(saved ? 0 : 1);
      return;
    }
    const double start = CpuMs();
    // Taken on the window's thread, where this timer runs.
    const double startUi = CpuMs(RUSAGE_THREAD);
    QTimer::singleShot(idleSeconds * 1000, &app, [&app, start, startUi, idleSeconds] {
      const double used = CpuMs() - start;
      const double ui = CpuMs(RUSAGE_THREAD) - startUi;
      std::printf(
          "idle in a room of the reference server for %d s: %.0f ms of processor time in the process "
          "(%.2f %% of one core, the in-process server and the other users' managers included), %.0f ms "
          "on the window's thread (%.2f %%)\n",
          idleSeconds, used, used / (idleSeconds * 10.0), ui, ui / (idleSeconds * 10.0));
      app.exit(0);
    });
  });
  poll.start(200);
  const int rc = app.exec();
  presence.stop();
  // Every window-less user leaves before the server stops; the window's user has no room manager
  // here.
  for (auto& u : users) u->room->LeaveRoom();
  server.Stop();
  return rc;
}

}  // namespace orv::room_demo
