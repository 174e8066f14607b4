#include "room/ui/chat_view_page.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>

namespace orv::room {

namespace {

// Swallows "userid:" addresses handed to the desktop's opener.
class UserLinkSink final : public QObject {
  Q_OBJECT
 public slots:
  void handle(const QUrl&) {}
};

QWebEngineProfile* RoomViewProfile() {
  // Off the record: nothing of received chat is cached on disk. The hall's
  // pages use the default profile, which is off the record too: sharing it,
  // the views share the hall's renderer processes instead of needing one of
  // their own (processes are never shared between profiles).
  static QWebEngineProfile* profile = [] {
    QWebEngineProfile* shared = QWebEngineProfile::defaultProfile();
    if (shared->isOffTheRecord() && shared->httpCacheType() == QWebEngineProfile::MemoryHttpCache &&
        shared->persistentCookiesPolicy() == QWebEngineProfile::NoPersistentCookies)
      return shared;
    auto* p = new QWebEngineProfile(QCoreApplication::instance());
    p->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    p->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    return p;
  }();
  return profile;
}

}  // namespace

void RegisterUserLinkScheme() {
  static UserLinkSink* sink = [] {
    auto* s = new UserLinkSink;
    s->moveToThread(QCoreApplication::instance()->thread());
    QDesktopServices::setUrlHandler(QStringLiteral("userid"), s, "handle");
    return s;
  }();
  (void)sink;
}

RoomViewRequestFilter::RoomViewRequestFilter(const QString& appDir, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), appDir_(appDir) {}

void RoomViewRequestFilter::AllowUrl(const QUrl& url) { allowed_.insert(url.toString()); }

bool RoomViewRequestFilter::IsAllowed(const QUrl& url, bool mainFrame) const {
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("data")) return mainFrame;  // the view's own document
  if (scheme == QLatin1String("file")) {
    const QString path = QUrl(url).toLocalFile();
    return !path.contains(QLatin1String("/../")) && path.startsWith(appDir_);
  }
  return allowed_.contains(url.toString());
}

void RoomViewRequestFilter::interceptRequest(QWebEngineUrlRequestInfo& info) {
  const bool mainFrame = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
  if (IsAllowed(info.requestUrl(), mainFrame)) return;
  ++blocked_;
  info.block(true);
}

RoomViewPage::RoomViewPage(const QString& appDir, QObject* parent)
    : QWebEnginePage(RoomViewProfile(), parent), filter_(new RoomViewRequestFilter(appDir, this)) {
  RegisterUserLinkScheme();
  setUrlRequestInterceptor(filter_);
  auto* s = settings();
  s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
  // Remote addresses are decided by the request filter alone (background pictures pass).
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
  s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  s->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
  s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
  s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
  s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
  s->setAttribute(QWebEngineSettings::WebGLEnabled, false);
  connect(this, &QWebEnginePage::loadFinished, this, [this] { firstLoadDone_ = true; });
}

bool RoomViewPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
  const QString address = QUrl::fromPercentEncoding(url.toEncoded());
  if (qEnvironmentVariableIsSet("ORV_DEBUG_NAV")) qWarning("navigation %s", qPrintable(address));
  if (address.size() > 7 && address.toLower().contains(QLatin1String("userid:"))) {
    emit userLinkClicked(address);
    return false;
  }
  // Only the view's own document, once; nothing navigates it away.
  if (!firstLoadDone_ && isMainFrame && url.scheme() == QLatin1String("data")) return true;
  return false;
}

}  // namespace orv::room

#include "chat_view_page.moc"
