/*
 * Drives a QWebEngineView that shows room chat. Attach installs a RoomViewPage with an empty local
 * document. The page's first loadFinished marks the view ready, reapplies the stored style sheet
 * and background, and starts a flush. Append prepares each piece and queues it. ScheduleFlush
 * posts at most one zero-delay timer, and Flush joins the queue into one string that InsertHtml
 * writes. Every write goes through RunInOwnWorld in the application world, and nothing is written
 * before the view is ready.
 */
#include "room/ui/chat_view.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "foundation/text_functions.h"
#include "room/ui/chat_view_page.h"
#include "room/view_html.h"

namespace orv::room {

namespace {

// A text as a script literal: a one-element JSON array, indexed.
QString ScriptText(const QString& text) {
  // JSON escaping turns any text into a valid string literal. For example, a"b becomes
  // ["a\"b"][0].
  return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)) + QStringLiteral("[0]");
}

const QString kDocument =
    QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body></body></html>");

}  // namespace

TEwebView::TEwebView(const QString& appDir, QObject* parent) : QObject(parent), appDir_(appDir) {}

TEwebView::~TEwebView() = default;

void TEwebView::Attach(QWebEngineView* browser) {
  browser_ = browser;
  ready_ = false;
  // The page is parented to the browser. The QPointer member becomes null if the page is
  // destroyed, which the page_ checks rely on.
  page_ = new RoomViewPage(appDir_, browser);
  browser->setPage(page_);
  // The built-in menu is never shown; owners offer their own.
  browser->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(page_, &RoomViewPage::userLinkClicked, this, &TEwebView::userLinkClicked);
  connect(page_, &QWebEnginePage::loadFinished, this, [this](bool) {
    // Only the first load replays the stored settings; later loadFinished signals are ignored.
    if (ready_) return;
    ready_ = true;
    if (!styleSheet_.isEmpty()) SetStyleSheet(styleSheet_);
    if (!background_.isEmpty()) SetBackground(background_);
    ScheduleFlush();
  });
  // The program folder is the base URL, so relative picture and style paths resolve beneath it.
  page_->setHtml(kDocument, QUrl::fromLocalFile(appDir_));
}

void TEwebView::RunInOwnWorld(const QString& script, const std::function<void(const QVariant&)>& done) const {
  if (!page_) return;
  page_->runJavaScript(
      script, QWebEngineScript::ApplicationWorld, done ? done : [](const QVariant&) {});
}

void TEwebView::SetStyleSheet(const QString& fileName) {
  // The file name is stored before the readiness check, so loadFinished can apply it once the
  // document exists.
  styleSheet_ = fileName;
  if (!ready_) return;
  // The link is inserted as the head's first child, so style sheets placed later in the document
  // win in the cascade.
  RunInOwnWorld(QStringLiteral("(function(h){var l=document.createElement('link');l.rel='stylesheet';l.href=h;"
                               "document.head.insertBefore(l,document.head.firstChild);})(%1)")
                    .arg(ScriptText(QUrl::fromLocalFile(fileName).toString(QUrl::FullyEncoded))));
}

void TEwebView::SetBackground(const QString& address) {
  const QUrl url(address);
  const QString scheme = url.scheme().toLower();
  // An invalid address, or one that is not http or https, is ignored and leaves the stored
  // background unchanged.
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) return;
  background_ = address;
  if (!page_) return;
  // The URL is allowed even before the view is ready, so the request filter already lets the
  // picture through when the script later sets it.
  page_->Filter().AllowUrl(url);
  if (!ready_) return;
  // An encoded address holds no quote or backslash that could leave the value.
  const QString css = QStringLiteral("url(\"%1\")").arg(url.toString(QUrl::FullyEncoded));
  RunInOwnWorld(QStringLiteral("document.body.style.backgroundImage=%1;").arg(ScriptText(css)));
}

void TEwebView::Append(const QString& html) {
  if (html.isEmpty()) return;
  pending_ << PrepareViewHtml(html, appDir_);
  ScheduleFlush();
}

void TEwebView::ScheduleFlush() {
  // Several Appends in one event-loop turn produce one timer and one insertion.
  if (flushScheduled_ || pending_.isEmpty()) return;
  flushScheduled_ = true;
  QTimer::singleShot(0, this, [this] {
    flushScheduled_ = false;
    Flush();
  });
}

void TEwebView::Flush() {
  // Before the view is ready, pieces stay queued, and the loadFinished handler calls ScheduleFlush
  // again.
  if (!ready_ || pending_.isEmpty()) return;
  const int pieces = static_cast<int>(pending_.size());
  const QString html = pending_.join(QString());
  pending_.clear();
  InsertHtml(html);
  emit flushed(pieces);
}

// The cut loop shrinks the kept text by 10% per pass. For example, with a bound of 1000 and 1500
// characters, it keeps 900, then 810, and so on until the body's HTML, mark included, fits. The
// script returns the length, or -1 without a body, but no callback reads it.
void TEwebView::InsertHtml(const QString& html) {
  // Past the bound the oldest lines go first (every piece is one block of the
  // body); a single line longer than the bound alone is cut to its text with
  // a visible mark, so one long message never wipes the others' history.
  RunInOwnWorld(QStringLiteral("(function(h,max,mark){var b=document.body;if(!b)return -1;"
                               "b.insertAdjacentHTML('beforeend',h);"
                               "while(b.innerHTML.length>max&&b.childNodes.length>1)b.removeChild(b.firstChild);"
                               "if(b.innerHTML.length>max){var t=b.textContent,n=max;"
                               "var d=document.createElement('div'),s=document.createTextNode(''),"
                               "m=document.createElement('span');"
                               "m.className='orv-cut';m.style.color='#808080';m.textContent=mark;"
                               "d.appendChild(s);d.appendChild(m);b.innerHTML='';b.appendChild(d);"
                               "do{n=Math.floor(n*0.9);s.data=t.slice(0,n);}while(b.innerHTML.length>max&&n>0);}"
                               "window.scrollTo(0,document.documentElement.scrollHeight);"
                               "return b.innerHTML.length;})(%2,%1,%3)")
                    .arg(kViewResetLength)
                    .arg(ScriptText(html), ScriptText(QString::fromUtf8(kViewCutMark))));
}

void TEwebView::Clear() {
  // Only the document: pieces still pending are written after it was emptied.
  RunInOwnWorld(QStringLiteral("if(document.body)document.body.innerHTML='';"));
}

void TEwebView::SelectAll() {
  // Before Attach there is no page, and this does nothing.
  if (page_) page_->triggerAction(QWebEnginePage::SelectAll);
}

void TEwebView::CopySelection() {
  if (page_) page_->triggerAction(QWebEnginePage::Copy);
}

void TEwebView::ReadBody(const std::function<void(const QString&)>& done) const {
  // The result arrives asynchronously through the callback, as an empty string when there is no
  // body.
  RunInOwnWorld(QStringLiteral("document.body?document.body.innerHTML:''"),
                [done](const QVariant& v) { done(v.toString()); });
}

}  // namespace orv::room
