#pragma once
// A real hall window against the in-process reference server: what the
// shell's end-to-end tests share.
#include <QComboBox>
#include <QLineEdit>
#include <QString>

#include <memory>

#include "shell/hall_window.h"
#include "shell/login_window.h"
#include "shell/shell_env.h"
#include "shell_test_env.h"
#include "support/reference_server.h"

namespace orv::shell::testing {

// The hall talks to `server`; the IM manager gets a peer that drops
// everything (these tests are not about IM).
inline void UseReferenceServer(orv::testing::ReferenceServer& server) {
  shellEnv().hallClient = [&server] { return server.Client(); };
  shellEnv().imClient = [] { return std::make_shared<FakePacketClient>(); };
}

// Logs in as `user` through the login window the hall shows (the main
// window shows it at its start) and waits until the hall's room list can be used.
inline ::testing::AssertionResult LogInThroughShownWindow(TfrmHallForm& hall,
                                                          const QString& user = QStringLiteral("10001"),
                                                          const QString& password = QStringLiteral("123456")) {
  if (!RunUntil([&] {
        return hall.LoginForm() && hall.LoginForm()->findChild<QWidget*>(QStringLiteral("btnLogin"))->isEnabled();
      }))
    return ::testing::AssertionFailure() << "the login window found no server";
  hall.LoginForm()->findChild<QComboBox*>(QStringLiteral("E_No"))->setEditText(user);
  hall.LoginForm()->findChild<QLineEdit*>(QStringLiteral("E_PassWord"))->setText(password);
  QMetaObject::invokeMethod(hall.LoginForm()->findChild<QObject*>(QStringLiteral("btnLogin")), "click");
  if (!RunUntil([&] { return hall.LoggedIn() && hall.RoomListEnabled(); }))
    return ::testing::AssertionFailure() << "the hall did not log in as " << user.toStdString();
  return ::testing::AssertionSuccess();
}

// Shows the login window, logs in as `user` and waits until the hall's room
// list can be used.
inline ::testing::AssertionResult LogIn(TfrmHallForm& hall, const QString& user = QStringLiteral("10001"),
                                        const QString& password = QStringLiteral("123456")) {
  hall.ShowFirst();
  return LogInThroughShownWindow(hall, user, password);
}

}  // namespace orv::shell::testing
