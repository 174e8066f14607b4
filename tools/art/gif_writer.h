#pragma once
// A small animated GIF writer for the project's own deployment pictures
// (emotions, the loading picture). Colours are mapped to a fixed palette
// (a 6×6×6 colour cube and grey steps); fully transparent pixels use the
// transparent index. The image data is LZW-coded with literal codes only
// (a clear code every few hundred pixels keeps the code width at 9 bits):
// larger than a tuned encoder, valid for every decoder.
#include <QImage>
#include <QString>
#include <vector>

namespace orv::art {

struct GifFrame {
  QImage image;      // every frame has the size of the first
  int delayCs = 10;  // hundredths of a second
};

// False when the file cannot be written or there are no frames.
bool WriteGif(const QString& path, const std::vector<GifFrame>& frames);

}  // namespace orv::art
