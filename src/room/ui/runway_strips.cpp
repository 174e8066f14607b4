#include "room/ui/runway_strips.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QTimer>
#include <QWebEngineView>
#include <algorithm>
#include <cmath>

#include "room/ui/chat_view.h"

namespace orv::room {

namespace {

// The height of a runway's notice in CSS pixels (the view's own), with the
// body's margins; -1 while the style sheet is still loading, whose font and
// pictures decide where the lines break.
const QString kMeasureNotice = QStringLiteral(
    "(function(){var b=document.body;if(!b)return -1;"
    "var l=document.querySelectorAll('link[rel=stylesheet]');"
    "for(var i=0;i<l.length;++i)if(!l[i].sheet)return -1;"
    "var r=document.createRange();r.selectNodeContents(b);var s=getComputedStyle(b);"
    "return Math.ceil(r.getBoundingClientRect().height+parseFloat(s.marginTop)+parseFloat(s.marginBottom));})()");

// A style sheet that never loads stops the retries; the row keeps one line.
constexpr int kMaxAttempts = 20;
constexpr int kRetryMs = 50;

}  // namespace

RunwayStrips::RunwayStrips(QWebEngineView& first, QWebEngineView& second, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pnl_Runways"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(&first);
  row->addWidget(&second);
  setFixedHeight(kLineHeight);
}

void RunwayStrips::Watch(TEwebView& first, TEwebView& second) {
  views_[0] = &first;
  views_[1] = &second;
  for (TEwebView* view : {&first, &second}) connect(view, &TEwebView::flushed, this, [this] { Fit(); });
}

void RunwayStrips::Fit() {
  ++generation_;
  Measure(0);
}

void RunwayStrips::Measure(int attempt) {
  const int generation = generation_;
  pending_ = 0;
  for (int i = 0; i < 2; ++i) {
    heights_[i] = 0;
    if (views_[i] && views_[i]->Ready()) ++pending_;
  }
  if (pending_ == 0) return;
  for (int i = 0; i < 2; ++i) {
    if (!views_[i] || !views_[i]->Ready()) continue;
    const QPointer<RunwayStrips> self(this);
    views_[i]->RunInOwnWorld(kMeasureNotice, [self, i, generation, attempt](const QVariant& v) {
      if (!self || generation != self->generation_) return;
      bool ok = false;
      const double height = v.toDouble(&ok);
      self->heights_[i] = ok && std::isfinite(height) ? static_cast<int>(std::min(height, 1e6)) : -1;
      if (--self->pending_ > 0) return;
      const bool loading = self->heights_[0] < 0 || self->heights_[1] < 0;
      if (loading && attempt + 1 < kMaxAttempts) {
        QTimer::singleShot(kRetryMs, self, [self, generation, attempt] {
          if (self && generation == self->generation_) self->Measure(attempt + 1);
        });
        return;
      }
      const int wanted = std::clamp(std::max(self->heights_[0], self->heights_[1]), kLineHeight, kMaxHeight);
      if (wanted != self->height()) self->setFixedHeight(wanted);
      emit self->fitted(wanted);
    });
  }
}

void RunwayStrips::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Another width breaks the lines elsewhere; a change of height is the fit itself.
  if (e->size().width() != e->oldSize().width()) Fit();
}

}  // namespace orv::room
