#pragma once
// PaintBox1 of the video windows: the picture area. Without a picture it
// stretches the idle picture over itself (a dark area when there is none).
#include <QPixmap>
#include <QWidget>

namespace orv::room {

class TVideoPaintBox final : public QWidget {
 public:
  TVideoPaintBox(QPixmap idle, QWidget* parent);
  const QPixmap& IdlePicture() const { return idle_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QPixmap idle_;
};

}  // namespace orv::room
