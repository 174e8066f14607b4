#include "room/ui/video_paint_box.h"

#include <QPainter>

namespace orv::room {

TVideoPaintBox::TVideoPaintBox(QPixmap idle, QWidget* parent) : QWidget(parent), idle_(std::move(idle)) {
  setObjectName(QStringLiteral("PaintBox1"));
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TVideoPaintBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (idle_.isNull())
    p.fillRect(rect(), QColor(32, 40, 48));
  else
    p.drawPixmap(rect(), idle_);
}

}  // namespace orv::room
