#include "sounds.h"

#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace orv::deploygen {
namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

void AppendLe(QByteArray& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

namespace {

struct Note {
  double start;  // seconds
  double hz;
  double decay;  // per second
};

// Bell-like notes with a soft attack and a decay, written as a PCM WAV.
bool WriteNotes(const QString& path, double seconds, std::initializer_list<Note> notes) {
  std::vector<double> samples(static_cast<std::size_t>(seconds * kRate), 0.0);
  for (const Note& n : notes) {
    const auto first = static_cast<std::size_t>(n.start * kRate);
    for (std::size_t i = first; i < samples.size(); ++i) {
      const double t = static_cast<double>(i - first) / kRate;
      const double env = std::min(1.0, t / 0.005) * std::exp(-n.decay * t);
      samples[i] += 0.45 * env * (std::sin(2 * kPi * n.hz * t) + 0.25 * std::sin(4 * kPi * n.hz * t));
    }
  }
  // The last samples fade to silence so that the end does not click.
  for (std::size_t i = 0; i < 400 && i < samples.size(); ++i)
    samples[samples.size() - 1 - i] *= static_cast<double>(i) / 400;
  QByteArray pcm;
  for (double s : samples)
    AppendLe(pcm, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0, 1.0) * 30000))),
             2);
  QByteArray wav("RIFF");
  AppendLe(wav, static_cast<std::uint32_t>(36 + pcm.size()), 4);
  wav.append("WAVEfmt ");
  AppendLe(wav, 16, 4);
  AppendLe(wav, 1, 2);  // PCM
  AppendLe(wav, 1, 2);  // mono
  AppendLe(wav, kRate, 4);
  AppendLe(wav, kRate * 2, 4);
  AppendLe(wav, 2, 2);
  AppendLe(wav, 16, 2);
  wav.append("data");
  AppendLe(wav, static_cast<std::uint32_t>(pcm.size()), 4);
  wav.append(pcm);
  QSaveFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size() && file.commit();
}

}  // namespace

bool WriteLoudspeakerChime(const QString& path) {
  // Two notes, E6 then A6.
  return WriteNotes(path, 0.45, {{0.0, 1318.5, 9.0}, {0.14, 1760.0, 9.0}});
}

bool WriteImSounds(const QString& folder) {
  bool ok = true;
  // A friend came on line: three rising notes, C6 E6 G6.
  ok &= WriteNotes(folder + QStringLiteral("/Login.wav"), 0.5,
                   {{0.0, 1046.5, 12.0}, {0.1, 1318.5, 12.0}, {0.2, 1568.0, 10.0}});
  // A message arrived: one short high note, A6.
  ok &= WriteNotes(folder + QStringLiteral("/Msg.wav"), 0.25, {{0.0, 1760.0, 16.0}});
  // A video call: a two-tone ring, twice.
  ok &= WriteNotes(folder + QStringLiteral("/Videocall.wav"), 1.2,
                   {{0.0, 880.0, 6.0}, {0.15, 1108.7, 6.0}, {0.6, 880.0, 6.0}, {0.75, 1108.7, 6.0}});
  return ok;
}

}  // namespace orv::deploygen
