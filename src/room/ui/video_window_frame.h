#pragma once
// What the public mic window and the broadcast window share: the title row
// with the nick label (L_NickName), the picture area (PaintBox1) at (1, 21),
// the shown user and the zoom sizes, and the window's AV receiver.
#include <QLabel>
#include <QWidget>
#include <memory>

#include "av/av_engine.h"
#include "room/ui/video_paint_box.h"

namespace orv::room {

class TVideoWindowFrame : public QWidget {
 public:
  // Client sizes per zoom level (0, 1, 2) and the picture size at zoom 0.
  struct Sizes {
    QSize zoom0Client;
    QSize zoom0Picture;
  };

  TVideoWindowFrame(std::shared_ptr<av::AvEngine> engine, const QPixmap& idle, Sizes sizes, QWidget* parent);

  // Creates the AV receiver (once).
  void CreateReceiver();
  void SetCaption(const QString& text);
  QString Caption() const { return L_NickName->text(); }
  // Resizes for zoom 0, 1 or 2 (other values are clamped).
  void SetZoom(int zoom);
  int Zoom() const { return zoom_; }
  std::int32_t UserId() const { return userId_; }
  av::RoomAvReceiver* Receiver() const { return receiver_.get(); }
  TVideoPaintBox& PictureArea() { return *PaintBox1; }

 protected:
  std::int32_t userId_ = 0;

 private:
  std::shared_ptr<av::AvEngine> engine_;
  std::shared_ptr<av::RoomAvReceiver> receiver_;
  Sizes sizes_;
  int zoom_ = 0;
  QLabel* L_NickName = nullptr;
  TVideoPaintBox* PaintBox1 = nullptr;
};

}  // namespace orv::room
