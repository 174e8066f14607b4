#pragma once
#include <QString>

namespace rotora_art {
// The board, the wheel, the overlay with the pointer, the bottom and right
// pictures, the button pictures, and the window skin.
bool WritePictures(const QString& pictureFolder, const QString& skinFolder);
}  // namespace rotora_art
