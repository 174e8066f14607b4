// The HTML views: received scripts, event handlers and remote pictures
// neither run nor load; the pending queue; the 22528-character bound; user
// links never navigate.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include "room/chat_receive.h"
#include "room/ui/chat_view.h"
#include "room/ui/chat_view_page.h"
#include "room/view_html.h"
#include "support/test_app.h"

namespace orv::room {
namespace {

struct ViewFixture : ::testing::Test {
  ViewFixture() {
    orv::testing::EnsureApp();
    appDir = dir.path() + "/";
    view = std::make_unique<TEwebView>(appDir);
    browser = std::make_unique<QWebEngineView>();
    browser->resize(400, 300);
    view->Attach(browser.get());
  }
  // The script's result, waited for.
  QVariant Eval(const QString& script) {
    QVariant result;
    bool done = false;
    view->RunInOwnWorld(script, [&](const QVariant& v) {
      result = v;
      done = true;
    });
    EXPECT_TRUE(orv::testing::RunUntil([&] { return done; }));
    return result;
  }
  QString Body() { return Eval("document.body.innerHTML").toString(); }
  // Waits until everything appended so far is in the document.
  void Settle() {
    ASSERT_TRUE(orv::testing::RunUntil([&] { return view->Ready() && view->PendingCount() == 0; }));
    Eval("0");  // one round trip after the insertion
  }

