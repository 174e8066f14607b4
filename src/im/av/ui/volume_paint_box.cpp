/*
 * Draws a fixed-size volume bar. The constructor loads the two skin pictures and fixes the widget
 * to the background's size. SetPercent stores a clamped fill and asks for a repaint only on a
 * change, and paintEvent draws the background, then the fill's share of the foreground.
 */
#include "im/av/ui/volume_paint_box.h"

#include <QDir>
#include <QPainter>
#include <algorithm>

#include "foundation/deploy_path.h"

namespace orv::im {

namespace {
QPixmap LoadSkinPicture(const QString& programFolder, const char* file) {
  QPixmap p;
  // An empty folder, or a file that does not load, gives a null pixmap, and the bar then paints
  // plain colours.
  if (!programFolder.isEmpty())
    p.load(foundation::findPathIgnoringCase(
        QDir(programFolder).filePath(QStringLiteral("skin/") + QString::fromLatin1(file))));
  return p;
}
}  // namespace

TVolumePaintBox::TVolumePaintBox(const char* name, const QString& programFolder, QWidget* parent)
    : QWidget(parent),
      background_(LoadSkinPicture(programFolder, "img_volume_bg.BMP")),
      foreground_(LoadSkinPicture(programFolder, "img_volume.BMP")) {
  setObjectName(QString::fromLatin1(name));
  // The size is fixed once here: 320×8 when there is no background picture.
  setFixedSize(sizeHint());
}

QSize TVolumePaintBox::sizeHint() const { return background_.isNull() ? kSizeWithoutPicture : background_.size(); }

void TVolumePaintBox::SetPercent(int percent) {
  // Out-of-range values are clamped, so 150 becomes 100 and -5 becomes 0.
  percent = std::clamp(percent, 0, 100);
  if (percent == percent_) return;
  percent_ = percent;
  update();
}

void TVolumePaintBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // An integer share of the width: 37 per cent of 320 px is 118 px.
  const int filled = percent_ * width() / 100;
  if (background_.isNull())
    p.fillRect(rect(), QColor(24, 32, 40));
  else
    p.drawPixmap(0, 0, background_);
  if (filled <= 0) return;
  // The foreground's left part, cut (not scaled) to the fill and the box's height.
  if (foreground_.isNull())
    p.fillRect(QRect(0, 0, filled, height()), QColor(96, 200, 96));
  else
    p.drawPixmap(QRect(0, 0, filled, height()), foreground_, QRect(0, 0, filled, height()));
}

}  // namespace orv::im
