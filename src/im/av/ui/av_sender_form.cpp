/*
 * Wraps the engine's IM sender in a video panel that shows the local pictures unchanged; a null
 * engine leaves no sender, and every call then does nothing.
 */
#include "im/av/ui/av_sender_form.h"

namespace orv::im {

TfrmAvSenderForm::TfrmAvSenderForm(const std::shared_ptr<av::AvEngine>& engine, QWidget* parent)
    : TAvVideoPanel(0, parent), sender_(engine ? engine->CreateImAvSender() : nullptr) {
  setObjectName(QStringLiteral("frmAvSenderForm"));
  if (sender_) sender_->SetFrameHandler([this](const av::Frame& f) { OnFrame(f); });
}

TfrmAvSenderForm::~TfrmAvSenderForm() {
  // After this no frame routine runs, so `this` is not used again.
  if (!sender_) return;
  sender_->SetFrameHandler({});
  sender_->Stop();
}

void TfrmAvSenderForm::Start(std::int32_t ownUserId, std::uint32_t serverIp, std::uint16_t port, av::MediaProof proof) {
  if (!sender_) return;
  // Same order as the receiver: the proof first, then Connect.
  sender_->SetSessionProof(proof);
  sender_->Connect(ownUserId, serverIp, port);
}

std::int32_t TfrmAvSenderForm::Level() const { return sender_ ? sender_->GetValue() : 0; }

void TfrmAvSenderForm::SelectCamera(const std::string& name) {
  // An empty name is ignored, so the sender keeps its camera.
  if (sender_ && !name.empty()) sender_->Select(name);
}

}  // namespace orv::im
