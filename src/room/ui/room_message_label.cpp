#include "room/ui/room_message_label.h"

#include <QPainter>
#include <QStyle>

namespace orv::room {

RoomMessageLabel::RoomMessageLabel(QWidget* parent) : QLabel(parent) {}

// The picture holds the text as QLabel would draw it inside its frame;
// anything that changes that drawing makes a new picture.
bool RoomMessageLabel::PictureIsCurrent() const {
  return !picture_.isNull() && picture_.deviceIndependentSize().toSize() == size() &&
         picture_.devicePixelRatio() == devicePixelRatioF() && pictureText_ == text() && pictureFont_ == font() &&
         pictureColor_ == palette().color(foregroundRole()) && pictureEnabled_ == isEnabled();
}

void RoomMessageLabel::RenderPicture() {
  const qreal ratio = devicePixelRatioF();
  picture_ = QPixmap(size() * ratio);
  picture_.setDevicePixelRatio(ratio);
  picture_.fill(Qt::transparent);
  QPainter painter(&picture_);
  painter.setFont(font());
  style()->drawItemText(&painter, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                        isEnabled(), text(), foregroundRole());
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
  painter.drawPixmap(0, 0, picture_);
}

}  // namespace orv::room
