#pragma once
// The sounds of the deployment data, synthesised as 16-bit mono PCM WAV.
#include <QString>

namespace orv::deploygen {

// "sound/IMglobal.wav": the loudspeaker's chime, two rising notes (under half a second).
bool WriteLoudspeakerChime(const QString& path);
// The IM sounds in `folder`: "Login.wav" (a friend came on line), "Msg.wav"
// (a message arrived) and "Videocall.wav" (a video call), each short.
bool WriteImSounds(const QString& folder);

}  // namespace orv::deploygen
