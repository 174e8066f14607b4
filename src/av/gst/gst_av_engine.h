#pragma once
// The audio/video engine on GStreamer, and the factory the client calls: it
// gives this engine when GStreamer starts and has every element the engine
// needs, and the null engine otherwise.
#include <functional>
#include <memory>
#include <string>

#include "av/av_engine.h"

namespace orv::av {

struct GstEngineOptions {
  // Only the synthetic camera and tone, no sound output: tests and demos. The
  // environment variable ORV_AV_SYNTHETIC=1 sets it too.
  bool synthetic = false;
  // The test picture and tone in place of camera and microphone, with the
  // machine's sound output: the user's choice on a machine without devices.
  bool testDevices = false;
  // The room sender's ShowSettings asks the client to open its video settings
  // window for the named camera (the engine has no windows of its own).
  std::function<void(const std::string& camera)> showSettings;
};

// The GStreamer engine; null with the reason when GStreamer or one of the
// engine's elements is missing.
std::unique_ptr<AvEngine> CreateGstAvEngine(GstEngineOptions options = {}, std::string* error = nullptr);
// The GStreamer engine, or the null engine when it cannot run (`error` says why).
std::unique_ptr<AvEngine> CreateAvEngine(GstEngineOptions options = {}, std::string* error = nullptr);

namespace gst {
class MediaSender;
class MediaReceiver;
}  // namespace gst

// The concrete objects of the GStreamer engine, for tests and benchmarks that
// need more than the interface (the test pattern, the last error).
gst::MediaSender* SenderCore(RoomAvSender& sender);
gst::MediaReceiver* ReceiverCore(RoomAvReceiver& receiver);

}  // namespace orv::av
