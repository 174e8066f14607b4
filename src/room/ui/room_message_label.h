#pragma once
// RoomMessageLabel: the label of the scrolling room message. It covers its
// whole strip and draws the text at an offset that each step moves, so a
// step changes no geometry: the label repaints itself at once, inside the
// timer's own wake-up, instead of the move's repaint being scheduled for a
// second wake-up and the window's widgets searched for what it uncovered.
// The text is drawn once into a picture; the steps only copy that picture.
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

  // Where the text begins, from the label's left edge.
  int Offset() const { return offset_; }
  // The text moves `step` pixels to the left; once it has left entirely it
  // comes in again from the right edge. Repaints what changed before
  // returning.
  void Scroll(int step);

  // How many times the text was drawn anew (a test sees the picture reused).
  int TextRenders() const { return renders_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  int TextWidth() const;
  bool PictureIsCurrent() const;
  void RenderPicture();

  int offset_ = 0;
  QPixmap picture_;
  QString pictureText_;
  QFont pictureFont_;
  QColor pictureColor_;
  bool pictureEnabled_ = true;
  int renders_ = 0;
};

}  // namespace orv::room
