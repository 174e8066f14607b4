#pragma once
// What the IM video panels do to a picture and a sound level, without widgets:
// the engine's record becomes the panel's 320 × 240 picture (the friend's
// with its contrast raised), and a level becomes the volume bar's fill.
#include <QImage>
#include <cstdint>

#include "av/frame.h"

namespace orv::im {

// The contrast the friend's panel adds to every picture it shows.
constexpr int kImFrameContrast = 30;
// The size of both panels' pictures.
constexpr int kImPictureWidth = av::Frame::kImWidth;
constexpr int kImPictureHeight = av::Frame::kImHeight;

// The picture a panel shows for a frame record: only the image bytes the
// record really holds, and only when they make a whole 24-bit picture (a null
// image otherwise, whatever length the record declares). A picture of another
// size is scaled to the panel's. `contrast` 0 leaves the colours alone.
QImage ImPanelPicture(const av::Frame& frame, int contrast);

// The volume bar's fill in per cent: level·100/8000 rounded, 0 … 100.
int ImVolumePercent(std::int32_t level);

}  // namespace orv::im
