/*
 * Keeps the device choices of an IM video call between the engine and the panel. The audio channel
 * list is fetched lazily and kept, and the input volume works on the channel that InputChannels
 * last saw enabled. The camera list is rebuilt on each Cameras call, while the chosen name stays.
 */
#include "im/av/im_av_settings.h"

#include <algorithm>
#include <cmath>

namespace orv::im {

ImAvSettings::ImAvSettings(std::shared_ptr<av::AvEngine> engine) : engine_(std::move(engine)) {}

av::AudioChannelList* ImAvSettings::Channels() {
  // A null answer is not kept, so the engine is asked again on the next call.
  if (!channels_ && engine_) channels_ = engine_->GetAudioDrvList();
  return channels_.get();
}

std::vector<ImAvSettings::InputChannel> ImAvSettings::InputChannels() {
  std::vector<InputChannel> list;
  auto* channels = Channels();
  if (!channels) return list;
  const int n = std::max(0, channels->Count());
  for (int i = 0; i < n; ++i) {
    list.push_back({QString::fromStdString(channels->GetName(i)), channels->IsSelected(i)});
    // The last enabled channel wins; with none enabled, the earlier choice stays.
    if (list.back().enabled) channel_ = i;
  }
  return list;
}

int ImAvSettings::InputVolume() {
  auto* channels = Channels();
  if (!channels || channel_ < 0 || channel_ >= channels->Count()) return 0;
  const double v = channels->GetVolume(channel_);
  if (!std::isfinite(v)) return 0;
  // The engine's volume is scaled to the bar, so 0.456 gives 46; anything outside 0 … 100 is
  // clamped.
  return std::clamp(static_cast<int>(std::lround(v * 100)), 0, 100);
}

void ImAvSettings::SetInputVolume(int position) {
  auto* channels = Channels();
  if (!channels || channel_ < 0 || channel_ >= channels->Count()) return;
  channels->SetVolume(channel_, std::clamp(position, 0, 100) / 100.0);
}

int ImAvSettings::OutputVolume() {
  auto* channels = Channels();
  // Integer division capped at 100, so 39000 reads as 60.
  return channels ? std::min(100, channels->GetOutputVolume() / kOutputReadStep) : 0;
}

void ImAvSettings::SetOutputVolume(int position) {
  if (auto* channels = Channels())
    channels->SetOutputVolume(static_cast<std::uint16_t>(std::clamp(position, 0, 100) * kOutputStep));
}

std::vector<ImAvSettings::InputChannel> ImAvSettings::ApplyTicks(const std::vector<bool>& ticks) {
  if (auto* channels = Channels()) {
    const int n = std::min(channels->Count(), static_cast<int>(ticks.size()));
    for (int i = 0; i < n; ++i) {
      const bool tick = ticks[static_cast<std::size_t>(i)];
      if (channels->IsSelected(i) != tick) channels->SetSelected(i, tick);
    }
  }
  return InputChannels();
}

QStringList ImAvSettings::Cameras() {
  cameras_.clear();
  if (engine_) {
    if (const auto list = engine_->GetVideoDrvList()) {
      for (int i = 0; i < list->Count(); ++i) cameras_ << QString::fromStdString(list->GetName(i));
    }
  }
  if (camera_.isEmpty() && !cameras_.isEmpty()) camera_ = cameras_.front();
  return cameras_;
}

bool ImAvSettings::ChooseCamera(const QString& name) {
  // Only names from the last Cameras() call count.
  if (name.isEmpty() || name == camera_ || !cameras_.contains(name)) return false;
  camera_ = name;
  return true;
}

}  // namespace orv::im
