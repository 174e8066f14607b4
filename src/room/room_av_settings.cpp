/*
 * Exposes the room's sound, video and audio device settings, reading and writing the shared
 * session state and its media sender and engine. Channels fetches the engine's audio driver list
 * once and keeps it in channels_. InputDevices and SetInputDevices update the session's
 * AudioInputIndex, which the input volume methods then use, so a device listing normally comes
 * before volume calls.
 */
#include "room/room_av_settings.h"

#include <algorithm>
#include <cmath>

#include "foundation/session_state.h"

namespace orv::room {

RoomAvSettings::RoomAvSettings(foundation::TBChatCFG& session) : session_(session) {}

bool RoomAvSettings::ToggleSound() {
  // Returns the state read back from the session after the setter, not the value requested.
  session_.SetAudioEnabled(!session_.AudioEnabled);
  return session_.AudioEnabled;
}

bool RoomAvSettings::SoundSent() const { return session_.AudioEnabled; }

bool RoomAvSettings::ToggleVideo() {
  session_.SetVideoEnabled(!session_.VideoEnabled);
  return session_.VideoEnabled;
}

QString RoomAvSettings::VideoMenuCaption() const {
  return session_.VideoEnabled ? QStringLiteral("禁用视频") : QStringLiteral("启用视频");
}

QString RoomAvSettings::SoundMenuCaption() const {
  return session_.AudioEnabled ? QStringLiteral("禁用声音") : QStringLiteral("启用声音");
}

void RoomAvSettings::SetSongMode(bool song) {
  // Unchanged mode does nothing; without a sender only the session flag changes.
  if (song == session_.SongAudioMode) return;
  session_.SongAudioMode = song;
  if (session_.AvSender) session_.AvSender->SetSongMode(song ? 1 : 0);
}

bool RoomAvSettings::SongMode() const { return session_.SongAudioMode; }

void RoomAvSettings::PreviewLocalVideo() {
  auto& sender = session_.AvSender;
  if (!sender) return;
  // The proof is set before Connect and Start so the connection carries the room session key.
  sender->SetSessionProof({av::MediaProof::Kind::kRoomSession, session_.SessionKey});
  sender->Connect(session_.GetUserId(), session_.PrivateMics[0].ip, session_.BroadcastPort);
  sender->Start();
}

void RoomAvSettings::SelectCamera(const QString& name) {
  if (session_.AvSender && !name.isEmpty()) session_.AvSender->Select(name.toStdString());
}

QStringList RoomAvSettings::Cameras() const {
  QStringList names;
  if (!session_.Engine) return names;
  const auto list = session_.Engine->GetVideoDrvList();
  if (!list) return names;
  for (int i = 0; i < list->Count(); ++i) names << QString::fromStdString(list->GetName(i));
  return names;
}

av::AudioChannelList* RoomAvSettings::Channels() {
  // Cached on the first call that finds an engine; later calls return the same list even if the
  // engine changes.
  if (!channels_ && session_.Engine) channels_ = session_.Engine->GetAudioDrvList();
  return channels_.get();
}

std::vector<RoomAvSettings::InputDevice> RoomAvSettings::InputDevices() {
  std::vector<InputDevice> devices;
  auto* channels = Channels();
  if (!channels) return devices;
  for (int i = 0; i < channels->Count(); ++i) {
    devices.push_back({QString::fromStdString(channels->GetName(i)), channels->IsSelected(i)});
    // With several selected devices the last one becomes the input index.
    if (devices.back().inUse) session_.AudioInputIndex = i;
  }
  return devices;
}

void RoomAvSettings::SetInputDevices(const std::vector<bool>& ticks) {
  auto* channels = Channels();
  if (!channels) return;
  const int n = std::min(channels->Count(), static_cast<int>(ticks.size()));
  for (int i = 0; i < n; ++i) {
    const bool tick = ticks[static_cast<std::size_t>(i)];
    if (channels->IsSelected(i) != tick) channels->SetSelected(i, tick);
    // The index follows the last ticked device; with no tick it keeps its former value.
    if (tick) session_.AudioInputIndex = i;
  }
}

int RoomAvSettings::InputVolume() {
  auto* channels = Channels();
  // An index outside the list, such as the initial negative value, reads as volume 0.
  if (!channels || session_.AudioInputIndex < 0 || session_.AudioInputIndex >= channels->Count()) return 0;
  // Scales the channel volume to a percentage: 0.5 becomes 50.
  return static_cast<int>(std::lround(channels->GetVolume(session_.AudioInputIndex) * 100));
}

void RoomAvSettings::SetInputVolume(int value) {
  auto* channels = Channels();
  if (!channels || session_.AudioInputIndex < 0 || session_.AudioInputIndex >= channels->Count()) return;
  // Input is clamped first: 150 is sent as 1.0 and -5 as 0.0.
  channels->SetVolume(session_.AudioInputIndex, std::clamp(value, 0, 100) / 100.0);
}

int RoomAvSettings::OutputVolume() {
  auto* channels = Channels();
  // Reads the output volume back on the dialog's scale; 0 without an audio list.
  return channels ? channels->GetOutputVolume() / kOutputReadStep : 0;
}

void RoomAvSettings::SetOutputVolume(int value) {
  if (auto* channels = Channels())
    channels->SetOutputVolume(static_cast<std::uint16_t>(std::clamp(value, 0, 100) * kOutputStep));
}

}  // namespace orv::room
