#pragma once
// paint_Vol_l and paint_Vol_d: a volume bar drawn from two pictures, the
// background "skin/img_volume_bg.BMP" and, over its left part as wide as the
// fill, the foreground "skin/img_volume.BMP". The box takes the background's
// size; without the pictures it draws plain colours of the same layout.
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace orv::im {

class TVolumePaintBox final : public QWidget {
  Q_OBJECT

 public:
  static constexpr QSize kSizeWithoutPicture{320, 8};

  // `programFolder`: where "skin/" is; missing pictures leave the bar plain.
  TVolumePaintBox(const char* name, const QString& programFolder, QWidget* parent);

  // The fill in per cent, 0 … 100; an unchanged value repaints nothing.
  void SetPercent(int percent);
  int Percent() const { return percent_; }
  bool HasPictures() const { return !background_.isNull() && !foreground_.isNull(); }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QPixmap background_;
  QPixmap foreground_;
  int percent_ = 0;
};

}  // namespace orv::im
