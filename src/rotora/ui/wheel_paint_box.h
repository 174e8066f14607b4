#pragma once
// `PaintBox1`: shows the window's off-screen drawing surface as it is.
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace orv::rotora {

class WheelPaintBox final : public QWidget {
 public:
  WheelPaintBox(const QImage& surface, QWidget* parent) : QWidget(parent), surface_(surface) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(0, 0, surface_);
  }

 private:
  const QImage& surface_;
};

}  // namespace orv::rotora
