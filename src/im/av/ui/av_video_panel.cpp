/*
 * Hands frames from the engine thread to the GUI thread. OnFrame converts each frame and stores
 * only the newest picture under a mutex. takePending_ keeps at most one queued TakeFrame, which
 * swaps the picture in and repaints.
 */
#include "im/av/ui/av_video_panel.h"

#include <QCoreApplication>
#include <QPainter>

#include "im/av/im_video_picture.h"

namespace orv::im {

TAvVideoPanel::TAvVideoPanel(int contrast, QWidget* parent)
    : QWidget(parent), contrast_(contrast), picture_(kImPictureWidth, kImPictureHeight, QImage::Format_RGB888) {
  picture_.fill(Qt::black);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // 320 × 240 where the place allows; a smaller place gets a smaller panel.
  setMaximumSize(kImPictureWidth, kImPictureHeight);
  resize(kImPictureWidth, kImPictureHeight);
}

void TAvVideoPanel::OnFrame(const av::Frame& frame) {
  if (QCoreApplication::closingDown()) return;
  QImage image = ImPanelPicture(frame, contrast_);
  if (image.isNull()) return;
  {
    std::lock_guard lock(frameMutex_);
    posted_ = std::move(image);
  }
  // Only the first frame since the last take queues a call; later ones just replace posted_.
  if (!takePending_.exchange(true))
    QMetaObject::invokeMethod(
        this, [this] { TakeFrame(); }, Qt::QueuedConnection);
}

void TAvVideoPanel::TakeFrame() {
  QImage image;
  {
    std::lock_guard lock(frameMutex_);
    // The flag is cleared under the lock before taking, so a frame posted after this point queues
    // a new take.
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
  if (width() >= picture_.width() && height() >= picture_.height()) {
    p.drawImage(0, 0, picture_);
    return;
  }
  // A place smaller than the picture shows all of it, scaled down.
  const QSize fit = picture_.size().scaled(size(), Qt::KeepAspectRatio);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRect(QPoint(0, 0), fit), picture_);
}

}  // namespace orv::im
