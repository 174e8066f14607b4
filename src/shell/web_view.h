#pragma once
// The embedded browser of the hall and its small windows: a QWebEngineView
// whose navigation requests first go through the owner's filter (the
// "[[[...]]]" link commands), with script errors kept quiet and pages asking
// for new windows opened in the same view. Without web views (tests of the
// windows' own logic) it is an empty panel that only remembers the address.
#include <QByteArray>
#include <QElapsedTimer>
#include <QUrl>
#include <QWidget>
#include <functional>

class QWebEngineView;

namespace orv::shell {

class TWebView final : public QWidget {
  Q_OBJECT
 public:
  // Returns true when the navigation may proceed.
  using Filter = std::function<bool(const QUrl& url)>;

  explicit TWebView(const QString& name, QWidget* parent = nullptr);

  void SetFilter(Filter filter) { filter_ = std::move(filter); }
  // Navigates when the address is not empty.
  void Navigate(const QString& address);
  void Reload();
  QUrl Address() const { return address_; }
  // Milliseconds since the last navigation or reload; -1 before the first.
  qint64 SinceLoad() const { return loaded_.isValid() ? loaded_.elapsed() : -1; }
  // Applies the filter as a link click would (also used without web views).
  bool Offer(const QUrl& url);
  // The browser; null before the first navigation and without web views.
  QWebEngineView* View() const { return view_; }

 signals:
  void loadFinished(bool ok);

 private:
  QWebEngineView* EnsureView();

  Filter filter_;
  QWebEngineView* view_ = nullptr;
  QUrl address_;
  QElapsedTimer loaded_;
};

// Environment of the process for the web engine (as root it needs its
// sandbox off, and software rendering); call before the application object.
void PrepareWebEngine();
// The web engine's command-line flags: `given` (the environment's) with
// software rendering and at most two renderer processes shared by every view,
// unless `given` already says otherwise.
QByteArray WebEngineFlags(QByteArray given);
// The fontconfig file the web engine is started with: the system's
// configuration and the stand-ins of the texts' font names ("宋体" …).
QString WebFontConfig();

}  // namespace orv::shell
