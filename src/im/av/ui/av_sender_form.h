#pragma once
// TfrmAvSenderForm: the own camera in an IM video call (inside pnl_l). It owns
// the IM sender of the engine: Start sends the own sound and picture to the
// relay port, and the local pictures come back to the panel; destroying the
// panel stops the sender and releases it.
#include <memory>
#include <string>

#include "av/av_engine.h"
#include "im/av/ui/av_video_panel.h"

namespace orv::im {

class TfrmAvSenderForm final : public TAvVideoPanel {
  Q_OBJECT

 public:
  TfrmAvSenderForm(const std::shared_ptr<av::AvEngine>& engine, QWidget* parent);
  ~TfrmAvSenderForm() override;

  void Start(std::int32_t ownUserId, std::uint32_t serverIp, std::uint16_t port, av::MediaProof proof);
  // The own input sound level (0 without a sender).
  std::int32_t Level() const;
  // Switches the camera (a name of the video driver list).
  void SelectCamera(const std::string& name);
  bool HasSender() const { return sender_ != nullptr; }

 private:
  std::shared_ptr<av::ImAvSender> sender_;
};

}  // namespace orv::im
