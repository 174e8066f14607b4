#include "room/ui/room_message_label.h"

#include <QPainter>
#include <QStyle>

namespace orv::room {

RoomMessageLabel::RoomMessageLabel(QWidget* parent) : QLabel(parent) {
  // The strip decides the width; a long message must not widen it.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void RoomMessageLabel::Scroll(int step) {
  if (text().isEmpty()) return;
  offset_ -= step;
  const int textWidth = TextWidth();
  if (offset_ + textWidth <= 0) {
    offset_ = width();
    if (isVisible()) repaint();
    return;
  }
  // Only where the text was and is now: a short message in a wide strip
  // repaints (and sends to the display) a fraction of it.
  const QRect changed = QRect(offset_, 0, textWidth + step, height()) & rect();
  if (isVisible() && !changed.isEmpty()) repaint(changed);
}

// As wide as QLabel would make itself for the text.
int RoomMessageLabel::TextWidth() const { return QLabel::sizeHint().width(); }

// The picture holds the text as a label of the text's own width and this
// label's height would draw it; anything that changes that drawing makes a
// new picture.
bool RoomMessageLabel::PictureIsCurrent() const {
  return !picture_.isNull() && picture_.deviceIndependentSize().toSize() == QSize(TextWidth(), height()) &&
         picture_.devicePixelRatio() == devicePixelRatioF() && pictureText_ == text() && pictureFont_ == font() &&
         pictureColor_ == palette().color(foregroundRole()) && pictureEnabled_ == isEnabled();
}

void RoomMessageLabel::RenderPicture() {
  const qreal ratio = devicePixelRatioF();
  const QSize size(TextWidth(), height());
  picture_ = QPixmap(size * ratio);
  picture_.setDevicePixelRatio(ratio);
  picture_.fill(Qt::transparent);
  QPainter painter(&picture_);
  painter.setFont(font());
  const QMargins frame = contentsMargins();
  style()->drawItemText(&painter, QRect(QPoint(0, 0), size).marginsRemoved(frame),
                        QStyle::visualAlignment(layoutDirection(), alignment()), palette(), isEnabled(), text(),
                        foregroundRole());
  pictureText_ = text();
  pictureFont_ = font();
  pictureColor_ = palette().color(foregroundRole());
  pictureEnabled_ = isEnabled();
  ++renders_;
}

void RoomMessageLabel::paintEvent(QPaintEvent* e) {
  if (textFormat() != Qt::PlainText || text().isEmpty()) {
    QLabel::paintEvent(e);  // only the plain message is drawn from a picture
    return;
  }
  if (!PictureIsCurrent()) RenderPicture();
  QPainter painter(this);
  drawFrame(&painter);  // the frame and background a style sheet gives labels, as QLabel draws them
  painter.drawPixmap(offset_, 0, picture_);
}

}  // namespace orv::room
