#pragma once
// The two gift runways side by side (`web_Gift` for 5009, `web_Gift2` for
// 5008). A runway holds one notice; where the notice is wider than its strip
// it wraps, and the row grows to show it whole (the gift's name ends it), up
// to kMaxHeight, and shrinks back to one line for a notice that fits.
#include <QPointer>
#include <QWidget>

class QWebEngineView;

namespace orv::room {

class TEwebView;

class RunwayStrips final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kLineHeight = 30;  // one line with the gift's picture
  static constexpr int kMaxHeight = 96;

  // The row holds both browsers; their views measure them once attached.
  RunwayStrips(QWebEngineView& first, QWebEngineView& second, QWidget* parent = nullptr);

  // The attached views: every notice written into them fits the row again.
  void Watch(TEwebView& first, TEwebView& second);
  // Measures both notices and sets the row's height to the taller one.
  void Fit();

 signals:
  // The row's height after a measurement (tests wait for it).
  void fitted(int height);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void Measure(int attempt);

  QPointer<TEwebView> views_[2];
  int heights_[2] = {0, 0};
  int pending_ = 0;     // measurements not yet answered
  int generation_ = 0;  // a newer Fit drops the answers of an older one
};

}  // namespace orv::room
