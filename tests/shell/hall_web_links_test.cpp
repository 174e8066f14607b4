// The hall's web views with the real web engine (offscreen: pages and
// scripts run, nothing is painted): clicks on "[[[...]]]" links in a page
// reach the hall as commands, percent-encoded as the engine reports them.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>
#include <optional>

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

// The room list's page is reloaded by the hall while it is on screen, so
// the online counts it shows follow the rooms without "刷新".
TEST(HallWebLinks, TheRoomListShowsNewCountsWithoutRefresh) {
  // No hall or group page configured: the page the test shows is the only one.
  testing::ClientFolder folder(QStringLiteral("[app]\nAppName=OrvellaShellTest\n[server1]\nHost=127.0.0.1\n"));
  shellEnv().webViews = true;
  auto peer = std::make_shared<testing::FakePacketClient>();
  shellEnv().hallClient = [peer] { return peer; };
  shellEnv().imClient = [] { return std::make_shared<testing::FakePacketClient>(); };
  TfrmHallForm hall;
  hall.Session().ServerId = 1;
  hall.Session().HallPort = 6211;
  hall.Config().CurrentServer = 1;
  hall.CompleteLogin();
  ASSERT_TRUE(RunUntil([&] { return hall.isMaximized(); }));

  ShowPage(hall.RoomListView(), folder.Path(), QStringLiteral("rooms.html"), QStringLiteral("在线 3"));
  QFile page(folder.Path() + QStringLiteral("rooms.html"));
  ASSERT_TRUE(page.open(QIODevice::WriteOnly));
  page.write(QStringLiteral("<html><meta charset='utf-8'><body>在线 5</body></html>").toUtf8());
  page.close();
  // The period made short for the test; the refresh runs as the hall shows the list.
  auto* refresh = hall.findChild<QTimer*>(QStringLiteral("Timer_RoomList"));
  ASSERT_TRUE(refresh && refresh->isActive());
  QSignalSpy reloaded(hall.RoomListView(), &TWebView::loadFinished);
  refresh->start(50);
  ASSERT_TRUE(RunUntil([&] { return !reloaded.isEmpty(); }, 60000));
  refresh->stop();
  auto body = std::make_shared<std::optional<QString>>();
  hall.RoomListView()->View()->page()->runJavaScript(QStringLiteral("document.body.innerText"),
                                                     [body](const QVariant& text) { *body = text.toString(); });
  ASSERT_TRUE(RunUntil([&] { return body->has_value(); }, 30000));
  EXPECT_EQ(**body, QStringLiteral("在线 5"));
}

}  // namespace
}  // namespace orv::shell
