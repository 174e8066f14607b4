#pragma once
// RoomMessageLabel: the label of the scrolling room message. The message
// moves every 200 ms while its text stays the same, so the label draws its
// text once into a picture and afterwards only copies that picture: an idle
// room no longer lays out and shapes the same text five times a second.
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QString>

namespace orv::room {

class RoomMessageLabel final : public QLabel {
  Q_OBJECT
 public:
  explicit RoomMessageLabel(QWidget* parent = nullptr);

  // How many times the text was drawn anew (a test sees the picture reused).
  int TextRenders() const { return renders_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  bool PictureIsCurrent() const;
  void RenderPicture();

  QPixmap picture_;
  QString pictureText_;
  QFont pictureFont_;
  QColor pictureColor_;
  bool pictureEnabled_ = true;
  int renders_ = 0;
};

}  // namespace orv::room
