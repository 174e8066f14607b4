#pragma once
// PaintBox1 of the video windows: the picture area. Without a user it
// stretches the idle picture over itself (a dark area when there is none);
// with a user but no picture of him yet, the idle picture with "正在载入视频...";
// otherwise the last picture, stretched over the area.
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace orv::room {

class TVideoPaintBox final : public QWidget {
 public:
  TVideoPaintBox(QPixmap idle, QWidget* parent);
  const QPixmap& IdlePicture() const { return idle_; }

  // Whether a user is shown; a change of user drops the picture.
  void SetHasUser(bool hasUser);
  void ShowPicture(QImage picture);
  void DropPicture();
  bool HasPicture() const { return !picture_.isNull(); }
  const QImage& Picture() const { return picture_; }
  // Where the loading text sits: 30 pixels above the bottom of this size.
  void SetLoadingTextArea(QSize size) { loadingArea_ = size; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QPixmap idle_;
  QImage picture_;
  bool hasUser_ = false;
  QSize loadingArea_;
};

}  // namespace orv::room
