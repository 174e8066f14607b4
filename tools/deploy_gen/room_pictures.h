#pragma once
// The room's pictures drawn at build time: the dice (faces and the tumbling
// die), the gift pictures (panel glyphs "pic/<100 + n>.bmp" and the lines'
// animated "gift/<100 + n>.gif") and the members' big emotions "Emotion2/<n>.gif".
#include <QDir>

namespace orv::deploygen {

// Gift pictures are drawn for the positions 1 … kGiftPictures of the gift table.
inline constexpr int kGiftPictures = 50;
inline constexpr int kBigEmotions = 30;

// Writes every room picture under `root`; false when a file cannot be written.
bool WriteRoomPictures(const QDir& root);

}  // namespace orv::deploygen
