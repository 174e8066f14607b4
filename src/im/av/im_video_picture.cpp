/*
 * Turns an engine frame into a panel picture: it copies the frame's RGB rows, scales them to the
 * panel size and, when asked, raises the contrast.
 */
#include "im/av/im_video_picture.h"

#include <cstring>

#include "room/video_picture.h"

namespace orv::im {

QImage ImPanelPicture(const av::Frame& frame, int contrast) {
  if (!frame.isComplete() || frame.width() == 0 || frame.height() == 0) return {};
  QImage image(frame.width(), frame.height(), QImage::Format_RGB888);
  const auto pixels = frame.image();
  const std::size_t row = std::size_t{frame.width()} * 3;
  // The copy goes row by row because QImage pads each scan line to 4 bytes: width 321 has 963
  // bytes per row in the frame but 964 in the image.
  for (int y = 0; y < frame.height(); ++y)
    std::memcpy(image.scanLine(y), pixels.data() + row * static_cast<std::size_t>(y), row);
  if (image.width() != kImPictureWidth || image.height() != kImPictureHeight)
    image = image.scaled(kImPictureWidth, kImPictureHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_RGB888);
  if (contrast != 0)
    room::RaiseContrast(std::span<std::uint8_t>(image.bits(), static_cast<std::size_t>(image.sizeInBytes())), contrast);
  return image;
}

int ImVolumePercent(std::int32_t level) { return room::VolumePercent(level); }

}  // namespace orv::im
