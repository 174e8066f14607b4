#pragma once
// Compares what a video window painted with the picture that was sent.
#include <QImage>
#include <QRect>
#include <cmath>

namespace orv::server {

// Peak signal-to-noise ratio in dB of two pictures of equal size over their
// RGB channels, leaving out the pixels inside `mask`; 0 for pictures of
// different sizes.
inline double MaskedPsnr(const QImage& a, const QImage& b, const QRect& mask = {}) {
  if (a.size() != b.size() || a.isNull()) return 0.0;
  const QImage x = a.convertToFormat(QImage::Format_RGB888);
  const QImage y = b.convertToFormat(QImage::Format_RGB888);
  double sum = 0.0;
  std::size_t count = 0;
  for (int row = 0; row < x.height(); ++row) {
    const uchar* p = x.constScanLine(row);
    const uchar* q = y.constScanLine(row);
    for (int col = 0; col < x.width(); ++col) {
      if (mask.contains(col, row)) continue;
      for (int c = 0; c < 3; ++c) {
        const double d = double(p[col * 3 + c]) - double(q[col * 3 + c]);
        sum += d * d;
      }
      count += 3;
    }
  }
  if (count == 0) return 0.0;
  const double mse = sum / double(count);
  return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace orv::server
