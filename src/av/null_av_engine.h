#pragma once
// An engine that captures, sends and plays nothing. Its objects remember what
// they were told, so that tests (and a build without media support) can run
// the windows and check the calls: e.g. the last SetSendState of a sender.
// Tests can also push pictures into a frame handler with deliver().
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "av/av_engine.h"

namespace orv::av {

// State shared by the null senders and receivers.
class NullMediaObject {
 public:
  // Names of the operations called so far, in order ("Connect", "Start", ...).
  std::vector<std::string> calls() const;
  void clearCalls();
  bool connected() const;
  std::int32_t connectedUserId() const;
  std::uint32_t connectedIp() const;
  std::uint16_t connectedPort() const;
  // The last session proof given (not listed among the calls).
  MediaProof proof() const;
  bool hasFrameHandler() const;
  // The level GetValue reports (0 until set).
  void setLevel(std::int32_t level);
  // Calls the frame handler, if one is set, as the engine would (any thread).
  void deliver(const Frame& frame);

 protected:
  NullMediaObject() = default;
  ~NullMediaObject() = default;
  void record(const char* operation);
  void setHandler(FrameHandler handler);
  void connect(std::int32_t userId, std::uint32_t ip, std::uint16_t port);
  void setProof(MediaProof proof);
  void stop();
  std::int32_t level() const;

  mutable std::mutex mutex_;  // guards everything below except the handler

 private:
  std::vector<std::string> calls_;
  bool connected_ = false;
  std::int32_t userId_ = 0;
  std::uint32_t ip_ = 0;
  std::uint16_t port_ = 0;
  MediaProof proof_;
  std::int32_t level_ = 0;
  // Held while the handler runs, so that replacing it waits for a running call.
  mutable std::recursive_mutex handlerMutex_;
  FrameHandler handler_;
};

class NullRoomAvSender final : public RoomAvSender, public NullMediaObject {
 public:
  struct SendState {
    std::uint8_t videoOn = 0;
    std::uint8_t audioOn = 0;
    bool operator==(const SendState&) const = default;
  };

  std::int32_t GetValue() const override;
  void SetFrameHandler(FrameHandler handler) override;
  void SetSessionProof(MediaProof proof) override { setProof(proof); }
  void Connect(std::int32_t userId, std::uint32_t ip, std::uint16_t port) override;
  void Stop() override;
  void ShowSettings() override;
  void Select(const std::string& deviceName) override;
  void SetSendState(std::uint8_t videoOn, std::uint8_t audioOn) override;
  void SetSongMode(std::uint8_t songMode) override;
  void Start() override;

  // The last SetSendState; none before the first.
  std::optional<SendState> sendState() const;
  std::uint8_t songMode() const;
  std::string selectedDevice() const;
  // True between Start and Stop.
  bool started() const;
  int settingsShown() const;

 private:
  std::optional<SendState> sendState_;
  std::uint8_t songMode_ = 0;
  std::string selectedDevice_;
  bool started_ = false;
  int settingsShown_ = 0;
};

class NullRoomAvReceiver final : public RoomAvReceiver, public NullMediaObject {
 public:
  std::uint16_t GetValue() const override;
  void SetFrameHandler(FrameHandler handler) override;
  void SetSessionProof(MediaProof proof) override { setProof(proof); }
  void Connect(std::int32_t userId, std::uint32_t ip, std::uint16_t port) override;
  void Stop() override;
  void Apply() override;
  void Reset() override;
  void SetDelay(std::int32_t milliseconds) override;

  // The last SetDelay; none before the first.
  std::optional<std::int32_t> delay() const;

 private:
  std::optional<std::int32_t> delay_;
};

class NullImAvSender final : public ImAvSender, public NullMediaObject {
 public:
  std::int32_t GetValue() const override;
  void SetSessionProof(MediaProof proof) override { setProof(proof); }
  void SetFrameHandler(FrameHandler handler) override;
  void Connect(std::int32_t userId, std::uint32_t ip, std::uint16_t port) override;
  void Stop() override;
  void Select(const std::string& deviceName) override;

  std::string selectedDevice() const;

 private:
  std::string selectedDevice_;
};

class NullImAvReceiver final : public ImAvReceiver, public NullMediaObject {
 public:
  std::int32_t GetValue() const override;
  void SetSessionProof(MediaProof proof) override { setProof(proof); }
  void SetFrameHandler(FrameHandler handler) override;
  void Connect(std::int32_t userId, std::uint32_t ip, std::uint16_t port) override;
  void Stop() override;
};

// Devices the null engine pretends to have; none by default.
struct NullDevices {
  std::vector<std::string> cameras;
  std::vector<std::string> soundInputs;
};

class NullAvEngine final : public AvEngine {
 public:
  // `failure`: why no real engine runs (the program's fallback); empty for tests.
  explicit NullAvEngine(NullDevices devices = {}, std::string failure = {});
  ~NullAvEngine() override;

  // Not running: nothing is captured, sent or played.
  DeviceReport Devices() const override;
  std::shared_ptr<VideoDeviceList> GetVideoDrvList() override;
  std::shared_ptr<AudioChannelList> GetAudioDrvList() override;
  std::shared_ptr<RoomAvSender> CreateOrvAvSender() override;
  std::shared_ptr<RoomAvReceiver> CreateOrvAvReceiver() override;
  std::shared_ptr<ImAvSender> CreateImAvSender() override;
  std::shared_ptr<ImAvReceiver> CreateImAvReceiver() override;

  // The objects created so far that are still referenced, oldest first.
  std::vector<std::shared_ptr<NullRoomAvSender>> roomSenders() const;
  std::vector<std::shared_ptr<NullRoomAvReceiver>> roomReceivers() const;
  std::vector<std::shared_ptr<NullImAvSender>> imSenders() const;
  std::vector<std::shared_ptr<NullImAvReceiver>> imReceivers() const;

 private:
  struct Sound;  // channel selection and volumes, shared by all audio lists
  NullDevices devices_;
  std::string failure_;
  std::shared_ptr<Sound> sound_;
  std::vector<std::weak_ptr<NullRoomAvSender>> roomSenders_;
  std::vector<std::weak_ptr<NullRoomAvReceiver>> roomReceivers_;
  std::vector<std::weak_ptr<NullImAvSender>> imSenders_;
  std::vector<std::weak_ptr<NullImAvReceiver>> imReceivers_;
};

}  // namespace orv::av
