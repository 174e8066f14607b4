/*
 * Lists the transaction log's report for a chosen date range in an embedded web view. The date
 * edits start at yesterday and tomorrow. The first show and each click of the query button call
 * Find, which asks the log for the report between the two dates and loads it through a fresh
 * RoomViewPage. Each finished load is passed on as reportShown.
 */
#include "room/ui/gift_detail_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

#include "foundation/widget_helpers.h"
#include "room/give_detail.h"
#include "room/ui/chat_view_page.h"

namespace orv::room {

TfrmGiftDetail::TfrmGiftDetail(const TGiveDetail* log, std::int32_t userId, const QString& nickName,
                               const QString& appDir, QWidget* parent)
    : QWidget(parent, Qt::Window), log_(log), userId_(userId), nickName_(nickName), appDir_(appDir) {
  setObjectName(QStringLiteral("frmGiftDetail"));
  setWindowTitle(QStringLiteral("交易记录"));
  // Closing deletes the window, so an owner must not use a pointer to it after close.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(860, 480);
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  const QDate today = QDate::currentDate();
  const auto dateEdit = [this](const char* name, const QDate& date) {
    auto* d = new QDateEdit(date, this);
    d->setObjectName(QString::fromLatin1(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
  };
  D_Start = dateEdit("D_Start", today.addDays(-1));
  D_End = dateEdit("D_End", today.addDays(1));
  row->addWidget(new QLabel(QStringLiteral("从"), this));
  row->addWidget(D_Start);
  row->addWidget(new QLabel(QStringLiteral("至"), this));
  row->addWidget(D_End);
  B_Find = foundation::NamedButton(this, "B_Find", QStringLiteral("查询"));
  row->addWidget(B_Find);
  row->addStretch(1);
  layout->addLayout(row);
  web_GiveDetail = new QWebEngineView(this);
  web_GiveDetail->setObjectName(QStringLiteral("web_GiveDetail"));
  layout->addWidget(web_GiveDetail, 1);
  connect(B_Find, &QPushButton::clicked, this, &TfrmGiftDetail::Find);
  connect(web_GiveDetail, &QWebEngineView::loadFinished, this, &TfrmGiftDetail::reportShown);
}

void TfrmGiftDetail::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // The default period is listed at once; "查询" lists another.
  if (!shown_) Find();
  shown_ = true;
}

void TfrmGiftDetail::Find() {
  // Both bounds are taken at 00:00, so the end date adds only its first instant: the default
  // yesterday-to-tomorrow range spans the 48 hours of yesterday and today.
  const QDateTime start(D_Start->date(), QTime(0, 0));
  const QDateTime end(D_End->date(), QTime(0, 0));
  report_ = log_ ? log_->BuildReport(userId_, nickName_, start, end) : QString();
  // A page of its own for each report: no scripts, nothing navigates it
  // away, only files of the program folder load.
  auto* page = new RoomViewPage(appDir_, web_GiveDetail);
  web_GiveDetail->setPage(page);
  // The old page is deleted on a later event-loop turn and after setPage has replaced it, so the
  // view is never left holding a deleted page.
  if (page_) page_->deleteLater();
  page_ = page;
  // The base URL is the program folder, so relative paths in the report resolve against it.
  web_GiveDetail->setHtml(
      QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>") + report_ + QStringLiteral("</body></html>"),
      QUrl::fromLocalFile(appDir_));
}

}  // namespace orv::room
