// The whole client idle, in one run, against an in-process reference server:
// logged in with the hall's two pages loaded, then in a room (room tab in
// front, its message scrolling), with the hall's tab in front while in the
// room, with the public view changed once a second (what any animation in a
// view costs at the least), and in the room with animated emotions in the
// public view. For each phase: the processor time of the client and its web
// engine processes over the same window, as a share of one core, and their
// proportional memory.
// The server runs in a child process of its own, started before any thread,
// and is left out of both figures: its sweeps and workers are not the
// client's cost.
// Needs a display:
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/orv_bench_client_idle [seconds] [program folder]
//
// The windows reach X as the client's do (without shared memory);
// ORV_BENCH_X_SHM=1 keeps shared memory, to compare the two.
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "app/client_application.h"
#include "foundation/session_state.h"
#include "process_tree.h"
#include "room/ui/room_window.h"
#include "server/app/server_app.h"
#include "shell/data_module.h"
#include "shell/hall_window.h"
#include "shell/login_window.h"
#include "shell/shell_env.h"
#include "shell/start_up.h"
#include "shell/tray_window.h"
#include "shell/web_view.h"
#include "wire/record.h"
#include "wire/records/room_chat.h"

namespace {

// Waits in the event loop without polling (the measurement must not count a
// busy loop of its own).
void Settle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

bool RunUntil(const std::function<bool()>& done, int limitMs) {
  const QDeadlineTimer deadline(limitMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    Settle(20);
  }
  return true;
}

// With ORV_BENCH_SHOTS=<folder>, a picture of the window after each phase,
// to see that the views were really painted.
void Shot(QWidget* w, const char* name) {
  const QString folder = qEnvironmentVariable("ORV_BENCH_SHOTS");
  if (folder.isEmpty() || !w->screen()) return;
  w->screen()->grabWindow(w->winId()).save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// The server's process, left out of the client's figures.
int serverPid = 0;

std::map<int, double> ClientCpuSeconds() {
  auto seconds = orv::bench::CpuSeconds(static_cast<int>(getpid()));
  seconds.erase(serverPid);
  return seconds;
}

// Proportional memory of the client's tree without the server's process.
long ClientPssKib(int* processes) {
  const long all = orv::bench::TreePssKib(static_cast<int>(getpid()), processes);
  int serverProcesses = 0;
  const long server = orv::bench::TreePssKib(serverPid, &serverProcesses);
  *processes -= serverProcesses;
  return all - server;
}

// Starts the reference server in a child process; returns its web port, 0
// when it did not start. The child ends when this process does (its end of
// the pipe closes).
int StartServerProcess(const QString& workPath) {
  int toParent[2];
  int fromParent[2];
  if (pipe(toParent) != 0 || pipe(fromParent) != 0) return 0;
  serverPid = fork();
  if (serverPid < 0) return 0;
  if (serverPid == 0) {
    close(toParent[0]);
    close(fromParent[1]);
    orv::server::ServerOptions options;
    options.dbPath = (workPath + QStringLiteral("/server.db")).toStdString();
    options.hallPort = 0;
    options.auxPort = 0;
    options.webPort = 0;
    options.roomPortBase = 7201;
    options.gamePort = 0;
    options.media = false;
    options.hashCost = orv::server::HashCost::Minimal;
    orv::server::ServerApp server(options);
    std::string error;
    int port = 0;
    if (server.Start(&error))
      port = server.WebPort();
    else
      std::fprintf(stderr, "reference server: %s\n", error.c_str());
    if (write(toParent[1], &port, sizeof port) != sizeof port || port == 0) _exit(1);
    char c;
    while (read(fromParent[0], &c, 1) > 0) {
    }
    _exit(0);  // without the parent's destructors (the temporary folder is the parent's)
  }
  close(toParent[1]);
  close(fromParent[0]);
  fcntl(fromParent[1], F_SETFD, FD_CLOEXEC);  // the web engine's processes must not hold it
  int port = 0;
  if (read(toParent[0], &port, sizeof port) != sizeof port) port = 0;
  close(toParent[0]);
  return port;  // fromParent[1] stays open until this process ends
}

// Runs the event loop for `seconds` and prints what the client's process tree
// used meanwhile, after `settleMs` for the change of phase to finish painting.
void Measure(const char* phase, int seconds, int settleMs = 2000) {
  const int self = static_cast<int>(getpid());
  Settle(settleMs);
  const auto before = ClientCpuSeconds();
  Settle(seconds * 1000);
  const auto after = ClientCpuSeconds();
  const double used = orv::bench::CpuUsedBetween(before, after);
  int processes = 0;
  const long pss = ClientPssKib(&processes);
  const double own = after.count(self) && before.count(self) ? after.at(self) - before.at(self) : 0.0;
  std::printf("%-34s %6.2f %% of one core (client process %5.2f %%), %2d processes, %6.1f MB PSS\n", phase,
              used * 100.0 / seconds, own * 100.0 / seconds, processes, pss / 1024.0);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // The server's process first, while this one has no other thread.
  QTemporaryDir work;
  const int webPort = StartServerProcess(work.path());
  if (webPort == 0) return 1;
  if (qgetenv("ORV_BENCH_X_SHM") != "1") orv::shell::PrepareWindowDrawing();
  orv::shell::PrepareWebEngine();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  const int seconds = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 20;
  QString appDir = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(ORV_DEPLOY_DIR);
  if (!appDir.endsWith(QLatin1Char('/'))) appDir += QLatin1Char('/');

  QFile deployed(appDir + QStringLiteral("Config/Global.ini"));
  if (!deployed.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "no Config/Global.ini in %s\n", qPrintable(appDir));
    return 1;
  }
  QByteArray ini = deployed.readAll();
  ini.replace("127.0.0.1:8088", "127.0.0.1:" + QByteArray::number(webPort));
  QDir(work.path()).mkpath(QStringLiteral("Config"));
  QFile config(work.filePath(QStringLiteral("Config/Global.ini")));
  if (!config.open(QIODevice::WriteOnly) || config.write(ini) != ini.size()) return 1;
  config.close();

  auto& env = orv::shell::shellEnv();
  env.appDir = appDir;
  env.dataDir = work.path() + QLatin1Char('/');
  env.places.configDir = work.filePath(QStringLiteral("Config"));
  env.places.settingsDir = work.filePath(QStringLiteral("settings"));

  // The program as main builds it: the audio/video engine with the test
  // devices, the room and IM hooks, the main window.
  orv::app::ClientOptions options;
  options.testDevices = true;
  orv::app::ClientApplication client(std::move(options));
  orv::shell::TfrmMainForm& mainForm = client.MainForm();
  orv::shell::TfrmHallForm* hall = mainForm.Hall();
  auto* login = hall->LoginForm();
  auto* btnLogin = login ? login->findChild<QPushButton*>(QStringLiteral("btnLogin")) : nullptr;
  if (!btnLogin || !RunUntil([&] { return btnLogin->isEnabled(); }, 20000)) {
    std::fprintf(stderr, "no login window or no server found\n");
    return 1;
  }
  login->findChild<QComboBox*>(QStringLiteral("E_No"))->setEditText(QStringLiteral("10001"));
  login->findChild<QLineEdit*>(QStringLiteral("E_PassWord"))->setText(QStringLiteral("123456"));
  btnLogin->click();
  int loaded = 0;
  QObject::connect(hall->RoomListView(), &orv::shell::TWebView::loadFinished, [&](bool) { ++loaded; });
  QObject::connect(hall->RoomGroupView(), &orv::shell::TWebView::loadFinished, [&](bool) { ++loaded; });
  if (!RunUntil([&] { return hall->LoggedIn() && loaded >= 2; }, 60000)) {
    std::fprintf(stderr, "the hall's pages did not load\n");
    return 1;
  }
  std::printf("idle for %d s per phase; processor time of the client and all its web engine processes\n", seconds);
  Measure("hall, no room", seconds);
  Shot(hall, "hall");

  loaded = 0;
  hall->RoomGroupView()->View()->page()->runJavaScript(
      QStringLiteral("(function(){var a=[].slice.call(document.querySelectorAll('a')).filter(function(x){"
                     "return decodeURIComponent(x.href).indexOf('[[[11]]]')>=0;});if(a.length)a[0].click();})()"));
  RunUntil([&] { return loaded >= 1; }, 20000);
  Settle(500);
  hall->RoomListView()->View()->page()->runJavaScript(
      QStringLiteral("(function(){var a=[].slice.call(document.querySelectorAll('a')).filter(function(x){"
                     "return decodeURIComponent(x.href).indexOf('[[[GO_')>=0;});if(a.length)a[0].click();})()"));
  if (!RunUntil([&] { return hall->RoomWindow() != nullptr && hall->Session().InRoom == 1; }, 20000)) {
    std::fprintf(stderr, "the room was not entered\n");
    return 1;
  }
  auto* room = dynamic_cast<orv::room::TfrmbMainForm*>(hall->RoomWindow());
  if (!room) {
    std::fprintf(stderr, "no room window\n");
    return 1;
  }
  std::printf("in room %d, room message of %d characters\n", hall->Session().GetRoomId(),
              static_cast<int>(QString::fromStdString(hall->Session().RoomInfo.roomMessage).size()));
  std::fflush(stdout);  // seen at once by whoever watches the phases from outside
  // Entering loads the room's five views; the web engine's work after a load
  // (collecting the pages' garbage, giving back memory) goes on for several
  // seconds. It is the price of entering, not of staying: it gets its own line.
  Measure("room entry, its first 12 s", 12, 0);
  // The room's own timers that need not wake an idle room.
  std::printf("room timers: rank animation %s, flash check %s, presence wake every %d ms, scrolling %s\n",
              room->RankAnimationTimer().isActive() ? "running" : "stopped",
              room->FlashTimer().isActive() ? "running" : "stopped", room->Room().PresenceTimer().interval(),
              room->ScrollTimer().isActive() ? "running" : "stopped");
  std::fflush(stdout);  // the next phase begins now: an observer outside must see it now
  Measure("room in front, message scrolling", seconds);
  Shot(hall, "room");
  hall->ShowTab(1);
  Measure("hall in front while in the room", seconds);
  hall->ShowTab(5);

  // The web engine's floor for anything that moves in a view: the public view
  // changed once a second (its first line moved by a pixel and back), nothing
  // animated in it. Each change redraws the view and keeps the engine's frame
  // clock running for some frames after it.
  const auto nudge = [room](const QString& padding) {
    room->PublicView().RunInOwnWorld(
        QStringLiteral("(function(b){if(b&&b.firstElementChild)b.firstElementChild.style.paddingLeft=%1;})"
                       "(document.body)")
            .arg(padding));
  };
  QTimer nudges;
  bool moved = false;
  QObject::connect(&nudges, &QTimer::timeout, [&] {
    moved = !moved;
    nudge(moved ? QStringLiteral("'1px'") : QStringLiteral("''"));
  });
  nudges.start(1000);
  Measure("room, view changed once a second", seconds);
  nudges.stop();
  nudge(QStringLiteral("''"));

  // Animated emotions in the public view: chat lines as the room server sends them.
  for (int n = 0; n < 4; ++n) {
    orv::wire::ChatMessage m;
    m.sender.userId = 10001;
    m.kind = orv::wire::ChatKind::Message;
    m.whisper = 0;
    m.text = R"(<tt style="FONT-SIZE: 10pt; COLOR: #1F3A93">表情 <IMG src="[[[APPPATH]]]Emotion/)" +
             std::to_string(n + 2) + R"(.gif"><IMG src="[[[APPPATH]]]Emotion/4.gif"></tt>)";
    auto b = orv::wire::encode(m);
    orv::wire::stampServerAndRoom(b, 0, hall->Session().GetRoomId());
    room->Room().Queue().Push(1, 0, b.data(), static_cast<std::int32_t>(b.size()), 7001);
  }
  // The new lines load their pictures: like entering, that settles first.
  Measure("room in front, animated emotions", seconds, 12000);
  Shot(hall, "emotions");
  hall->hide();
  return 0;
}
