// The hall puts the real room window into its fifth tab: after the room entry
// answer of the reference server the room logs in, lists its users, and a
// room that ends itself is freed by the hall.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "app/room_window_factory.h"
#include "foundation/session_state.h"
#include "reference_hall.h"
#include "room/ui/room_window.h"
#include "shell/hall_window.h"
#include "shell/login_window.h"
#include "shell_test_env.h"

namespace orv::shell {
namespace {

using testing::RunUntil;

TEST(RoomEmbedding, TheHallsRoomTabHoldsTheRoomWindowLoggedInToTheRoom) {
  testing::ClientFolder folder;
  testing::RecordingBoxes boxes;
  testing::ScriptedDialogs dialogs;
  orv::testing::ReferenceServer server;
  ASSERT_TRUE(server.Started());
  testing::UseReferenceServer(server);
  TfrmHallForm hall;
  shellEnv().createRoomWindow = app::RoomWindowFactory([&hall] { return &hall; });
  ASSERT_TRUE(testing::LogIn(hall));

  hall.StartRoomEntry(301, QString(), 0);
  ASSERT_TRUE(RunUntil([&] { return hall.RoomWindow() != nullptr; }));
  auto* room = qobject_cast<room::TfrmbMainForm*>(hall.RoomWindow());
  ASSERT_NE(room, nullptr) << "the room tab holds the room window, not a placeholder";
  EXPECT_EQ(room->parentWidget()->objectName(), QStringLiteral("pnlHall"));
  ASSERT_TRUE(RunUntil([&] { return hall.Session().InRoom == 1; }, 10000)) << "the room login was answered";
  ASSERT_TRUE(RunUntil([&] { return server.App().Presence().Online(301) == 1; }));

  // A room that asks to be closed is freed by the hall, and leaving reaches
  // the server.
  room->CloseRoom();
  ASSERT_TRUE(RunUntil([&] { return hall.RoomWindow() == nullptr; }));
  EXPECT_TRUE(RunUntil([&] { return server.App().Presence().Online(301) == 0; }, 10000));
  shellEnv().createRoomWindow = nullptr;
}

}  // namespace
}  // namespace orv::shell
