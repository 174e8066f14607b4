#pragma once
// A picture that acts as a button: a hand cursor, a click while enabled, and
// optional pictures for the pointer over it and for the pressed state.
#include <QLabel>
#include <QPixmap>

namespace orv::rotora {

class PictureButton : public QLabel {
  Q_OBJECT
 public:
  explicit PictureButton(QWidget* parent = nullptr);

  // The normal picture; the widget keeps its size.
  void SetPicture(const QPixmap& normal);
  void SetHoverPicture(const QPixmap& over) { over_ = over; }
  void SetDownPicture(const QPixmap& down) { down_ = down; }

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  void Show(const QPixmap& p);

  QPixmap normal_, over_, down_;
  bool pressed_ = false;
};

}  // namespace orv::rotora