  QTemporaryDir dir;
  QString appDir;
  std::unique_ptr<TEwebView> view;
  std::unique_ptr<QWebEngineView> browser;
};

TEST_F(ViewFixture, HostileContentNeitherRunsNorLoads) {
  QTcpServer remote;
  ASSERT_TRUE(remote.listen(QHostAddress::LocalHost));
  int connections = 0;
  QObject::connect(&remote, &QTcpServer::newConnection, [&] { ++connections; });
  const QString host = QStringLiteral("http://127.0.0.1:%1").arg(remote.serverPort());
  const QString hostile = QStringLiteral(
                              "<script>document.body.setAttribute('data-ran','script')</script>"
                              "<img src=\"%1/a.png\" onerror=\"document.body.setAttribute('data-ran','onerror')\">"
                              "<IMG src=\"%1/b.gif\">"
                              "<div onmouseover=\"document.body.setAttribute('data-ran','hover')\" id=\"hover\">x</div>"
                              "<iframe src=\"%1/frame.html\"></iframe>"
                              "<link rel=stylesheet href=\"%1/s.css\">"
                              "<span style=\"background-image:url(%1/bg.png)\">s</span>last")
                              .arg(host);
  // Straight into the view: its own defences (no page scripts, no remote loads).
  view->Append(hostile);
  Settle();
  ASSERT_TRUE(Body().contains("last"));
  Eval("document.getElementById('hover').dispatchEvent(new MouseEvent('mouseover'))");
  // Every picture has finished (loaded or failed) and every remote request was stopped before it left.
  ASSERT_TRUE(
      orv::testing::RunUntil([&] { return Eval("Array.from(document.images).every(i => i.complete)").toBool(); }));
  ASSERT_TRUE(orv::testing::RunUntil([&] { return view->Page()->Filter().Blocked() >= 2; }));
  Eval("0");
  EXPECT_EQ(Eval("document.body.getAttribute('data-ran')").toString(), QString());
  // And as received chat: reduced first, so nothing of it reaches the document.
  view->Clear();
  view->Append(ReduceReceived(hostile));
  Settle();
  const QString body = Body();
  EXPECT_FALSE(body.contains("<script", Qt::CaseInsensitive));
  EXPECT_FALSE(body.contains("onerror", Qt::CaseInsensitive));
  EXPECT_FALSE(body.contains("127.0.0.1"));
  EXPECT_TRUE(body.contains("last"));
  QCoreApplication::processEvents();
  EXPECT_EQ(connections, 0);
}

TEST_F(ViewFixture, PiecesBeforeTheDocumentWaitAndGoInOneInsertion) {
  QSignalSpy flushed(view.get(), &TEwebView::flushed);
  for (int i = 0; i < 5; ++i) view->Append(QStringLiteral("<b>%1</b>").arg(i));
  view->Append(QString());  // ignored
  Settle();
  ASSERT_EQ(flushed.count(), 1);
  EXPECT_EQ(flushed.at(0).at(0).toInt(), 5);
  EXPECT_EQ(Body(), "<div><b>0</b></div><div><b>1</b></div><div><b>2</b></div><div><b>3</b></div><div><b>4</b></div>");
}

// Past the bound the oldest lines go first, one long message never wipes the
// others' history, and a line longer than the bound alone is cut with a mark.
TEST_F(ViewFixture, OldestLinesGoFirstPastTheLimit) {
  Settle();
  // 30,000 characters in pieces of 1,000 (each piece in its own turn).
  int longest = 0;
  for (int i = 0; i < 30; ++i) {
    view->Append(QStringLiteral("<p>%1%2</p>").arg(i, 3, 10, QLatin1Char('0')).arg(QString(990, QLatin1Char('x'))));
    Settle();
    const QString body = Body();
    longest = std::max(longest, static_cast<int>(body.size()));
    // Always the newest 20 or so lines, in order, the newest last.
    EXPECT_TRUE(body.contains(QStringLiteral("<p>%1").arg(i, 3, 10, QLatin1Char('0')))) << i;
    if (i >= 21) {
      EXPECT_TRUE(body.contains(QStringLiteral("<p>%1").arg(i - 20, 3, 10, QLatin1Char('0')))) << i;
    }
  }
  EXPECT_LE(longest, 22528);
  EXPECT_FALSE(Body().contains("<p>000"));
  // A long message next to the history: only as many old lines as needed go.
  view->Append(QStringLiteral("<p>long%1</p>").arg(QString(15000, QLatin1Char('y'))));
  Settle();
  QString body = Body();
  EXPECT_TRUE(body.contains("<p>029"));
  EXPECT_TRUE(body.contains("<p>long"));
  EXPECT_LE(body.size(), 22528);
  // A line longer than the bound alone is cut, with the mark at its end.
  view->Append(QStringLiteral("<b>huge</b>%1end").arg(QString(30000, QLatin1Char('z'))));
  Settle();
  body = Body();
  EXPECT_LE(body.size(), 22528);
  EXPECT_TRUE(body.startsWith("<div>hugezzz"));
  EXPECT_FALSE(body.contains("end"));
  EXPECT_TRUE(body.contains(QString::fromUtf8(kViewCutMark)));
  // The next line pushes the cut one out like any old line.
  view->Append(QStringLiteral("<p>after</p>"));
  Settle();
  EXPECT_TRUE(Body().endsWith("<div><p>after</p></div>"));
}

TEST_F(ViewFixture, ProgramFolderAndMissingPictures) {
  QDir().mkpath(appDir + "Emotion");
  QFile(appDir + "Emotion/1.gif").open(QIODevice::WriteOnly);
  view->Append(R"(<IMG src="[[[APPPATH]]]Emotion/1.gif"><IMG src="[[[APPPATH]]]Emotion/99.gif">)");
  Settle();
  const QString body = Body();
  EXPECT_TRUE(body.contains(QStringLiteral("src=\"file://%1Emotion/1.gif\"").arg(appDir))) << body.toStdString();
  EXPECT_TRUE(body.contains(
      QStringLiteral("<span id=\"99_gif\"> <img src=\"file://%1pic/LoadingImg.gif\"> </span>").arg(appDir)))
      << body.toStdString();
}

TEST_F(ViewFixture, UserLinksAreReportedAndNothingNavigates) {
  Settle();
  QSignalSpy links(view.get(), &TEwebView::userLinkClicked);
  auto* page = view->Page();
  EXPECT_FALSE(page->acceptNavigationRequest(QUrl("userid:123"), QWebEnginePage::NavigationTypeLinkClicked, true));
  ASSERT_EQ(links.count(), 1);
  EXPECT_EQ(links.at(0).at(0).toString(), QStringLiteral("userid:123"));
  EXPECT_FALSE(
      page->acceptNavigationRequest(QUrl("http://example.com/"), QWebEnginePage::NavigationTypeLinkClicked, true));
  EXPECT_FALSE(page->acceptNavigationRequest(QUrl("data:text/html,x"), QWebEnginePage::NavigationTypeTyped, true));
  EXPECT_EQ(links.count(), 1);
  // A click of the mouse on links in the document: reported, the document stays.
  view->Append(R"(<a id="u" href="userid:77">u</a><br><a id="w" href="http://example.com/">w</a>)");
  Settle();
  browser->show();
  const QUrl before = page->url();
  const auto click = [&](const char* id) {
    const QVariantList r =
        Eval(QStringLiteral("(function(){var b=document.getElementById('%1').getBoundingClientRect();"
                            "return [b.left+b.width/2,b.top+b.height/2];})()")
                 .arg(id))
            .toList();
    ASSERT_EQ(r.size(), 2);
    QWidget* target = browser->focusProxy() ? browser->focusProxy() : browser.get();
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(r[0].toInt(), r[1].toInt()));
  };
  click("u");
  ASSERT_TRUE(orv::testing::RunUntil([&] { return links.count() == 2; }));
  EXPECT_TRUE(links.at(1).at(0).toString().contains("userid:77"));
  click("w");
  Eval("0");
  EXPECT_EQ(page->url(), before);
  EXPECT_TRUE(Body().contains("id=\"u\""));
}

TEST_F(ViewFixture, OnlyTheRoomBackgroundIsAllowedOut) {
  Settle();
  const QUrl background("http://127.0.0.1:9/bg.png");
  auto& filter = view->Page()->Filter();
  EXPECT_FALSE(filter.IsAllowed(background, false));
  view->SetBackground(background.toString());
  view->SetBackground(QStringLiteral("javascript:alert(1)"));  // not an address the view takes
  EXPECT_TRUE(filter.IsAllowed(background, false));
  EXPECT_FALSE(filter.IsAllowed(QUrl("http://127.0.0.1:9/other.png"), false));
  EXPECT_FALSE(filter.IsAllowed(QUrl("data:text/html,x"), false));
  EXPECT_TRUE(filter.IsAllowed(QUrl::fromLocalFile(appDir + "Emotion/1.gif"), false));
  EXPECT_FALSE(filter.IsAllowed(QUrl::fromLocalFile("/etc/passwd"), false));
  EXPECT_TRUE(Eval("document.body.style.backgroundImage").toString().contains("/bg.png"));
}

}  // namespace
}  // namespace orv::room
