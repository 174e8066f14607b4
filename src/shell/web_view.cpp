#include "shell/web_view.h"

#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <unistd.h>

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

void PrepareWebEngine() {
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", WebEngineFlags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")));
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
  if (QWebEngineView* view = EnsureView()) view->setUrl(address_);
}

void TWebView::Reload() {
  if (view_) view_->reload();
}

}  // namespace orv::shell
