#pragma once
// The sending half of the engine, for rooms (176 × 144) and IM video
// (320 × 240): camera and microphone (or their synthetic stand-ins), VP8 and
// Opus in RTP, sent through a UdpLink to the media relay; the local pictures
// go to the frame handler while local delivery is on.
//
//   camera → scale/rate → tee ┬→ valve(picture) → vp8enc → rtpvp8pay → link
//                              └→ RGB → local frame handler
//   microphone → 48 kHz mono → volume(input) → level → valve(sound) → opusenc → rtpopuspay → link
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "av/gst/handler_slot.h"
#include "av/gst/media_devices.h"
#include "av/gst/pipeline.h"
#include "av/gst/udp_link.h"

namespace orv::av::gst {

class MediaSender {
 public:
  MediaSender(std::shared_ptr<MediaDevices> devices, std::uint16_t width, std::uint16_t height);
  ~MediaSender();  // Stop(); no handler runs afterwards
  MediaSender(const MediaSender&) = delete;
  MediaSender& operator=(const MediaSender&) = delete;

  std::int32_t Level() const;
  void SetFrameHandler(FrameHandler handler) { handler_.set(std::move(handler)); }
  // Sends to the relay at ip:port as `userId` (capture starts if it was off).
  // The proof the next Connect shows the relay.
  void SetProof(MediaProof proof) {
    std::lock_guard lock(mutex_);
    proof_ = proof;
  }
  void Connect(std::int32_t userId, std::uint32_t ip, std::uint16_t port);
  // Ends sending, capture and the local pictures.
  void Stop();
  void Select(const std::string& deviceName);
  void SetSendState(bool videoOn, bool audioOn);
  void SetSongMode(bool song);
  // Delivers the local pictures (capture starts if it was off).
  void StartLocal();

  // The last pipeline failure (empty when none), for diagnostics.
  std::string LastError() const;
  // The synthetic camera's picture ("smpte", "white", "black", …); benchmarks.
  void SetTestPattern(const std::string& pattern);

 private:
  bool EnsureRunning();  // mutex_ held
  // Builds and plays the pipeline; `synthetic`: the test camera and tone.
  bool Launch(bool synthetic, std::string* error);  // mutex_ held
  void ApplySendState();                            // mutex_ held
  void ApplySongMode();                             // mutex_ held
  void OnMessage(GstMessage* m);
  void OnNetSample(GstElement* sink);
  void OnLocalSample(GstElement* sink);

  std::shared_ptr<MediaDevices> devices_;
  const std::uint16_t width_, height_;
  HandlerSlot handler_;

  mutable std::mutex mutex_;  // everything below, except the atomics
  std::unique_ptr<Pipeline> pipeline_;
  std::shared_ptr<UdpLink> link_;
  std::string deviceName_;
  std::string lastError_;
  MediaProof proof_;
  bool videoOn_ = true, audioOn_ = true, song_ = false;

  std::mutex linkMutex_;  // link_ as the streaming threads read it
  std::shared_ptr<UdpLink> sending_;
  std::atomic<bool> localDelivery_{false};
  std::atomic<bool> audioSent_{true};
  std::atomic<std::int32_t> userId_{0};
  std::atomic<std::int32_t> level_{0};
  std::atomic<std::uint32_t> levelAt_{0};
  std::atomic<double> appliedVolume_{-1.0};
};

}  // namespace orv::av::gst
