// orv_shell_shots <output folder> [program folder]
//
// Starts the reference server in this process (probe at 6201, other ports
// free), points a copy of the client's "Global.ini" at its web pages, then
// drives the real windows: waits for the login window, logs in as 10001,
// waits for the hall's two web pages, opens the personal settings and the
// face picker, and saves a screenshot of each. Prints the time from start to
// the login window and the memory of the hall (this process and the web
// engine's processes). Needs a display: run under xvfb-run.
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include <cstdio>
#include <functional>

#include "../window_shots.h"
#include "app/client_application.h"
#include "foundation/session_state.h"
#include "im/ui/contact_list_window.h"
#include "server/app/server_app.h"
#include "shell/data_module.h"
#include "shell/face_picker_window.h"
#include "shell/hall_window.h"
#include "shell/login_window.h"
#include "shell/settings_window.h"
#include "shell/shell_env.h"
#include "shell/tray_window.h"
#include "shell/web_view.h"

namespace {

using orv::shots::RunUntil;
using orv::shots::Save;
using orv::shots::Settle;

// Resident memory in KiB of a process and all its descendants.
long TreeRssKib(const QString& pid) {
  long kib = 0;
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (status.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : status.readAll().split('\n'))
      if (line.startsWith("VmRSS:")) kib += line.mid(6).trimmed().split(' ').first().toLong();
  }
  for (const QString& task :
       QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile children(QStringLiteral("/proc/%1/task/%2/children").arg(pid, task));
    if (!children.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& child : children.readAll().split(' '))
      if (!child.trimmed().isEmpty()) kib += TreeRssKib(QString::fromLatin1(child.trimmed()));
  }
  return kib;
}

