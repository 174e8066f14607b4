#pragma once
// TfrmAvRecvForm: the friend's picture in an IM video call (inside pnl_d). It
// owns the IM receiver of the engine: Start receives the friend's stream from
// the relay port; every picture is shown with its contrast raised by 30.
// Destroying the panel stops the receiver and releases it.
#include <memory>

#include "av/av_engine.h"
#include "im/av/ui/av_video_panel.h"

namespace orv::im {

class TfrmAvRecvForm final : public TAvVideoPanel {
  Q_OBJECT

 public:
  TfrmAvRecvForm(const std::shared_ptr<av::AvEngine>& engine, QWidget* parent);
  ~TfrmAvRecvForm() override;

  void Start(std::int32_t ownUserId, std::uint32_t serverIp, std::uint16_t port, av::MediaProof proof);
  // The received stream's sound level (0 without a receiver).
  std::int32_t Level() const;
  bool HasReceiver() const { return receiver_ != nullptr; }

 private:
  std::shared_ptr<av::ImAvReceiver> receiver_;
};

}  // namespace orv::im
