#pragma once
#include <QString>

namespace rotora_art {
// "back.wav" (background music, loops), "Wheel.wav" (the turning wheel's
// clicks, loops) and "over_1.wav" (the end of a spin).
bool WriteSounds(const QString& soundFolder);
}  // namespace rotora_art
