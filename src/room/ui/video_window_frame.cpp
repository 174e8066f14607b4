#include "room/ui/video_window_frame.h"

#include <algorithm>

namespace orv::room {

namespace {
constexpr int kPictureLeft = 1;
constexpr int kPictureTop = 21;
// Zoom 1 and 2: client and picture sizes, the same for every video window.
constexpr QSize kZoomClient[] = {{354, 330}, {530, 474}};
constexpr QSize kZoomPicture[] = {{352, 288}, {528, 432}};
}  // namespace

TVideoWindowFrame::TVideoWindowFrame(std::shared_ptr<av::AvEngine> engine, const QPixmap& idle, Sizes sizes,
                                     QWidget* parent)
    : QWidget(parent), engine_(std::move(engine)), sizes_(sizes) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(52, 84, 120));
  pal.setColor(QPalette::WindowText, QColor(247, 246, 244));
  setPalette(pal);
  L_NickName = new QLabel(QStringLiteral("空闲"), this);
  L_NickName->setObjectName(QStringLiteral("L_NickName"));
  L_NickName->setGeometry(4, 2, 160, 17);
  PaintBox1 = new TVideoPaintBox(idle, this);
  SetZoom(0);
}

void TVideoWindowFrame::CreateReceiver() {
  if (!receiver_ && engine_) receiver_ = engine_->CreateOrvAvReceiver();
}

void TVideoWindowFrame::SetCaption(const QString& text) { L_NickName->setText(text); }

void TVideoWindowFrame::SetZoom(int zoom) {
  zoom_ = std::clamp(zoom, 0, 2);
  const QSize client = zoom_ == 0 ? sizes_.zoom0Client : kZoomClient[zoom_ - 1];
  const QSize picture = zoom_ == 0 ? sizes_.zoom0Picture : kZoomPicture[zoom_ - 1];
  setFixedSize(client);
  PaintBox1->setGeometry(QRect(QPoint(kPictureLeft, kPictureTop), picture));
}

}  // namespace orv::room