long OwnRssKib() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QElapsedTimer sinceStart;
  sinceStart.start();
  orv::shell::PrepareWebEngine();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  if (argc < 2) {
    std::fprintf(stderr, "usage: orv_shell_shots <output folder> [program folder]\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(out);
  QString appDir = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(ORV_DEPLOY_DIR);
  if (!appDir.endsWith(QLatin1Char('/'))) appDir += QLatin1Char('/');

  QTemporaryDir work;
  orv::server::ServerOptions options;
  options.dbPath = work.filePath(QStringLiteral("server.db")).toStdString();
  options.hallPort = 0;
  options.auxPort = 0;
  options.webPort = 0;
  options.roomPortBase = 7101;
  options.gamePort = 0;
  options.media = false;
  options.hashCost = orv::server::HashCost::Minimal;
  orv::server::ServerApp server(options);
  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "reference server: %s\n", error.c_str());
    return 1;
  }
  // The client's own configuration with the web pages' port of this server.
  QFile deployed(appDir + QStringLiteral("Config/Global.ini"));
  if (!deployed.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "no Config/Global.ini in %s\n", qPrintable(appDir));
    return 1;
  }
  QByteArray ini = deployed.readAll();
  ini.replace("127.0.0.1:8088", "127.0.0.1:" + QByteArray::number(server.WebPort()));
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
  orv::app::ClientOptions clientOptions;
  clientOptions.testDevices = true;
  orv::app::ClientApplication client(std::move(clientOptions));
  orv::shell::TfrmMainForm& mainForm = client.MainForm();
  orv::shell::TfrmHallForm* hall = mainForm.Hall();
  auto* login = hall->LoginForm();
  if (!login || !RunUntil([&] { return login->windowHandle() && login->windowHandle()->isExposed(); }, 20000)) {
    std::fprintf(stderr, "the login window did not appear\n");
    return 1;
  }
  std::printf("login window shown after %lld ms (from process start of this tool)\n",
              static_cast<long long>(sinceStart.elapsed()));
  auto* btnLogin = login->findChild<QPushButton*>(QStringLiteral("btnLogin"));
  if (!RunUntil([&] { return btnLogin->isEnabled(); }, 20000)) {
    Save(login, out + QStringLiteral("/login_failed.png"));
    std::fprintf(stderr, "no server was found\n");
    return 1;
  }
  login->findChild<QComboBox*>(QStringLiteral("E_No"))->setEditText(QStringLiteral("10001"));
  login->findChild<QLineEdit*>(QStringLiteral("E_PassWord"))->setText(QStringLiteral("123456"));
  Settle(300);
  Save(login, out + QStringLiteral("/login.png"));
  const long beforeHall = TreeRssKib(QString::number(QCoreApplication::applicationPid()));
  btnLogin->click();

  int loaded = 0;
  QObject::connect(hall->RoomListView(), &orv::shell::TWebView::loadFinished, [&](bool) { ++loaded; });
  QObject::connect(hall->RoomGroupView(), &orv::shell::TWebView::loadFinished, [&](bool) { ++loaded; });
  if (!RunUntil([&] { return hall->LoggedIn() && loaded >= 2; }, 60000)) {
    std::fprintf(stderr, "the hall's pages did not load (%d)\n", loaded);
    Save(hall, out + QStringLiteral("/hall_failed.png"));
    return 1;
  }
  Settle(1500);
  Save(hall, out + QStringLiteral("/hall.png"));
  const long withHall = TreeRssKib(QString::number(QCoreApplication::applicationPid()));
  std::printf(
      "memory: before login %ld KiB (all processes); hall with both pages %ld KiB in all processes, "
      "%ld KiB in the client process itself\n",
      beforeHall, withHall, OwnRssKib());

  // The friends tab: the contact list with the demo friends of 10001 from the IM service.
  hall->ShowTab(2);
  orv::im::TfrmimMainForm* contacts = hall->ImWindow();
  const bool friendsShown = contacts && RunUntil([&] { return contacts->FriendNode(10002) != nullptr; }, 15000);
  Settle(500);
  std::printf("friends tab: %s\n", friendsShown ? "friends listed" : "NO friends listed");
  Save(hall, out + QStringLiteral("/hall_friends.png"));
  hall->ShowTab(1);

  // A click on a group of the tree: the link command shows its room list.
  loaded = 0;
  hall->RoomGroupView()->View()->page()->runJavaScript(
      QStringLiteral("(function(){var a=[].slice.call(document.querySelectorAll('a')).filter(function(x){"
                     "return decodeURIComponent(x.href).indexOf('[[[11]]]')>=0;});if(a.length)a[0].click();})()"));
  const bool groupShown = RunUntil([&] { return loaded >= 1; }, 20000);
  Settle(800);
  std::printf("group link: %s, room list at %s\n", groupShown ? "followed" : "NOT followed",
              qPrintable(hall->RoomListView()->View()->url().toString()));
  Save(hall, out + QStringLiteral("/hall_group.png"));

  // A click on a room of that list: the two-step entry creates the room window.
  hall->RoomListView()->View()->page()->runJavaScript(
      QStringLiteral("(function(){var a=[].slice.call(document.querySelectorAll('a')).filter(function(x){"
                     "return decodeURIComponent(x.href).indexOf('[[[GO_')>=0;});if(a.length)a[0].click();})()"));
  const bool entered = RunUntil([&] { return hall->RoomWindow() != nullptr && hall->Session().InRoom == 1; }, 20000);
  Settle(1500);
  std::printf("room link: %s, caption \"%s\"\n", entered ? "room entered" : "NOT entered",
              qPrintable(hall->windowTitle()));
  Save(hall, out + QStringLiteral("/hall_room.png"));
  hall->ShowTab(1);
  Settle(800);

  orv::shell::TfrmSetForm settings(hall->Session(), hall);
  settings.SetUserInfo(hall->Session().CurrentUser.Info);
  settings.show();
  Settle(500);
  Save(&settings, out + QStringLiteral("/settings.png"));
  orv::shell::TfrmHeaderForm* picker = settings.OpenFacePicker();
  Settle(300);
  picker->HoverAt(4 * 50 + 20, 50 + 20);
  Settle(300);
  Save(picker, out + QStringLiteral("/face_picker.png"));
  picker->close();
  settings.close();
  hall->hide();
  return 0;
}
