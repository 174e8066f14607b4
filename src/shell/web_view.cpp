#include "shell/web_view.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <unistd.h>

#include "shell/data_module.h"
#include "shell/shell_env.h"

namespace orv::shell {
namespace {

class FilteringPage final : public QWebEnginePage {
 public:
  FilteringPage(TWebView* owner, QObject* parent) : QWebEnginePage(parent), owner_(owner) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    if (!isMainFrame && type != NavigationTypeLinkClicked) return true;
    return owner_->Offer(url);
  }
  // Pages that ask for a new window get this one.
  QWebEnginePage* createWindow(WebWindowType) override { return this; }
  // Script errors of the pages are not shown to the user.
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

 private:
  TWebView* owner_;
};

}  // namespace

QByteArray WebEngineFlags(QByteArray flags) {
  if (!flags.contains("--disable-gpu")) flags += " --disable-gpu";
  // The room's views are local documents and the hall's pages come from one
  // server: a renderer process per view cost some 20 MB each for nothing.
  if (!flags.contains("--renderer-process-limit")) flags += " --renderer-process-limit=2";
  return flags.trimmed();
}

QString WebFontConfig() {
  // The system's configuration first, then the same stand-ins the widgets
  // get, so that "宋体" in a view is a CJK sans font rather than a fallback.
  QString xml = QStringLiteral(
      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
      "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n");
  for (const QString& name : Tdm::TextFontNames()) {
    xml += QStringLiteral("  <alias binding=\"same\"><family>%1</family><prefer>").arg(name.toHtmlEscaped());
    for (const QString& cjk : Tdm::CjkFonts()) xml += QStringLiteral("<family>%1</family>").arg(cjk.toHtmlEscaped());
    xml += QStringLiteral("</prefer></alias>\n");
  }
  return xml + QStringLiteral("</fontconfig>\n");
}

namespace {

// Writes the web views' font configuration into the user's cache folder and
// points fontconfig at it, unless the environment already names one.
void UseWebFontConfig() {
  if (qEnvironmentVariableIsSet("FONTCONFIG_FILE")) return;
  QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
  if (cache.isEmpty()) cache = QDir::homePath() + QStringLiteral("/.cache");
  const QString dir = cache + QStringLiteral("/orvella");
  if (!QDir().mkpath(dir)) return;
  QSaveFile file(dir + QStringLiteral("/fonts.conf"));
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(WebFontConfig().toUtf8());
  if (file.commit()) qputenv("FONTCONFIG_FILE", QFile::encodeName(file.fileName()));
}

}  // namespace

void PrepareWebEngine() {
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  UseWebFontConfig();
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", WebEngineFlags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")));
  // The pages are drawn in software anyway (no GPU): with Qt Quick's own
  // software renderer the views are plain raster widgets, so a small repaint
  // elsewhere in the window (the scrolling room message) no longer makes the
  // whole window, every view included, be composed again.
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
}

TWebView::TWebView(const QString& name, QWidget* parent) : QWidget(parent) {
  setObjectName(name);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (!shellEnv().webViews) {
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("background: white;"));
    return;
  }
  // The browser itself is made at the first navigation: starting the web
  // engine is the slowest part of the start, and the login window needs none.
  setAutoFillBackground(true);
}

QWebEngineView* TWebView::EnsureView() {
  if (view_ || !shellEnv().webViews) return view_;
  view_ = new QWebEngineView(this);
  auto* page = new FilteringPage(this, view_);
  view_->setPage(page);
  view_->setContextMenuPolicy(Qt::NoContextMenu);
  layout()->addWidget(view_);
  connect(view_, &QWebEngineView::loadFinished, this, &TWebView::loadFinished);
  return view_;
}

bool TWebView::Offer(const QUrl& url) { return !filter_ || filter_(url); }

void TWebView::Navigate(const QString& address) {
  if (address.isEmpty()) return;
  address_ = QUrl(address);
  loaded_.start();
  if (QWebEngineView* view = EnsureView()) view->setUrl(address_);
}

void TWebView::Reload() {
  if (address_.isEmpty()) return;
  loaded_.start();
  if (view_) view_->reload();
}

}  // namespace orv::shell
