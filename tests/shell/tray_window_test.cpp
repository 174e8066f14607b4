// The hidden main window: the tray icon and its restore rule.
#include <gtest/gtest.h>

#include <QMenu>
#include <QSystemTrayIcon>

#include "shell/hall_window.h"
#include "shell/login_window.h"
#include "shell/tray_window.h"
#include "shell_test_env.h"

namespace orv::shell {
namespace {

// Before any login the hall stays hidden on restore, and the tray menu lists its four entries in
// this order, separators skipped.
TEST(MainForm, RestoreDoesNothingBeforeTheLoginAndTheTrayHasAPictureWithoutTrayIco) {
  testing::ClientFolder folder;
  // Set after ClientFolder because its constructor resets the whole shell environment; fake packet
  // clients mean no server is needed.
  shellEnv().hallClient = [] { return std::make_shared<testing::FakePacketClient>(); };
  shellEnv().imClient = [] { return std::make_shared<testing::FakePacketClient>(); };
  TfrmMainForm main;
  EXPECT_FALSE(main.isVisible()) << "the main window is never shown";
  ASSERT_TRUE(main.Hall()->LoginForm()) << "the login window opens first";
  EXPECT_FALSE(main.TrayIcon()->icon().isNull());
  auto* menu = main.TrayIcon()->contextMenu();
  ASSERT_TRUE(menu);
  QStringList items;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) items << a->text();
  EXPECT_EQ(items, (QStringList{QStringLiteral("恢复显示(&R)"), QStringLiteral("系统设置(&S)"),
                                QStringLiteral("自动回复(&A)"), QStringLiteral("关闭(&C)")}));

  main.Restore();
  EXPECT_FALSE(main.Hall()->isVisible());
  // Closing the login window ends the program.
  main.Hall()->LoginForm()->reject();
  // Quitting goes through the environment's quitApplication hook, which ClientFolder counts
  // instead of ending the program; RunUntil lets queued events run until the count reaches one.
  ASSERT_TRUE(testing::RunUntil([&] { return folder.quits == 1; }));
}

// "关闭(&C)" asks first; only Yes ends the program.
TEST(MainForm, CloseFromTheTrayAsksFirst) {
  testing::ClientFolder folder;
  // Installs itself as the skin dialogs, so the exit question is recorded and answered with
  // confirmAnswer.
  testing::ScriptedDialogs dialogs;
  shellEnv().hallClient = [] { return std::make_shared<testing::FakePacketClient>(); };
  shellEnv().imClient = [] { return std::make_shared<testing::FakePacketClient>(); };
  TfrmMainForm main;
  // No first, then Yes: quits stays 0 after the refused close and becomes 1 only after the
  // accepted one.
  for (bool yes : {false, true}) {
    dialogs.confirmAnswer = yes;
    EXPECT_EQ(main.CloseFromTray(), yes);
    EXPECT_EQ(dialogs.questions.back(), QStringLiteral("确定退出聊天大厅？"));
    EXPECT_EQ(folder.quits, yes ? 1 : 0);
  }
}

}  // namespace
}  // namespace orv::shell
