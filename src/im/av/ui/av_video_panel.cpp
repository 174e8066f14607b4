#include "im/av/ui/av_video_panel.h"

#include <QCoreApplication>
#include <QPainter>

#include "im/av/im_video_picture.h"

namespace orv::im {

TAvVideoPanel::TAvVideoPanel(int contrast, QWidget* parent)
    : QWidget(parent), contrast_(contrast), picture_(kImPictureWidth, kImPictureHeight, QImage::Format_RGB888) {
  picture_.fill(Qt::black);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFixedSize(kImPictureWidth, kImPictureHeight);
}

void TAvVideoPanel::OnFrame(const av::Frame& frame) {
  if (QCoreApplication::closingDown()) return;
  QImage image = ImPanelPicture(frame, contrast_);
  if (image.isNull()) return;
  {
    std::lock_guard lock(frameMutex_);
    posted_ = std::move(image);
  }
  if (!takePending_.exchange(true))
    QMetaObject::invokeMethod(
        this, [this] { TakeFrame(); }, Qt::QueuedConnection);
}

void TAvVideoPanel::TakeFrame() {
  QImage image;
  {
    std::lock_guard lock(frameMutex_);
    takePending_ = false;
    image = std::move(posted_);
    posted_ = {};
  }
  if (image.isNull() || QCoreApplication::closingDown()) return;
  picture_ = std::move(image);
  ++framesShown_;
  update();
}

void TAvVideoPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  p.drawImage(0, 0, picture_);
}

}  // namespace orv::im
