/*
 * Wraps the engine's IM receiver in a video panel that raises contrast by kImFrameContrast;
 * without an engine there is no receiver, and every call does nothing.
 */
#include "im/av/ui/av_recv_form.h"

#include "im/av/im_video_picture.h"

namespace orv::im {

TfrmAvRecvForm::TfrmAvRecvForm(const std::shared_ptr<av::AvEngine>& engine, QWidget* parent)
    : TAvVideoPanel(kImFrameContrast, parent), receiver_(engine ? engine->CreateImAvReceiver() : nullptr) {
  setObjectName(QStringLiteral("frmAvRecvForm"));
  if (receiver_) receiver_->SetFrameHandler([this](const av::Frame& f) { OnFrame(f); });
}

TfrmAvRecvForm::~TfrmAvRecvForm() {
  if (!receiver_) return;
  // The handler is cleared before Stop, so no frame reaches the panel being destroyed.
  receiver_->SetFrameHandler({});
  receiver_->Stop();
}

void TfrmAvRecvForm::Start(std::int32_t ownUserId, std::uint32_t serverIp, std::uint16_t port, av::MediaProof proof) {
  if (!receiver_) return;
  receiver_->SetSessionProof(proof);
  receiver_->Connect(ownUserId, serverIp, port);
}

std::int32_t TfrmAvRecvForm::Level() const { return receiver_ ? receiver_->GetValue() : 0; }

}  // namespace orv::im
