/*
 * Builds the AvEngine interface on GStreamer. Each wrapper class forwards its calls to one
 * MediaSender or MediaReceiver core, fixing the picture size (176 × 144 in rooms, 320 × 240 in IM)
 * and, for receivers, the starting playback delay. Every object the engine creates shares the
 * engine's single MediaDevices. CreateAvEngine falls back to a NullAvEngine that carries the
 * failure reason, so it never returns null. SenderCore and ReceiverCore reach the cores of room
 * objects only.
 */
#include "av/gst/gst_av_engine.h"

#include <cstdlib>
#include <cstring>

#include "av/gst/gst_runtime.h"
#include "av/gst/media_devices.h"
#include "av/gst/media_receiver.h"
#include "av/gst/media_sender.h"
#include "av/null_av_engine.h"

namespace orv::av {
namespace {

using gst::MediaDevices;
using gst::MediaReceiver;
using gst::MediaSender;

// Rooms keep 2 s of playback buffer unless told otherwise; an IM call is a
// conversation and keeps little.
constexpr std::int32_t kRoomDelayMs = 2000;
// Given to each IM receiver core when it is constructed; IM receivers have no SetDelay to change
// it later.
constexpr std::int32_t kImDelayMs = 300;

class GstVideoDeviceList final : public VideoDeviceList {
 public:
  explicit GstVideoDeviceList(std::vector<std::string> names) : names_(std::move(names)) {}
  std::string GetName(int i) const override {
    // Negative or too-large indexes give an empty name, as the interface asks.
    return i >= 0 && i < Count() ? names_[static_cast<std::size_t>(i)] : std::string();
  }
  int Count() const override { return static_cast<int>(names_.size()); }

 private:
  std::vector<std::string> names_;
};

class GstAudioChannelList final : public AudioChannelList {
 public:
  // Holds the engine's shared MediaDevices, so channel settings made here reach the same object
  // that the senders and receivers use.
  explicit GstAudioChannelList(std::shared_ptr<MediaDevices> d) : d_(std::move(d)) {}
  int Count() const override { return d_->ChannelCount(); }
  std::string GetName(int i) const override { return d_->ChannelName(i); }
  bool IsSelected(int i) const override { return d_->IsSelected(i); }
  void SetSelected(int i, bool s) override { d_->SetSelected(i, s); }
  double GetVolume(int i) const override { return d_->Volume(i); }
  void SetVolume(int i, double v) override { d_->SetVolume(i, v); }
  std::uint16_t GetOutputVolume() const override { return d_->OutputVolume(); }
  void SetOutputVolume(std::uint16_t v) override { d_->SetOutputVolume(v); }

 private:
  std::shared_ptr<MediaDevices> d_;
};

class GstRoomSender final : public RoomAvSender {
 public:
  GstRoomSender(std::shared_ptr<MediaDevices> d, std::function<void(const std::string&)> settings)
      : core_(std::move(d), Frame::kRoomWidth, Frame::kRoomHeight), settings_(std::move(settings)) {}
  std::int32_t GetValue() const override { return core_.Level(); }
  void SetFrameHandler(FrameHandler h) override { core_.SetFrameHandler(std::move(h)); }
  void SetSessionProof(MediaProof proof) override { core_.SetProof(proof); }
  void Connect(std::int32_t u, std::uint32_t ip, std::uint16_t port) override { core_.Connect(u, ip, port); }
  void Stop() override { core_.Stop(); }
  // Passes the camera name last given to Select (empty before any Select) to the engine's
  // showSettings callback; without a callback nothing opens.
  void ShowSettings() override {
    if (settings_) settings_(camera_);
  }
  void Select(const std::string& name) override {
    camera_ = name;
    core_.Select(name);
  }
  // Any nonzero byte counts as on, so values 1 and 2 both switch sending on.
  void SetSendState(std::uint8_t v, std::uint8_t a) override { core_.SetSendState(v != 0, a != 0); }
  void SetSongMode(std::uint8_t s) override { core_.SetSongMode(s != 0); }
  // Start only begins local picture delivery through StartLocal; sending to the media server
  // begins with Connect.
  void Start() override { core_.StartLocal(); }
  MediaSender& core() { return core_; }

 private:
  MediaSender core_;
  std::function<void(const std::string&)> settings_;
  std::string camera_;
};

class GstRoomReceiver final : public RoomAvReceiver {
 public:
  explicit GstRoomReceiver(std::shared_ptr<MediaDevices> d)
      : core_(std::move(d), Frame::kRoomWidth, Frame::kRoomHeight, kRoomDelayMs) {}
  // The core's level is narrowed to the uint16 that the room receiver interface returns.
  std::uint16_t GetValue() const override { return static_cast<std::uint16_t>(core_.Level()); }
  void SetFrameHandler(FrameHandler h) override { core_.SetFrameHandler(std::move(h)); }
  void SetSessionProof(MediaProof proof) override { core_.SetProof(proof); }
  void Connect(std::int32_t u, std::uint32_t ip, std::uint16_t port) override { core_.Connect(u, ip, port); }
  void Stop() override { core_.Stop(); }
  void Apply() override { core_.Apply(); }
  void Reset() override { core_.Reset(); }
  void SetDelay(std::int32_t ms) override { core_.SetDelay(ms); }
  MediaReceiver& core() { return core_; }

