#pragma once
// What the client says once when the machine lacks a camera, a microphone or
// a sound output, or the audio/video engine cannot run: what the user will
// miss, that he still sees and hears the others, and how to use the test
// picture and tone instead. Empty when nothing is missing.
#include <QString>

#include "av/av_engine.h"

namespace orv::app {

QString DeviceNoticeText(const av::DeviceReport& report);

}  // namespace orv::app
