/*
 * Runs one GStreamer pipeline per Connect that turns the relay's RTP packets into RGB frames for
 * the frame handler and into sound for the speaker. Connect ends any running session, builds the
 * pipeline from a text description, adds the speaker, wires the picture callback, the stale-sound
 * probe and the bus handler, starts playing, and only then opens the UdpLink whose thread pushes
 * packets into the two appsrc elements. Stop takes them down in the reverse order, link first.
 * Level readings and output-volume changes ride on bus messages; Apply and Reset store a running
 * time below which later sound or pictures are dropped.
 */
#include "av/gst/media_receiver.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/base/gstbasesink.h>
#include <gst/gst.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "av/gst/gst_runtime.h"
#include "av/gst/rgb_rows.h"

namespace orv::av::gst {
namespace {

// The level element posts every 50 ms, so this is about eight missed readings.
constexpr std::uint32_t kLevelMaxAgeMs = 400;  // older measurements read as silence
constexpr std::int32_t kMaxDelayMs = 10000;

// Both branches share one appsrc setting, with do-timestamp stamping each packet as it arrives;
// both jitter buffers get the same latency. Video is scaled to exactly w×h RGB, and the chain ends
// at the audioconvert named aout, where Connect attaches the speaker.
std::string Description(std::uint16_t w, std::uint16_t h, std::int32_t delayMs) {
  const std::string latency = " latency=" + std::to_string(delayMs);
  const std::string src = "appsrc is-live=true do-timestamp=true format=time max-bytes=2000000 ";
  return src + "name=vsrc caps=application/x-rtp,media=video,clock-rate=90000,encoding-name=VP8,payload=96 ! " +
         "rtpjitterbuffer name=vjb" + latency +
         " ! rtpvp8depay ! vp8dec ! videoconvert ! videoscale ! video/x-raw,format=RGB,width=" + std::to_string(w) +
         ",height=" + std::to_string(h) + " ! appsink name=vout sync=true async=false max-buffers=4 drop=true " + src +
         "name=asrc caps=application/x-rtp,media=audio,clock-rate=48000,encoding-name=OPUS,payload=97 ! " +
         "rtpjitterbuffer name=ajb" + latency +
         " ! rtpopusdepay ! opusdec plc=true ! audioconvert ! audioresample ! "
         "audio/x-raw,format=S16LE,rate=48000,channels=1 ! level name=level interval=50000000 post-messages=true ! "
         "volume name=outvol ! audioconvert name=aout";
}

}  // namespace

MediaReceiver::MediaReceiver(std::shared_ptr<MediaDevices> devices, std::uint16_t width, std::uint16_t height,
                             std::int32_t delayMs)
    : devices_(std::move(devices)), width_(width), height_(height), delayMs_(delayMs) {}

MediaReceiver::~MediaReceiver() {
  Stop();
  handler_.set(nullptr);
}

std::int32_t MediaReceiver::Level() const {
  if (NowMs() - levelAt_.load() > kLevelMaxAgeMs) return 0;
  return level_.load();
}

void MediaReceiver::Connect(std::int32_t userId, std::uint32_t ip, std::uint16_t port) {
  // Stop takes mutex_ itself, so it must run before the lock below is taken.
  Stop();
  std::lock_guard lock(mutex_);
  auto p = std::make_unique<Pipeline>();
  std::string error;
  // The speaker is created only when Build succeeded, because of the short-circuit.
  bool ok = p->Build(Description(width_, height_, delayMs_), &error) && p->AddSink("aout", devices_->CreateSpeaker());
  if (ok) {
    videoSource_ = p->Element("vsrc");
    audioSource_ = p->Element("asrc");
    GstAppSinkCallbacks callbacks{};
    // A lambda without captures converts to the C callback; the receiver arrives through the
    // user-data pointer.
    callbacks.new_sample = [](GstAppSink* sink, gpointer self) {
      static_cast<MediaReceiver*>(self)->OnVideoSample(GST_ELEMENT(sink));
      return GST_FLOW_OK;
    };
    gst_app_sink_set_callbacks(GST_APP_SINK(p->Element("vout")), &callbacks, this, nullptr);
    GstPad* levelPad = gst_element_get_static_pad(p->Element("level"), "sink");
    // The probe sits on the level element's input, so dropped sound reaches neither the meter nor
    // the speaker; it reads the atomic member through the pointer it is given.
    gst_pad_add_probe(levelPad, GST_PAD_PROBE_TYPE_BUFFER,
                      reinterpret_cast<GstPadProbeCallback>(&MediaReceiver::DropStale), &soundCutoff_, nullptr);
    gst_object_unref(levelPad);
    p->OnMessage([this](GstMessage* m) { OnMessage(m); });
    // -1 never equals a volume in 0 … 1, so the first level message applies the output volume to
    // the new pipeline.
    appliedVolume_ = -1.0;
    // The cutoffs are cleared because a running time taken from the previous pipeline does not
    // apply to this one.
    soundCutoff_ = 0;
    pictureCutoff_ = 0;
    ok = p->Play(&error);
  }
  if (ok) {
    // The link opens only after the pipeline plays; pipeline_ is stored before Open, so a failed
    // Open can still stop it below.
    auto link = std::make_unique<UdpLink>(UdpLink::Role::kReceiver, userId, proof_, ip, port);
    link->OnVideo([this](std::span<const std::uint8_t> d) { Push("vsrc", d); });
    link->OnAudio([this](std::span<const std::uint8_t> d) { Push("asrc", d); });
    link->OnSource([this](std::int32_t user) { sourceUser_ = user; });
    pipeline_ = std::move(p);
    ok = link->Open(&error);
    if (ok) link_ = std::move(link);
  }
  // On failure the reason is kept for LastError and the pipeline is taken down; link_ stays null,
  // so no thread pushes packets.
  if (!ok) {
    lastError_ = error;
    std::fprintf(stderr, "media receiver: %s\n", error.c_str());
    if (pipeline_) pipeline_->Stop();
    pipeline_.reset();
  }
}

void MediaReceiver::Stop() {
  std::lock_guard lock(mutex_);
  link_.reset();  // its thread, which pushes into the pipeline, ends first
  if (pipeline_) pipeline_->Stop();
  pipeline_.reset();
  // With the sources cleared, a Push that still arrives returns without doing anything.
  videoSource_ = audioSource_ = nullptr;
  level_ = 0;
  sourceUser_ = 0;
}

void MediaReceiver::Push(const char* source, std::span<const std::uint8_t> packet) {
  // Runs on the link's thread, which Stop ends before the pipeline goes.
  GstElement* target = source[0] == 'v' ? videoSource_ : audioSource_;
  if (!target) return;
  // The packet is copied into a new buffer, and push_buffer takes ownership of it.
  GstBuffer* buffer = gst_buffer_new_memdup(packet.data(), packet.size());
  gst_app_src_push_buffer(GST_APP_SRC(target), buffer);
}

void MediaReceiver::MarkNow(std::atomic<std::uint64_t>& cutoff) {
  std::lock_guard lock(mutex_);
  if (!pipeline_) return;
  // When the pipeline has no running time, the previous cutoff stays.
  if (auto now = pipeline_->RunningTime()) cutoff = *now;
}

void MediaReceiver::Apply() {
  level_ = 0;
  // A zero timestamp makes Level read silence until a new measurement arrives.
  levelAt_ = 0;
  MarkNow(soundCutoff_);
}

void MediaReceiver::Reset() { MarkNow(pictureCutoff_); }

// Only buffers with a valid timestamp below the cutoff are dropped: after an Apply at 5 s running
// time, sound stamped 4.9 s is dropped and 5.1 s plays. Buffers without a timestamp pass.
unsigned MediaReceiver::DropStale(GstPad*, GstPadProbeInfo* info, void* cutoff) {
  GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
  const auto limit = static_cast<std::atomic<std::uint64_t>*>(cutoff)->load();
  if (buffer && GST_BUFFER_PTS_IS_VALID(buffer) && GST_BUFFER_PTS(buffer) < limit) return GST_PAD_PROBE_DROP;
  return GST_PAD_PROBE_OK;
}

void MediaReceiver::SetDelay(std::int32_t milliseconds) {
  std::lock_guard lock(mutex_);
  // The delay is clamped to 0 … 10000 ms (15000 becomes 10000, -5 becomes 0) and stored even while
  // stopped, so the next Connect builds with it.
  delayMs_ = std::clamp(milliseconds, 0, kMaxDelayMs);
  if (!pipeline_) return;
  for (const char* name : {"vjb", "ajb"}) {
    if (GstElement* jb = pipeline_->Element(name)) g_object_set(jb, "latency", static_cast<guint>(delayMs_), nullptr);
  }
  // Nobody pops the bus to act on the jitter buffers' latency messages.
  pipeline_->RecalculateLatency();
}

std::optional<std::int32_t> MediaReceiver::PlaybackDelayMs() const {
  std::lock_guard lock(mutex_);
  GstElement* sink = pipeline_ ? pipeline_->Element("vout") : nullptr;
  if (!sink) return std::nullopt;
  // The sink's latency in nanoseconds, truncated to whole milliseconds.
  return static_cast<std::int32_t>(gst_base_sink_get_latency(GST_BASE_SINK(sink)) / GST_MSECOND);
}

std::string MediaReceiver::LastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}