 private:
  MediaReceiver core_;
};

class GstImSender final : public ImAvSender {
 public:
  explicit GstImSender(std::shared_ptr<MediaDevices> d) : core_(std::move(d), Frame::kImWidth, Frame::kImHeight) {}
  std::int32_t GetValue() const override { return core_.Level(); }
  void SetFrameHandler(FrameHandler h) override { core_.SetFrameHandler(std::move(h)); }
  void SetSessionProof(MediaProof proof) override { core_.SetProof(proof); }
  // The own panel shows the camera for as long as the call sends.
  void Connect(std::int32_t u, std::uint32_t ip, std::uint16_t port) override {
    core_.Connect(u, ip, port);
    // The IM sender has no Start of its own, so local picture delivery is begun here, right after
    // Connect.
    core_.StartLocal();
  }
  void Stop() override { core_.Stop(); }
  void Select(const std::string& name) override { core_.Select(name); }

 private:
  MediaSender core_;
};

class GstImReceiver final : public ImAvReceiver {
 public:
  explicit GstImReceiver(std::shared_ptr<MediaDevices> d)
      : core_(std::move(d), Frame::kImWidth, Frame::kImHeight, kImDelayMs) {}
  std::int32_t GetValue() const override { return core_.Level(); }
  void SetFrameHandler(FrameHandler h) override { core_.SetFrameHandler(std::move(h)); }
  void SetSessionProof(MediaProof proof) override { core_.SetProof(proof); }
  void Connect(std::int32_t u, std::uint32_t ip, std::uint16_t port) override { core_.Connect(u, ip, port); }
  void Stop() override { core_.Stop(); }

 private:
  MediaReceiver core_;
};

// synthetic takes precedence over testDevices: with both set the mode is kSynthetic, and with
// neither set it is kMachine.
MediaDevices::Mode DeviceMode(const GstEngineOptions& o) {
  if (o.synthetic) return MediaDevices::Mode::kSynthetic;
  return o.testDevices ? MediaDevices::Mode::kTestInputs : MediaDevices::Mode::kMachine;
}

class GstAvEngine final : public AvEngine {
 public:
  explicit GstAvEngine(GstEngineOptions o)
      : options_(std::move(o)), devices_(std::make_shared<MediaDevices>(DeviceMode(options_))) {}
  DeviceReport Devices() const override {
    DeviceReport r;
    // An object of this class exists only after GStreamer started, so running is set
    // unconditionally and failure stays empty.
    r.running = true;
    r.camera = devices_->HasCamera();
    r.microphone = devices_->HasMicrophone();
    r.speaker = devices_->HasSpeaker();
    r.testDevices = devices_->TestInputs();
    return r;
  }
  std::shared_ptr<VideoDeviceList> GetVideoDrvList() override {
    // The list holds a copy of the camera names taken at call time and does not follow later
    // device changes.
    return std::make_shared<GstVideoDeviceList>(devices_->CameraNames());
  }
  std::shared_ptr<AudioChannelList> GetAudioDrvList() override {
    return std::make_shared<GstAudioChannelList>(devices_);
  }
  std::shared_ptr<RoomAvSender> CreateOrvAvSender() override {
    // Each room sender gets its own copy of the showSettings callback.
    return std::make_shared<GstRoomSender>(devices_, options_.showSettings);
  }
  std::shared_ptr<RoomAvReceiver> CreateOrvAvReceiver() override { return std::make_shared<GstRoomReceiver>(devices_); }
  std::shared_ptr<ImAvSender> CreateImAvSender() override { return std::make_shared<GstImSender>(devices_); }
  std::shared_ptr<ImAvReceiver> CreateImAvReceiver() override { return std::make_shared<GstImReceiver>(devices_); }

 private:
  GstEngineOptions options_;
  std::shared_ptr<MediaDevices> devices_;
};

}  // namespace

std::unique_ptr<AvEngine> CreateGstAvEngine(GstEngineOptions options, std::string* error) {
  // GStreamer must start and every element must be present; otherwise `error`, when it is given,
  // receives the reason and no engine is returned.
  if (!gst::EnsureGstreamer(error)) return nullptr;
  const std::string missing = gst::MissingElements();
  if (!missing.empty()) {
    if (error) *error = "GStreamer elements missing: " + missing;
    return nullptr;
  }
  // Only the exact value "1" forces synthetic devices, whatever the options say; any other value
  // leaves the options as they are.
  const char* env = std::getenv("ORV_AV_SYNTHETIC");
  if (env && std::strcmp(env, "1") == 0) options.synthetic = true;
  return std::make_unique<GstAvEngine>(std::move(options));
}

std::unique_ptr<AvEngine> CreateAvEngine(GstEngineOptions options, std::string* error) {
  std::string why;
  // `why` collects the failure even when the caller passes no error pointer, so the fallback
  // engine can still carry the reason.
  if (auto engine = CreateGstAvEngine(std::move(options), &why)) return engine;
  if (error) *error = why;
  // An empty reason is replaced by a fixed message so that the fallback engine always has some
  // text.
  return std::make_unique<NullAvEngine>(NullDevices{}, why.empty() ? std::string("GStreamer cannot run") : why);
}

// dynamic_cast gives null for any sender not created by GstAvEngine, so callers must check the
// result before using it.
gst::MediaSender* SenderCore(RoomAvSender& sender) {
  auto* s = dynamic_cast<GstRoomSender*>(&sender);
  return s ? &s->core() : nullptr;
}

// As for SenderCore: null for receivers from any other engine.
gst::MediaReceiver* ReceiverCore(RoomAvReceiver& receiver) {
  auto* r = dynamic_cast<GstRoomReceiver*>(&receiver);
  return r ? &r->core() : nullptr;
}

}  // namespace orv::av
