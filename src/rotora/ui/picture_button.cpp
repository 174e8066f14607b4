/*
 * Shows one of three pictures on a label and emits clicked after a left press and release inside
 * it. A hover or down picture left null falls back to the normal one, through Show.
 */
#include "rotora/ui/picture_button.h"

#include <QMouseEvent>

namespace orv::rotora {

PictureButton::PictureButton(QWidget* parent) : QLabel(parent) { setCursor(Qt::PointingHandCursor); }

void PictureButton::SetPicture(const QPixmap& normal) {
  normal_ = normal;
  Show(normal_);
}

void PictureButton::Show(const QPixmap& p) { setPixmap(p.isNull() ? normal_ : p); }

void PictureButton::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  pressed_ = true;
  Show(down_);
}

void PictureButton::mouseReleaseEvent(QMouseEvent* e) {
  // A release counts only after a press seen here. Leaving the widget clears pressed_, so a drag
  // out and back in followed by a release emits nothing.
  if (e->button() != Qt::LeftButton || !pressed_) return;
  pressed_ = false;
  const bool inside = rect().contains(e->position().toPoint());
  Show(inside ? over_ : normal_);
  if (inside) emit clicked();
}

void PictureButton::enterEvent(QEnterEvent*) { Show(over_); }
void PictureButton::leaveEvent(QEvent*) {
  pressed_ = false;
  Show(normal_);
}

}  // namespace orv::rotora
