/*
 * Runs one GStreamer pipeline that captures the camera and sound input and splits the picture
 * between the network and the local preview. Connect and StartLocal both go through EnsureRunning,
 * so whichever comes first starts the pipeline and the other shares it; Stop ends the pipeline and
 * the link together. Encoded RTP packets leave through appsink callbacks that send on the current
 * UdpLink, which is swapped under its own mutex, so the send path takes only linkMutex_. Valves,
 * encoder mode and input volume are applied to a running pipeline whenever their settings change.
 */
#include "av/gst/media_sender.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <cstdio>
#include <vector>

#include "av/gst/gst_runtime.h"
#include "av/gst/rgb_rows.h"
#include "av/relay_protocol.h"

namespace orv::av::gst {
namespace {

constexpr std::uint32_t kLevelMaxAgeMs = 400;  // older measurements read as silence
// Opus bitrates in bits per second, for speech and for song mode.
constexpr int kVoiceBitrate = 32000, kSongBitrate = 128000;

std::string Description(std::uint16_t w, std::uint16_t h) {
  // 320×240 is 76800 pixels: that size or larger gets 400 kbit/s, a smaller one such as 160×120
  // gets 200 kbit/s.
  const int videoBitrate = w * h >= 320 * 240 ? 400000 : 200000;
  const std::string size = "width=" + std::to_string(w) + ",height=" + std::to_string(h);
  // The tee splits the picture: one branch runs through the valve, the VP8 encoder and the RTP
  // payloader to vnet, the other converts to RGB for vlocal. Leaky queues drop the oldest buffers
  // when full. The input volume comes before the level meter and the valve after it, so sound is
  // measured even while it is not sent. vin and ain are where Launch links the camera and the
  // microphone.
  return "videoconvert name=vin ! videoscale ! videorate ! video/x-raw,format=I420," + size +
         ",framerate=15/1,pixel-aspect-ratio=1/1 ! tee name=vt "
         "vt. ! queue max-size-buffers=3 leaky=downstream ! valve name=vvalve ! "
         "vp8enc deadline=1 cpu-used=8 end-usage=cbr threads=1 lag-in-frames=0 keyframe-max-dist=15 target-bitrate=" +
         std::to_string(videoBitrate) +
         " ! rtpvp8pay pt=96 mtu=1200 ! appsink name=vnet sync=false async=false max-buffers=200 drop=true "
         "vt. ! queue max-size-buffers=2 leaky=downstream ! videoconvert ! video/x-raw,format=RGB ! "
         "appsink name=vlocal sync=false async=false max-buffers=2 drop=true "
         "audioconvert name=ain ! audioresample ! audio/x-raw,format=S16LE,rate=48000,channels=1 ! "
         "volume name=invol ! level name=level interval=50000000 post-messages=true ! valve name=avalve ! "
         "opusenc name=aenc bitrate=32000 frame-size=20 ! rtpopuspay pt=97 mtu=1200 ! "
         "appsink name=anet sync=false async=false max-buffers=200 drop=true";
}

// Turns a member function into the plain function pointer appsink expects; the sender arrives as
// the user data.
template <void (MediaSender::*Method)(GstElement*)>
GstFlowReturn SampleThunk(GstAppSink* sink, gpointer self) {
  (static_cast<MediaSender*>(self)->*Method)(GST_ELEMENT(sink));
  return GST_FLOW_OK;
}

}  // namespace

MediaSender::MediaSender(std::shared_ptr<MediaDevices> devices, std::uint16_t width, std::uint16_t height)
    : devices_(std::move(devices)), width_(width), height_(height) {}

MediaSender::~MediaSender() {
  Stop();
  handler_.set(nullptr);
}

std::int32_t MediaSender::Level() const {
  // Muted sound reads as silence even though the meter keeps measuring it.
  if (!audioSent_.load()) return 0;
  if (NowMs() - levelAt_.load() > kLevelMaxAgeMs) return 0;
  return level_.load();
}

void MediaSender::Connect(std::int32_t userId, std::uint32_t ip, std::uint16_t port) {
  std::lock_guard lock(mutex_);
  // A link that fails to open is dropped and its reason kept; the pipeline still starts, so the
  // local preview works while nothing is sent.
  auto link = std::make_shared<UdpLink>(UdpLink::Role::kPublisher, userId, proof_, ip, port);
  std::string error;
  if (!link->Open(&error)) {
    lastError_ = error;
    link.reset();
  }
  userId_ = userId;
  {
    // OnNetSample copies sending_ under linkMutex_, so a Send in progress keeps its own reference
    // while the link is replaced here.
    std::lock_guard l(linkMutex_);
    sending_ = link;
  }
  link_ = std::move(link);
  EnsureRunning();
}

void MediaSender::StartLocal() {
  std::lock_guard lock(mutex_);
  localDelivery_ = true;
  EnsureRunning();
}

void MediaSender::Stop() {
  std::lock_guard lock(mutex_);
  localDelivery_ = false;
  if (pipeline_) pipeline_->Stop();  // the streaming threads end here
  pipeline_.reset();
  {
    std::lock_guard l(linkMutex_);
    // The link is released only after the pipeline stopped, so no streaming thread is still
    // sending on it.
    sending_.reset();
  }
  link_.reset();
  level_ = 0;
}

void MediaSender::Select(const std::string& deviceName) {
  std::lock_guard lock(mutex_);
  // The same name changes nothing; without a pipeline the name is only stored for the next launch.
  if (deviceName == deviceName_) return;
  deviceName_ = deviceName;
  if (!pipeline_) return;
  pipeline_->Stop();  // capture again from the new camera
  pipeline_.reset();
  EnsureRunning();
}

void MediaSender::SetSendState(bool videoOn, bool audioOn) {
  std::lock_guard lock(mutex_);
  videoOn_ = videoOn;
  audioOn_ = audioOn;
  // An atomic copy of the audio state, so Level can read it without mutex_.
  audioSent_ = audioOn;
  ApplySendState();
}

void MediaSender::SetSongMode(bool song) {
  std::lock_guard lock(mutex_);
  song_ = song;
  ApplySongMode();
}

std::string MediaSender::LastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}

