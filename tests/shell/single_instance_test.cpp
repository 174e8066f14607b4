// One client per user session: a later start hands over to the running
// client, which brings its window to the front; whatever else a local peer
// sends on the socket is dropped.
#include "app/single_instance.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include "app/bring_to_front.h"
#include "shell/hall_window.h"
#include "shell/login_window.h"
#include "shell/tray_window.h"
#include "shell_test_env.h"
#include "support/reference_server.h"

namespace orv::app {
namespace {

using shell::testing::RunUntil;

// What a local peer got back for what it sent, from a thread of its own (the
// running client answers from this thread's event loop).
struct Peer {
  QByteArray reply;
  std::atomic<bool> done{false};
  std::thread thread;

  Peer(const QString& path, QByteArray send) {
    thread = std::thread([this, path, send] {
      QLocalSocket socket;
      socket.connectToServer(path);
      if (socket.waitForConnected(5000)) {
        socket.write(send);
        socket.waitForBytesWritten(5000);
        while (socket.waitForReadyRead(5000)) reply += socket.readAll();
      }
      done = true;
    });
  }
  ~Peer() { thread.join(); }
};

TEST(SingleInstance, OnlyTheExactRequestRaisesAndHostilePeersAreDropped) {
  shell::testing::EnsureApp();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("orvella-client"));
  SingleInstance running(path);
  ASSERT_FALSE(running.HandOverToRunningClient(300)) << "nobody runs yet: this one becomes the client";
  ASSERT_TRUE(running.Listening());
  int raises = 0;
  QObject::connect(&running, &SingleInstance::raiseRequested, [&] { ++raises; });

  struct Case {
    const char* what;
    QByteArray send;
    bool raises;
  } const cases[] = {
      {"the request", QByteArray(SingleInstance::kRequest), true},
      {"another word", QByteArray("quit\n"), false},
      {"the request in front of more", QByteArray("raiseraiseraise\n"), false},
      {"a megabyte of zeros", QByteArray(1 << 20, '\0'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = raises;
    Peer peer(path, c.send);
    ASSERT_TRUE(RunUntil([&] { return peer.done.load(); }));
    EXPECT_EQ(raises - before, c.raises ? 1 : 0);
    EXPECT_EQ(peer.reply, c.raises ? QByteArray(SingleInstance::kReply) : QByteArray());
  }
}

TEST(SingleInstance, ASocketLeftByACrashedClientIsTakenOver) {
  shell::testing::EnsureApp();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("orvella-client"));
  QFile stale(path);
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.close();
  SingleInstance instance(path);
  EXPECT_FALSE(instance.HandOverToRunningClient(300));
  EXPECT_TRUE(instance.Listening());
}

// The real program started a second time: it brings the running client's
// login window back and ends with status 0, before any window of its own.
TEST(SingleInstance, SecondStartOfTheClientBringsTheLoginWindowUpAndEndsWithZero) {
  shell::testing::ClientFolder folder;
  shell::shellEnv().hallClient = [] { return std::make_shared<testing::FakePacketClient>(); };
  shell::shellEnv().imClient = [] { return std::make_shared<testing::FakePacketClient>(); };
  shell::TfrmMainForm mainForm;
  QWidget* login = mainForm.Hall()->LoginForm();
  ASSERT_TRUE(login);
  login->hide();

  QTemporaryDir runtime;
  SingleInstance running(runtime.filePath(QStringLiteral("orvella-client")));
  ASSERT_FALSE(running.HandOverToRunningClient(300));
  QObject::connect(&running, &SingleInstance::raiseRequested, [&] { BringClientToFront(mainForm); });

  QProcess second;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  second.setProcessEnvironment(env);
  second.start(QStringLiteral(ORV_DEPLOY_DIR "/OrvellaClient"), {QStringLiteral("-second")});
  ASSERT_TRUE(second.waitForStarted(10000));
  ASSERT_TRUE(RunUntil([&] { return second.state() == QProcess::NotRunning; }, 60000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
  EXPECT_TRUE(login->isVisible()) << "the login window is back";
}

// Once logged in, the hall is what comes back, even from the tray.
TEST(SingleInstance, ALaterStartBringsBackTheHiddenHallOnceLoggedIn) {
  shell::testing::ClientFolder folder;
  orv::testing::ReferenceServer server;
  ASSERT_TRUE(server.Started());
  shell::shellEnv().hallClient = [&server] { return server.Client(); };
  shell::shellEnv().imClient = [] { return std::make_shared<testing::FakePacketClient>(); };
  shell::TfrmMainForm mainForm;
  shell::TfrmLoginForm* login = mainForm.Hall()->LoginForm();
  ASSERT_TRUE(login);
  auto* button = login->findChild<QPushButton*>(QStringLiteral("btnLogin"));
  ASSERT_TRUE(RunUntil([&] { return button->isEnabled(); }));
  login->findChild<QComboBox*>(QStringLiteral("E_No"))->setEditText(QStringLiteral("10001"));
  login->findChild<QLineEdit*>(QStringLiteral("E_PassWord"))->setText(QStringLiteral("123456"));
  button->click();
  ASSERT_TRUE(RunUntil([&] { return mainForm.Hall()->LoggedIn() && mainForm.Hall()->isVisible(); }));
  mainForm.Hall()->hide();  // as when closed to the tray

  BringClientToFront(mainForm);
  EXPECT_TRUE(mainForm.Hall()->isVisible());
}

}  // namespace
}  // namespace orv::app
