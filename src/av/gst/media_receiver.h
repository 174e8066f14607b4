#pragma once
// The receiving half of the engine: subscribes at the media relay through a
// UdpLink and plays what arrives.
//
//   link → appsrc(VP8 RTP) → jitter buffer(delay) → vp8dec → RGB W×H → frame handler
//   link → appsrc(Opus RTP) → jitter buffer(delay) → opusdec → level → volume(output) → speaker
//
// The sinks keep time, so a picture or a sound plays the delay after it
// arrived. Apply drops the sound that arrived before it, Reset the pictures.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "av/gst/handler_slot.h"
#include "av/gst/media_devices.h"
#include "av/gst/pipeline.h"
#include "av/gst/udp_link.h"

typedef struct _GstPad GstPad;
typedef struct _GstPadProbeInfo GstPadProbeInfo;

namespace orv::av::gst {

class MediaReceiver {
 public:
  MediaReceiver(std::shared_ptr<MediaDevices> devices, std::uint16_t width, std::uint16_t height, std::int32_t delayMs);
  ~MediaReceiver();  // Stop(); no handler runs afterwards
  MediaReceiver(const MediaReceiver&) = delete;
  MediaReceiver& operator=(const MediaReceiver&) = delete;

  std::int32_t Level() const;
  void SetFrameHandler(FrameHandler handler) { handler_.set(std::move(handler)); }
  // The proof the next Connect shows the relay.
  void SetProof(MediaProof proof) {
    std::lock_guard lock(mutex_);
    proof_ = proof;
  }
  void Connect(std::int32_t userId, std::uint32_t ip, std::uint16_t port);
  void Stop();
  void Apply();
  void Reset();
  void SetDelay(std::int32_t milliseconds);
  std::string LastError() const;
  // The delay the picture sink plays with now (jitter buffer and decoding), in
  // milliseconds; none while not receiving.
  std::optional<std::int32_t> PlaybackDelayMs() const;

 private:
  void OnMessage(GstMessage* m);
  void OnVideoSample(GstElement* sink);
  void Push(const char* source, std::span<const std::uint8_t> packet);
  // Drops the buffers that arrived before the last Apply or Reset.
  static unsigned DropStale(GstPad* pad, GstPadProbeInfo* info, void* cutoff);
  void MarkNow(std::atomic<std::uint64_t>& cutoff);

  std::shared_ptr<MediaDevices> devices_;
  const std::uint16_t width_, height_;
  HandlerSlot handler_;

  mutable std::mutex mutex_;  // everything below, except the atomics
  std::unique_ptr<Pipeline> pipeline_;
  std::unique_ptr<UdpLink> link_;
  std::int32_t delayMs_;
  std::string lastError_;
  MediaProof proof_;
  GstElement* videoSource_ = nullptr;  // owned by the pipeline
  GstElement* audioSource_ = nullptr;

  std::atomic<std::int32_t> sourceUser_{0};  // whose stream the frames carry, as the relay says
  std::atomic<std::int32_t> level_{0};
  std::atomic<std::uint32_t> levelAt_{0};
  std::atomic<double> appliedVolume_{-1.0};
  std::atomic<std::uint64_t> soundCutoff_{0};    // running time of the last Apply
  std::atomic<std::uint64_t> pictureCutoff_{0};  // running time of the last Reset
};

}  // namespace orv::av::gst
