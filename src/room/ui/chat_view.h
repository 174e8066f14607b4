#pragma once
// TEwebView: writes HTML pieces into an embedded browser view. Appended
// pieces are prepared (program folder, stand-in for missing local pictures),
// queued, and written in one insertion per event-loop turn through a script
// of the program's own world; past 22528 characters the oldest lines are
// dropped, and a single longer line is cut with a visible mark. The owner attaches the view, and keeps it.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

#include <QWebEngineView>

#include "room/ui/chat_view_page.h"

namespace orv::room {

class TEwebView final : public QObject {
  Q_OBJECT
 public:
  // `appDir`: the program folder (absolute, ending in "/").
  explicit TEwebView(const QString& appDir, QObject* parent = nullptr);
  ~TEwebView() override;

  // Gives the view its page and local document; pieces queued before the
  // document is ready are written once it is.
  void Attach(QWebEngineView* browser);
  void SetStyleSheet(const QString& fileName);
  // A background picture of the room record; the only remote resource a view loads.
  void SetBackground(const QString& address);
  void Append(const QString& html);
  void Clear();
  void SelectAll();
  void CopySelection();

  bool Ready() const { return ready_; }
  int PendingCount() const { return static_cast<int>(pending_.size()); }
  QWebEngineView* Browser() const { return browser_; }
  RoomViewPage* Page() const { return page_; }
  // The body's HTML, delivered later (tests and screenshots).
  void ReadBody(const std::function<void(const QString&)>& done) const;
  // Runs a script in the program's world and hands back its result.
  void RunInOwnWorld(const QString& script, const std::function<void(const QVariant&)>& done = {}) const;

 signals:
  // A "userid:" link was followed in the view.
  void userLinkClicked(const QString& address);
  // The pending pieces were handed to the document (count of pieces).
  void flushed(int pieces);

 private:
  void ScheduleFlush();
  void Flush();
  void InsertHtml(const QString& html);

  QString appDir_;
  QPointer<QWebEngineView> browser_;
  QPointer<RoomViewPage> page_;
  QString styleSheet_;
  QString background_;
  QStringList pending_;
  bool ready_ = false;
  bool flushScheduled_ = false;
};

}  // namespace orv::room