void MediaSender::SetTestPattern(const std::string& pattern) {
  std::lock_guard lock(mutex_);
  if (!pipeline_) return;
  if (GstElement* cam = pipeline_->Element("camera")) {
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(cam), "pattern")) {
      gst_util_set_object_arg(G_OBJECT(cam), "pattern", pattern.c_str());
    }
  }
}

void MediaSender::ApplySendState() {
  if (!pipeline_) return;
  // A dropping valve discards the buffers before they reach the encoder.
  if (GstElement* v = pipeline_->Element("vvalve")) g_object_set(v, "drop", videoOn_ ? FALSE : TRUE, nullptr);
  if (GstElement* a = pipeline_->Element("avalve")) g_object_set(a, "drop", audioOn_ ? FALSE : TRUE, nullptr);
}

void MediaSender::ApplySongMode() {
  if (!pipeline_) return;
  if (GstElement* enc = pipeline_->Element("aenc")) {
    // Music: generic coding at a high rate; speech: the voice mode.
    gst_util_set_object_arg(G_OBJECT(enc), "audio-type", song_ ? "generic" : "voice");
    g_object_set(enc, "bitrate", song_ ? kSongBitrate : kVoiceBitrate, nullptr);
  }
}

bool MediaSender::EnsureRunning() {
  if (pipeline_) return true;
  std::string error;
  if (Launch(false, &error)) return true;
  // A camera or microphone that cannot be opened (taken by another program,
  // unplugged) leaves their stand-ins (the test picture, and silence unless
  // the test tone was asked for), so that sending still works.
  std::fprintf(stderr, "media sender: %s; using the stand-ins of camera and microphone\n", error.c_str());
  if (Launch(true, &error)) return true;
  lastError_ = error;
  std::fprintf(stderr, "media sender: %s\n", error.c_str());
  return false;
}

