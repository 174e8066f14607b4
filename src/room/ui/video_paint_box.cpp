/*
 * Paints a video window's picture area. SetHasUser and DropPicture clear the stored picture,
 * ShowPicture replaces it, and each schedules a repaint. paintEvent then picks the picture, the
 * idle picture, or the idle picture with loading text. Every branch covers the whole rect, which
 * is what WA_OpaquePaintEvent relies on.
 */
#include "room/ui/video_paint_box.h"

#include <QPainter>

namespace orv::room {

TVideoPaintBox::TVideoPaintBox(QPixmap idle, QWidget* parent) : QWidget(parent), idle_(std::move(idle)) {
  setObjectName(QStringLiteral("PaintBox1"));
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TVideoPaintBox::SetHasUser(bool hasUser) {
  hasUser_ = hasUser;
  picture_ = {};
  update();
}

void TVideoPaintBox::ShowPicture(QImage picture) {
  picture_ = std::move(picture);
  update();
}

void TVideoPaintBox::DropPicture() {
  picture_ = {};
  update();
}

void TVideoPaintBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (hasUser_ && !picture_.isNull()) {
    p.setRenderHint(QPainter::SmoothPixmapTransform, size() != picture_.size());
    p.drawImage(rect(), picture_);
    return;
  }
  if (idle_.isNull())
    p.fillRect(rect(), QColor(32, 40, 48));
  else
    p.drawPixmap(rect(), idle_);
  if (!hasUser_) return;
  QFont f = font();
  f.setPointSize(10);
  p.setFont(f);
  p.setPen(QColor(247, 246, 244));
  // The text is centred in loadingArea_ when one is set, otherwise in the widget, with its
  // baseline 30 pixels above that area's bottom.
  const QSize area = loadingArea_.isValid() ? loadingArea_ : size();
  const int baseline = area.height() - 30;
  const QString text = QStringLiteral("正在载入视频...");
  const int width = p.fontMetrics().horizontalAdvance(text);
  p.drawText((area.width() - width) / 2, baseline, text);
}

}  // namespace orv::room