void MediaReceiver::OnMessage(GstMessage* m) {
  if (auto peak = LevelPeak(m)) {
    level_ = *peak;
    levelAt_ = NowMs();
    // 0 … 65535 maps to 0 … 1, e.g. 32768 gives about 0.5.
    const double volume = devices_->OutputVolume() / 65535.0;
    // exchange stores the new volume and returns the old one, so the volume element is touched
    // only when the setting changed.
    if (volume != appliedVolume_.exchange(volume)) {
      // The volume element is found through the level element's parent bin, not through pipeline_,
      // so this bus handler takes no lock.
      if (GstObject* parent = gst_object_get_parent(GST_MESSAGE_SRC(m))) {
        if (GstElement* vol = gst_bin_get_by_name(GST_BIN(parent), "outvol")) {
          g_object_set(vol, "volume", volume, nullptr);
          gst_object_unref(vol);
        }
        gst_object_unref(parent);
      }
    }
  } else if (auto error = ErrorText(m)) {
    std::fprintf(stderr, "media receiver: %s\n", error->c_str());
  }
}

void MediaReceiver::OnVideoSample(GstElement* sink) {
  GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink));
  if (!sample) return;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstMapInfo map;
  // A stale picture is released without calling the handler.
  const bool stale = buffer && GST_BUFFER_PTS_IS_VALID(buffer) && GST_BUFFER_PTS(buffer) < pictureCutoff_.load();
  if (!stale && handler_.has() && buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    if (auto rgb = PackedRgb(map.data, map.size, width_, height_)) {
      // The frame carries the user the relay last named as the stream's source.
      handler_.call(Frame::make(Frame::kReceivedFrame, sourceUser_.load(), width_, height_, *rgb, NowMs()));
    }
    gst_buffer_unmap(buffer, &map);
  }
  gst_sample_unref(sample);
}

}  // namespace orv::av::gst
