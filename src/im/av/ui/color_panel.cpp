/*
 * Paints a bevelled panel filled with a plain colour or with GradientStripes, then an icon or a
 * caption with a shadow, and last the optional one-pixel frame lines. Every setter stores its
 * value and calls Changed, which counts the repaint request and schedules an update; paintEvent
 * reads all the fields each time. CaptionFont enlarges the font to fill the panel when textFills_
 * is on.
 */
#include "im/av/ui/color_panel.h"

#include <qdrawutil.h>
#include <QPainter>

namespace orv::im {

namespace {
constexpr int kBevel = 1;  // outer and inner bevel, one pixel each
}

TColorPanel::TColorPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TColorPanel"));
  // The painting covers every pixel, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TColorPanel::Changed() {
  // repaints_ counts requests, not paints: update() may merge several requests into one paint.
  ++repaints_;
  update();
}

void TColorPanel::SetCaption(const QString& caption) {
  caption_ = caption;
  Changed();
}
void TColorPanel::SetColor(QColor c) {
  colour_ = c;
  Changed();
}
void TColorPanel::SetGradientStartColor(QColor c) {
  start_ = c;
  Changed();
}
void TColorPanel::SetGradientEndColor(QColor c) {
  end_ = c;
  Changed();
}
void TColorPanel::SetGradient(bool on) {
  gradient_ = on;
  Changed();
}
void TColorPanel::SetGradientFillDir(GradientFillDir dir) {
  dir_ = dir;
  Changed();
}
void TColorPanel::SetTextFillsPanel(bool on) {
  textFills_ = on;
  Changed();
}
void TColorPanel::SetRotateAngle(int degrees) {
  angle_ = degrees;
  Changed();
}
void TColorPanel::SetCaptionPositionX(int x) {
  captionX_ = x;
  Changed();
}
void TColorPanel::SetCaptionPositionY(int y) {
  captionY_ = y;
  Changed();
}
void TColorPanel::SetShadowColor(QColor c) {
  shadowColour_ = c;
  Changed();
}
void TColorPanel::SetShadowPos(ShadowPos pos) {
  shadowPos_ = pos;
  Changed();
}
void TColorPanel::SetShadowSize(int size) {
  shadowSize_ = size;
  Changed();
}
void TColorPanel::SetFrameLeftIsDraw(bool on) {
  frameLeft_ = on;
  Changed();
}
void TColorPanel::SetFrameTopIsDraw(bool on) {
  frameTop_ = on;
  Changed();
}
void TColorPanel::SetFrameRightIsDraw(bool on) {
  frameRight_ = on;
  Changed();
}
void TColorPanel::SetFrameBottomIsDraw(bool on) {
  frameBottom_ = on;
  Changed();
}
void TColorPanel::SetFrameColor(QColor c) {
  frameColour_ = c;
  Changed();
}
void TColorPanel::SetIcon(QPixmap icon) {
  icon_ = std::move(icon);
  Changed();
}

QFont TColorPanel::CaptionFont() const {
  QFont f = font();
  if (!textFills_ || caption_.isEmpty()) return f;
  // Grow while the caption stays 10 pixels inside the panel, then one back.
  const QRect inner = rect().adjusted(2 * kBevel, 2 * kBevel, -2 * kBevel, -2 * kBevel);
  // pointSize() is -1 for a font set in pixels; the search then starts from 1.
  int size = std::max(1, f.pointSize());
  for (int guard = 0; guard < 400; ++guard) {
    QFont bigger = f;
    bigger.setPointSize(size + 1);
    const QFontMetrics m(bigger);
    // A 100 × 40 panel has a 96 × 36 inner area, so growth stops once the next size would be 86
    // pixels wide or 26 high.
    if (m.horizontalAdvance(caption_) >= inner.width() - 10 || m.height() >= inner.height() - 10) break;
    ++size;
  }
  f.setPointSize(size);
  return f;
}

int TColorPanel::CaptionPointSize() const { return CaptionFont().pointSize(); }

void TColorPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Outer bevel raised, inner bevel sunken.
  qDrawShadePanel(&p, rect(), palette(), false, kBevel);
  qDrawShadePanel(&p, rect().adjusted(kBevel, kBevel, -kBevel, -kBevel), palette(), true, kBevel);
  // Two bevels of one pixel each leave the fill 2 pixels in from every edge.
  const QRect inner = rect().adjusted(2 * kBevel, 2 * kBevel, -2 * kBevel, -2 * kBevel);
  if (gradient_) {
    const bool vertical = IsVertical(dir_);
    const int extent = vertical ? inner.height() : inner.width();
    for (const GradientStripe& s : GradientStripes(extent, start_, end_, dir_)) {
      const QRect r = vertical ? QRect(inner.left(), inner.top() + s.offset, inner.width(), s.thickness)
                               : QRect(inner.left() + s.offset, inner.top(), s.thickness, inner.height());
      p.fillRect(r, s.colour);
    }
  } else {
    p.fillRect(inner, colour_);
  }

  p.save();
  p.setClipRect(inner);
  // An icon takes the place of the caption; both are clipped to the inner area.
  if (!icon_.isNull()) {
    p.drawPixmap(inner.center() - QPoint(icon_.width() / 2, icon_.height() / 2), icon_);
  } else if (!caption_.isEmpty()) {
    p.setFont(CaptionFont());
    const int ascent = p.fontMetrics().ascent();
    const auto drawAt = [&](QPoint at, QColor colour) {
      p.save();
      p.translate(at);
      p.rotate(-angle_);  // counter-clockwise, as a turned font runs
      p.setPen(colour);
      // The baseline sits at ascent, so the given position is the caption's top-left corner, and
      // the rotation turns around it.
      p.drawText(QPoint(0, ascent), caption_);
      p.restore();
    };
    // LeftBottom and LeftTop shift the shadow left, LeftTop and RightTop shift it up, and anything
    // else goes right and down; RightBottom with size 2 draws it 2 right and 2 down.
    const int dx = shadowPos_ == ShadowPos::LeftBottom || shadowPos_ == ShadowPos::LeftTop ? -shadowSize_ : shadowSize_;
    const int dy = shadowPos_ == ShadowPos::LeftTop || shadowPos_ == ShadowPos::RightTop ? -shadowSize_ : shadowSize_;
    const QPoint at(captionX_, captionY_);
    // The shadow is drawn first, so the caption is painted over it.
    drawAt(at + QPoint(dx, dy), shadowColour_);
    drawAt(at, palette().color(QPalette::WindowText));
  }
  p.restore();

  // The frame lines come last and lie on the outermost pixels, over the bevel.
  p.setPen(frameColour_);
  const int right = width() - 1, bottom = height() - 1;
  if (frameTop_) p.drawLine(0, 0, right, 0);
  if (frameLeft_) p.drawLine(0, 0, 0, bottom);
  if (frameRight_) p.drawLine(right, 0, right, bottom);
  if (frameBottom_) p.drawLine(0, bottom, right, bottom);
}

}  // namespace orv::im