bool MediaSender::Launch(bool synthetic, std::string* error) {
  auto p = std::make_unique<Pipeline>();
  if (!p->Build(Description(width_, height_), error)) return false;
  // The element is named camera so that SetTestPattern can find it.
  GstElement* camera = devices_->CreateCamera(synthetic ? MediaDevices::kTestCamera : deviceName_);
  gst_object_set_name(GST_OBJECT(camera), "camera");
  if (!p->AddSource(camera, "vin") || !p->AddSource(devices_->CreateMicrophone(synthetic), "ain")) {
    *error = "the camera or microphone could not be linked";
    return false;
  }
  GstAppSinkCallbacks net{};
  net.new_sample = &SampleThunk<&MediaSender::OnNetSample>;
  gst_app_sink_set_callbacks(GST_APP_SINK(p->Element("vnet")), &net, this, nullptr);
  // Both network sinks share one callback table; OnNetSample sends each packet whether it is
  // picture or sound.
  gst_app_sink_set_callbacks(GST_APP_SINK(p->Element("anet")), &net, this, nullptr);
  GstAppSinkCallbacks local{};
  local.new_sample = &SampleThunk<&MediaSender::OnLocalSample>;
  gst_app_sink_set_callbacks(GST_APP_SINK(p->Element("vlocal")), &local, this, nullptr);
  p->OnMessage([this](GstMessage* m) { OnMessage(m); });
  // -1 forces the first level message to apply the recording volume.
  appliedVolume_ = -1.0;
  // pipeline_ is stored first because ApplySendState and ApplySongMode read it; they run before
  // Play, so the first buffers already follow the settings.
  pipeline_ = std::move(p);
  ApplySendState();
  ApplySongMode();
  if (pipeline_->Play(error)) return true;
  // Play fills the error itself when it fails.
  pipeline_.reset();
  return false;
}

void MediaSender::OnMessage(GstMessage* m) {
  if (auto peak = LevelPeak(m)) {
    level_ = *peak;
    levelAt_ = NowMs();
    // The input volume of the recording channel follows the sound settings.
    const double volume = devices_->RecordingVolume();
    if (volume != appliedVolume_.exchange(volume)) {
      // The message comes from the level element; the volume element is found by name in its
      // parent bin, and no lock is taken here.
      GstElement* invol = GST_ELEMENT(GST_MESSAGE_SRC(m));  // the level element
      if (GstObject* parent = gst_object_get_parent(GST_OBJECT(invol))) {
        if (GstElement* vol = gst_bin_get_by_name(GST_BIN(parent), "invol")) {
          g_object_set(vol, "volume", volume, nullptr);
          gst_object_unref(vol);
        }
        gst_object_unref(parent);
      }
    }
  } else if (auto error = ErrorText(m)) {
    std::fprintf(stderr, "media sender: %s\n", error->c_str());
  }
}

void MediaSender::OnNetSample(GstElement* sink) {
  GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink));
  if (!sample) return;
  std::shared_ptr<UdpLink> link;
  {
    std::lock_guard l(linkMutex_);
    // The link is copied under the lock and used outside it, so a send never holds linkMutex_.
    link = sending_;
  }
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstMapInfo map;
  if (link && buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    // Each mapped buffer is one RTP packet of at most the payloader's 1200-byte MTU.
    link->Send(std::span<const std::uint8_t>(map.data, map.size));
    gst_buffer_unmap(buffer, &map);
  }
  gst_sample_unref(sample);
}

void MediaSender::OnLocalSample(GstElement* sink) {
  GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink));
  if (!sample) return;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstMapInfo map;
  // Preview frames reach the handler only between StartLocal and Stop.
  if (localDelivery_.load() && handler_.has() && buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    if (auto rgb = PackedRgb(map.data, map.size, width_, height_)) {
      handler_.call(Frame::make(Frame::kLocalFrame, userId_.load(), width_, height_, *rgb, NowMs()));
    }
    gst_buffer_unmap(buffer, &map);
  }
  gst_sample_unref(sample);
}

}  // namespace orv::av::gst
