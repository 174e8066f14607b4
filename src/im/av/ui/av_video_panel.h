#pragma once
// What both IM video panels share: a borderless child window with a 320 × 240
// picture, black until the first frame, painted at 0,0 (scaled down, whole,
// when its place is smaller). Frames arrive on an
// engine thread; the panel converts them there and shows the newest one on
// its own thread (a slow panel skips pictures rather than queueing them).
#include <QImage>
#include <QWidget>
#include <atomic>
#include <mutex>

#include "av/frame.h"

namespace orv::im {

class TAvVideoPanel : public QWidget {
  Q_OBJECT

 public:
  // `contrast`: what the panel adds to every picture (0: nothing).
  TAvVideoPanel(int contrast, QWidget* parent);

  const QImage& Picture() const { return picture_; }
  QSize sizeHint() const override { return picture_.size(); }
  // Pictures shown so far.
  int FramesShown() const { return framesShown_; }

 protected:
  // Engine thread: converts and posts the picture.
  void OnFrame(const av::Frame& frame);
  void paintEvent(QPaintEvent* e) override;

 private:
  void TakeFrame();

  const int contrast_;
  QImage picture_;
  int framesShown_ = 0;
  std::mutex frameMutex_;
  QImage posted_;
  std::atomic<bool> takePending_{false};
};

}  // namespace orv::im
