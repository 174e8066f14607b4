// orv_im_shots <output folder> [program folder]
//
// Starts the reference server in this process (IM on a free port), logs in
// 10001 with his contact list and two of his friends (10002 and 10004) with
// theirs; 10003 stays off line. Saves the contact list of 10001, then a chat
// between 10001 and 10002 (a few lines both ways, a refused gift count, an
// emotion) and the friend's answer window. Needs a display: run under xvfb-run.
#include <arpa/inet.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <memory>

#include "../window_shots.h"
#include "im/im_controller.h"
#include "im/ui/chat_form_mng.h"
#include "im/ui/chat_window.h"
#include "im/ui/contact_list_window.h"
#include "room/ui/chat_input.h"
#include "room/ui/chat_view.h"
#include "server/app/server_app.h"
#include "shell/data_module.h"
#include "shell/web_view.h"

namespace {

using orv::shots::RunUntil;
using orv::shots::Save;
using orv::shots::Settle;

// One IM client: a controller, its contact-list window and a login to the in-process server. Only
// the window of 10001 is shown; the others exist only to be on line and to answer.
struct User {
  User(const QString& appDir, std::uint16_t port, std::int32_t id) {
    orv::im::ImController::Parts parts;
    parts.programDir = appDir;
    im = std::make_unique<orv::im::ImController>(std::move(parts));
    orv::im::ImChatWindowSetup setup;
    // Every confirmation answers yes without showing a dialog, so nothing modal can stop the
    // unattended run.
    setup.dialogs.confirm = [](QWidget*, const QString&, const QString&) { return true; };
    window = std::make_unique<orv::im::TfrmimMainForm>(*im, std::move(setup));
    window->setWindowTitle(QStringLiteral("我的好友 - %1").arg(id));
    window->resize(230, 420);
    // The login starts only after the window exists.
    im->LoginIM(inet_addr("127.0.0.1"), port, QStringLiteral("123456"), id);
  }
  std::unique_ptr<orv::im::ImController> im;
  // Declared after `im`, so it is destroyed first; the window holds `*im` and must not outlive it.
  std::unique_ptr<orv::im::TfrmimMainForm> window;
};

}  // namespace

int main(int argc, char** argv) {
  orv::shell::PrepareWebEngine();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  // Windows are reset during the run (10004 logs out below), and that must not end the
  // application.
  app.setQuitOnLastWindowClosed(false);
  if (argc < 2) {
    std::fprintf(stderr, "usage: orv_im_shots <output folder> [program folder]\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(out);
  QString appDir = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(ORV_DEPLOY_DIR);
  // Paths below are built by plain concatenation ("Emotion/1.gif"), so the folder must end in a
  // slash.
  if (!appDir.endsWith(QLatin1Char('/'))) appDir += QLatin1Char('/');
  orv::shell::Tdm::InstallFontSubstitutions();

  QTemporaryDir work;
  orv::server::ServerOptions options;
  options.dbPath = work.filePath(QStringLiteral("server.db")).toStdString();
  // Port 0 lets each service take a free port; the IM port in use is read back after Start.
  options.probePort = 0;
  options.hallPort = 0;
  options.auxPort = 0;
  options.gamePort = 0;
  options.imPort = 0;
  options.presencePort = 0;
  options.anyRoomPorts = true;
  options.web = false;
  options.media = false;
  options.hashCost = orv::server::HashCost::Minimal;
  orv::server::ServerApp server(options);
  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "reference server: %s\n", error.c_str());
    return 1;
  }
  const std::uint16_t port = server.ImPort();

  // No client is made for 10003, so he stays off line in 10001's list.
  User me(appDir, port, 10001);
  User red(appDir, port, 10002);
  User wang(appDir, port, 10004);
  me.window->show();
  const auto online = [&](std::int32_t id) { return me.im->Users().IsOnline(id); };
  // Needs at least three friends listed and both 10002 and 10004 on line within the limit; on
  // failure the list is still saved for diagnosis.
  if (!RunUntil([&] { return me.im->Users().Count() >= 3 && online(10002) && online(10004); }, 20000)) {
    std::fprintf(stderr, "the friends did not come on line (%d friends)\n", me.im->Users().Count());
    Save(me.window.get(), out + QStringLiteral("/contact_list_failed.png"));
    return 1;
  }
  // Selects 10002 so the saved list shows a current friend.
  me.window->Tree().setCurrentItem(me.window->FriendNode(10002));
  Settle(500);
  Save(me.window.get(), out + QStringLiteral("/contact_list.png"));

  orv::im::TIMChatForm* chat = me.window->ChatForms().OpenForm(10002);
  chat->move(260, 0);
  const auto send = [](orv::im::TIMChatForm* form, const QString& text) {
    form->Input().setPlainText(text);
    form->findChild<QPushButton*>(QStringLiteral("SendMsg"))->click();
  };
  send(chat, QStringLiteral("阿红，晚上好！今天房间里很热闹。"));
  orv::im::TIMChatForm* answer = nullptr;
  // The friend's form opens when the first message reaches him; assigning inside the predicate
  // keeps the pointer after the wait. On timeout `answer` stays null and his replies and picture
  // are skipped.
  RunUntil([&] { return (answer = red.window->ChatForms().FindForm(10001)) != nullptr; }, 10000);
  if (answer) {
    answer->move(260, 480);
    send(answer, QStringLiteral("晚上好，小明！我刚下麦。"));
    Settle(300);
    // A line holding a script tag, so the picture shows how the chat view displays it.
    send(answer, QStringLiteral("<script>alert(1)</script>这行里的脚本不会运行"));
  }
  Settle(500);
  // The input is filled and the emotion inserted by hand, because `send` would overwrite the input
  // before clicking.
  chat->Input().setPlainText(QStringLiteral("好的[1]"));
  chat->Input().InsertEmotion(appDir + QStringLiteral("Emotion/1.gif"));
  chat->findChild<QPushButton*>(QStringLiteral("SendMsg"))->click();
  // A gift with a count that is not a number.
  chat->Chat().GiveGift(1, QStringLiteral("abc"));
  // A long pause so the chat views have painted every line before the pictures.
  Settle(2500);
  Save(chat, out + QStringLiteral("/chat_window.png"));
  if (answer) Save(answer, out + QStringLiteral("/chat_window_friend.png"));

  // 10004 logs out: he shows grey at the next state query.
  wang.window.reset();
  wang.im.reset();
  // The result is not checked: the list is saved whether or not 10004 has turned grey within the
  // limit.
  RunUntil([&] { return !online(10004); }, 15000);
  Settle(300);
  Save(me.window.get(), out + QStringLiteral("/contact_list_after_logout.png"));
  return 0;
}
