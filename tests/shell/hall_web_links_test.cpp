// The hall's web views with the real web engine (offscreen: pages and
// scripts run, nothing is painted): clicks on "[[[...]]]" links in a page
// reach the hall as commands, percent-encoded as the engine reports them.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "foundation/configuration.h"
#include "foundation/session_state.h"
#include "shell/hall_window.h"
#include "shell_test_env.h"
#include "wire/records/hall.h"

namespace orv::shell {
namespace {

using testing::RunUntil;

// Shows `html` from a file of the test's folder (its links resolve against
// the file's address, as a server page's against the server's).
void ShowPage(TWebView* view, const QString& folder, const QString& name, const QString& html) {
  QFile page(folder + name);
  ASSERT_TRUE(page.open(QIODevice::WriteOnly));
  page.write(("<html><meta charset='utf-8'><body>" + html + "</body></html>").toUtf8());
  page.close();
  QSignalSpy loaded(view, &TWebView::loadFinished);
  view->Navigate(QUrl::fromLocalFile(folder + name).toString());
  ASSERT_TRUE(RunUntil([&] { return !loaded.isEmpty(); }, 60000));
  ASSERT_TRUE(loaded.last().at(0).toBool());
}

void Click(TWebView* view, const QString& id) {
  view->View()->page()->runJavaScript(QStringLiteral("document.getElementById('%1').click();").arg(id));
}

TEST(HallWebLinks, ClicksInThePagesBecomeHallCommands) {
  // No hall or group page configured: the hall's own start navigates nowhere.
  testing::ClientFolder folder(
      QStringLiteral("[app]\nAppName=OrvellaShellTest\n[server1]\nHost=127.0.0.1\n"
                     "room_url=http://127.0.0.1:1/room\n"));
  shellEnv().webViews = true;
  auto peer = std::make_shared<testing::FakePacketClient>();
  shellEnv().hallClient = [peer] { return peer; };
  shellEnv().imClient = [] { return std::make_shared<testing::FakePacketClient>(); };
  TfrmHallForm hall;
  hall.Session().ServerId = 1;
  hall.Session().HallPort = 6211;
  hall.Config().CurrentServer = 1;
  hall.CompleteLogin();

  ShowPage(hall.RoomListView(), folder.Path(), QStringLiteral("rooms.html"),
           QStringLiteral("<a id='room' href='[[[GO_x_305_y]]]'>房间</a><a id='plain' href='/other'>x</a>"));
  Click(hall.RoomListView(), QStringLiteral("room"));
  ASSERT_TRUE(RunUntil([&] { return !peer->SentWith(wire::RoomLookupRequest::kCmd).empty(); }, 30000));
  const auto lookup =
      wire::decode<wire::RoomLookupRequest>(wire::view(peer->SentWith(wire::RoomLookupRequest::kCmd)[0].record));
  EXPECT_EQ(lookup->rec.requestedRoomId, 305);
  EXPECT_EQ(hall.RoomListView()->View()->url(), QUrl::fromLocalFile(folder.Path() + QStringLiteral("rooms.html")))
      << "the command is not followed";

  ShowPage(hall.RoomGroupView(), folder.Path(), QStringLiteral("groups.html"),
           QStringLiteral("<a id='group' href='[[[12]]]'>分组</a>"));
  Click(hall.RoomGroupView(), QStringLiteral("group"));
  ASSERT_TRUE(
      RunUntil([&] { return hall.RoomListView()->Address().toString().contains(QLatin1String("GroupID=12")); }, 30000));
  EXPECT_EQ(hall.RoomListView()->Address().toString(), QStringLiteral("http://127.0.0.1:1/room?GroupID=12&page=1"));
}

}  // namespace
}  // namespace orv::shell
