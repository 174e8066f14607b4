#pragma once
// An engine with its media ports carried elsewhere, for tests and demos: the
// room login names the relay's fixed ports (20101 …), while a relay in the
// same process serves each of them on a free port. Every Connect goes to the
// mapped port; everything else is the wrapped engine's.
#include <functional>
#include <memory>

#include "av/av_engine.h"

namespace orv::av {

using MediaPortMap = std::function<std::uint16_t(std::uint16_t)>;

class PortMappedSender final : public RoomAvSender {
 public:
  PortMappedSender(std::shared_ptr<RoomAvSender> inner, MediaPortMap map)
      : inner_(std::move(inner)), map_(std::move(map)) {}
  std::int32_t GetValue() const override { return inner_->GetValue(); }
  void SetFrameHandler(FrameHandler h) override { inner_->SetFrameHandler(std::move(h)); }
  void SetSessionProof(MediaProof proof) override { inner_->SetSessionProof(proof); }
  void Connect(std::int32_t userId, std::uint32_t ip, std::uint16_t port) override {
    inner_->Connect(userId, ip, map_(port));
  }
  void Stop() override { inner_->Stop(); }
  void ShowSettings() override { inner_->ShowSettings(); }
  void Select(const std::string& name) override { inner_->Select(name); }
  void SetSendState(std::uint8_t v, std::uint8_t a) override { inner_->SetSendState(v, a); }
  void SetSongMode(std::uint8_t m) override { inner_->SetSongMode(m); }
  void Start() override { inner_->Start(); }
  RoomAvSender& Inner() { return *inner_; }

 private:
  std::shared_ptr<RoomAvSender> inner_;
  MediaPortMap map_;
};

class PortMappedReceiver final : public RoomAvReceiver {
 public:
  PortMappedReceiver(std::shared_ptr<RoomAvReceiver> inner, MediaPortMap map)
      : inner_(std::move(inner)), map_(std::move(map)) {}
  std::uint16_t GetValue() const override { return inner_->GetValue(); }
  void SetFrameHandler(FrameHandler h) override { inner_->SetFrameHandler(std::move(h)); }
  void SetSessionProof(MediaProof proof) override { inner_->SetSessionProof(proof); }
  void Connect(std::int32_t userId, std::uint32_t ip, std::uint16_t port) override {
    inner_->Connect(userId, ip, map_(port));
  }
  void Stop() override { inner_->Stop(); }
  void Apply() override { inner_->Apply(); }
  void Reset() override { inner_->Reset(); }
  void SetDelay(std::int32_t ms) override { inner_->SetDelay(ms); }

 private:
  std::shared_ptr<RoomAvReceiver> inner_;
  MediaPortMap map_;
};

// The IM call's sender and receiver: the video start (4304) names the
// relay's fixed IM ports (20300 …), carried the same way.
class PortMappedImSender final : public ImAvSender {
 public:
  PortMappedImSender(std::shared_ptr<ImAvSender> inner, MediaPortMap map)
      : inner_(std::move(inner)), map_(std::move(map)) {}
  std::int32_t GetValue() const override { return inner_->GetValue(); }
  void SetFrameHandler(FrameHandler h) override { inner_->SetFrameHandler(std::move(h)); }
  void SetSessionProof(MediaProof proof) override { inner_->SetSessionProof(proof); }
  void Connect(std::int32_t userId, std::uint32_t ip, std::uint16_t port) override {
    inner_->Connect(userId, ip, map_(port));
  }
  void Stop() override { inner_->Stop(); }
  void Select(const std::string& name) override { inner_->Select(name); }

 private:
  std::shared_ptr<ImAvSender> inner_;
  MediaPortMap map_;
};

class PortMappedImReceiver final : public ImAvReceiver {
 public:
  PortMappedImReceiver(std::shared_ptr<ImAvReceiver> inner, MediaPortMap map)
      : inner_(std::move(inner)), map_(std::move(map)) {}
  std::int32_t GetValue() const override { return inner_->GetValue(); }
  void SetFrameHandler(FrameHandler h) override { inner_->SetFrameHandler(std::move(h)); }
  void SetSessionProof(MediaProof proof) override { inner_->SetSessionProof(proof); }
  void Connect(std::int32_t userId, std::uint32_t ip, std::uint16_t port) override {
    inner_->Connect(userId, ip, map_(port));
  }
  void Stop() override { inner_->Stop(); }

 private:
  std::shared_ptr<ImAvReceiver> inner_;
  MediaPortMap map_;
};

class PortMappedEngine final : public AvEngine {
 public:
  PortMappedEngine(std::shared_ptr<AvEngine> inner, MediaPortMap map)
      : inner_(std::move(inner)), map_(std::move(map)) {}
  std::shared_ptr<VideoDeviceList> GetVideoDrvList() override { return inner_->GetVideoDrvList(); }
  std::shared_ptr<AudioChannelList> GetAudioDrvList() override { return inner_->GetAudioDrvList(); }
  std::shared_ptr<RoomAvSender> CreateOrvAvSender() override {
    return std::make_shared<PortMappedSender>(inner_->CreateOrvAvSender(), map_);
  }
  std::shared_ptr<RoomAvReceiver> CreateOrvAvReceiver() override {
    return std::make_shared<PortMappedReceiver>(inner_->CreateOrvAvReceiver(), map_);
  }
  std::shared_ptr<ImAvSender> CreateImAvSender() override {
    return std::make_shared<PortMappedImSender>(inner_->CreateImAvSender(), map_);
  }
  std::shared_ptr<ImAvReceiver> CreateImAvReceiver() override {
    return std::make_shared<PortMappedImReceiver>(inner_->CreateImAvReceiver(), map_);
  }

 private:
  std::shared_ptr<AvEngine> inner_;
  MediaPortMap map_;
};

}  // namespace orv::av
