#pragma once
// The page behind every room view: it shows only its own local document.
// Every navigation after the first load is refused; "userid:" links are
// reported to the owner and never reach the desktop's opener. Scripts of the
// page's content are off (the program writes through its own script world),
// and the only resources it loads are files of the program folder and the
// background pictures the owner allowed.
#include <QSet>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>
#include <atomic>

namespace orv::room {

class RoomViewRequestFilter final : public QWebEngineUrlRequestInterceptor {
 public:
  RoomViewRequestFilter(const QString& appDir, QObject* parent);
  void interceptRequest(QWebEngineUrlRequestInfo& info) override;
  // Allows one more remote address (a background picture of the room record).
  void AllowUrl(const QUrl& url);
  int Blocked() const { return blocked_.load(); }
  bool IsAllowed(const QUrl& url, bool mainFrame) const;

 private:
  QString appDir_;
  QSet<QString> allowed_;
  std::atomic<int> blocked_{0};
};

class RoomViewPage final : public QWebEnginePage {
  Q_OBJECT
 public:
  RoomViewPage(const QString& appDir, QObject* parent);

  RoomViewRequestFilter& Filter() { return *filter_; }
  // Public for the view and its tests: the decision on a navigation request.
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

 signals:
  // A "userid:" link was followed; the text is the decoded address.
  void userLinkClicked(const QString& address);

 protected:
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

 private:
  RoomViewRequestFilter* filter_;
  bool firstLoadDone_ = false;
};

// The scheme of user links; registered once so that even an address that
// slipped past a page never reaches the desktop's opener.
void RegisterUserLinkScheme();

}  // namespace orv::room
