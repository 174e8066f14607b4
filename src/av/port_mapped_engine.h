#pragma once
// An engine with its media ports carried elsewhere, for tests and demos: the
// room login names the relay's fixed ports (20101 …), while a relay in the
// same process serves each of them on a free port. Every Connect goes to the
// mapped port; everything else is the wrapped engine's.
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "av/av_engine.h"

namespace orv::av {

using MediaPortMap = std::function<std::uint16_t(std::uint16_t)>;

// What every stream of the engine has: the level, the pictures, the proof of
// the session, and Connect, whose port is the one carried elsewhere.
template <class Stream>
class PortMapped : public Stream {
 public:
  PortMapped(std::shared_ptr<Stream> inner, MediaPortMap map) : inner_(std::move(inner)), map_(std::move(map)) {}
  decltype(std::declval<const Stream&>().GetValue()) GetValue() const override { return inner_->GetValue(); }
  void SetFrameHandler(FrameHandler h) override { inner_->SetFrameHandler(std::move(h)); }
  void SetSessionProof(MediaProof proof) override { inner_->SetSessionProof(proof); }
  void Connect(std::int32_t userId, std::uint32_t ip, std::uint16_t port) override {
    inner_->Connect(userId, ip, map_(port));
  }
  void Stop() override { inner_->Stop(); }

 protected:
  std::shared_ptr<Stream> inner_;

 private:
  MediaPortMap map_;
};

class PortMappedSender final : public PortMapped<RoomAvSender> {
 public:
  using PortMapped::PortMapped;
  void ShowSettings() override { inner_->ShowSettings(); }
  void Select(const std::string& name) override { inner_->Select(name); }
  void SetSendState(std::uint8_t v, std::uint8_t a) override { inner_->SetSendState(v, a); }
  void SetSongMode(std::uint8_t m) override { inner_->SetSongMode(m); }
  void Start() override { inner_->Start(); }
  RoomAvSender& Inner() { return *inner_; }
};

class PortMappedReceiver final : public PortMapped<RoomAvReceiver> {
 public:
  using PortMapped::PortMapped;
  void Apply() override { inner_->Apply(); }
  void Reset() override { inner_->Reset(); }
  void SetDelay(std::int32_t ms) override { inner_->SetDelay(ms); }
};

// The IM call's sender and receiver: the video start (4304) names the
// relay's fixed IM ports (20300 …), carried the same way.
class PortMappedImSender final : public PortMapped<ImAvSender> {
 public:
  using PortMapped::PortMapped;
  void Select(const std::string& name) override { inner_->Select(name); }
};

using PortMappedImReceiver = PortMapped<ImAvReceiver>;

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
