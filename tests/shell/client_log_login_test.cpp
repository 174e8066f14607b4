// The client's log through a refused and an accepted login against the
// reference server: the refusal is there, the password and the session key
// never are.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "foundation/client_log.h"
#include "foundation/session_state.h"
#include "shell/hall_window.h"
#include "shell/login_window.h"
#include "shell_test_env.h"
#include "support/reference_server.h"

namespace orv::shell {
namespace {

using testing::RunUntil;

TEST(ClientLogLogin, ARefusedAndAnAcceptedLoginLogTheRefusalButNeitherPasswordNorSessionKey) {
  testing::ClientFolder folder;
  testing::RecordingBoxes recorded;
  // The logging boxes pass on to the recording ones; the boxes in place before are kept so they
  // can be put back.
  foundation::LoggingMessageBoxes logging(recorded);
  foundation::MessageBoxes* previousBoxes = foundation::setMessageBoxes(&logging);
  QTemporaryDir state;
  // The log writes into a temporary folder and is installed globally until it is removed below.
  foundation::ClientLog log(state.path());
  foundation::InstallClientLog(&log);
  orv::testing::ReferenceServer server;
  ASSERT_TRUE(server.Started());
  // The hall talks to the reference server, while the IM side gets a fake client.
  shellEnv().hallClient = [&server] { return server.Client(); };
  shellEnv().imClient = [] { return std::make_shared<testing::FakePacketClient>(); };

  auto hall = std::make_unique<TfrmHallForm>();
  hall->ShowFirst();
  auto* login = hall->LoginForm();
  ASSERT_TRUE(login);
  auto logIn = [&](const QString& id, const QString& password) {
    // The login window's fields are found by object name and filled as a user would.
    login->findChild<QComboBox*>(QStringLiteral("E_No"))->setEditText(id);
    login->findChild<QLineEdit*>(QStringLiteral("E_PassWord"))->setText(password);
    login->findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
  };
  auto* button = login->findChild<QPushButton*>(QStringLiteral("btnLogin"));
  // The button must be enabled before each click, both at the start and after the refusal.
  ASSERT_TRUE(RunUntil([&] { return button->isEnabled(); }));
  const QString wrong = QStringLiteral("Wr0ngSecret!x");
  logIn(QStringLiteral("10001"), wrong);
  // Exactly one failure must be counted before the right password is tried.
  ASSERT_TRUE(RunUntil([&] { return login->Failures() == 1; }));
  ASSERT_TRUE(RunUntil([&] { return button->isEnabled(); }));
  logIn(QStringLiteral("10001"), QStringLiteral("123456"));
  ASSERT_TRUE(RunUntil([&] { return hall->LoggedIn(); }));
  // The session key is captured as decimal text so the log can be searched for it.
  const QString sessionKey = QString::number(hall->Session().SessionKey);
  // The hall is destroyed and the global log and boxes are removed before the file is read.
  hall.reset();
  foundation::InstallClientLog(nullptr);
  foundation::setMessageBoxes(previousBoxes);

  QFile file(log.FilePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  // The refusal text must appear, but neither password nor the session key may.
  EXPECT_TRUE(text.contains(QStringLiteral("登陆失败,帐号或密码错误"))) << text.toStdString();
  EXPECT_FALSE(text.contains(wrong));
  EXPECT_FALSE(text.contains(QStringLiteral("123456")));
  EXPECT_FALSE(text.contains(sessionKey)) << "session key " << sessionKey.toStdString();
}

}  // namespace
}  // namespace orv::shell
