#include "wheel_sounds.h"

#include <QFile>
#include <QtEndian>
#include <cmath>
#include <cstdint>
#include <vector>

namespace rotora_art {
namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Samples = std::vector<double>;

double NoteHz(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

// A note with a soft attack and an exponential decay, added into `out`.
void AddNote(Samples& out, double startSeconds, double seconds, double hz, double volume, double decay) {
  const auto first = static_cast<std::size_t>(startSeconds * kRate);
  const auto count = static_cast<std::size_t>(seconds * kRate);
  for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double attack = std::min(1.0, t / 0.01);
    const double release = std::min(1.0, (seconds - t) / 0.03);  // ends at silence
    const double env = attack * release * std::exp(-decay * t);
    const double tone =
        std::sin(2 * kPi * hz * t) + 0.35 * std::sin(4 * kPi * hz * t) + 0.12 * std::sin(6 * kPi * hz * t);
    out[first + i] += volume * env * tone;
  }
}

// A short click: a decaying high tone with a little deterministic noise.
void AddClick(Samples& out, double startSeconds, double volume) {
  const auto first = static_cast<std::size_t>(startSeconds * kRate);
  std::uint32_t noise = 12345;
  for (std::size_t i = 0; i < 0.03 * kRate && first + i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    noise = noise * 1664525u + 1013904223u;
    const double n = (static_cast<double>(noise >> 8) / (1 << 24)) * 2 - 1;
    out[first + i] += volume * std::exp(-160 * t) * (0.7 * std::sin(2 * kPi * 2200 * t) + 0.3 * n);
  }
}

bool WriteWave(const QString& path, const Samples& samples) {
  QByteArray pcm;
  pcm.reserve(static_cast<qsizetype>(samples.size() * 2));
  for (double s : samples) {
    const auto v = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0, 1.0) * 32000));
    const std::int16_t le = qToLittleEndian(v);
    pcm.append(reinterpret_cast<const char*>(&le), 2);
  }
  QByteArray h;
  const auto u32 = [&h](std::uint32_t v) {
    const std::uint32_t le = qToLittleEndian(v);
    h.append(reinterpret_cast<const char*>(&le), 4);
  };
  const auto u16 = [&h](std::uint16_t v) {
    const std::uint16_t le = qToLittleEndian(v);
    h.append(reinterpret_cast<const char*>(&le), 2);
  };
  h.append("RIFF");
  u32(static_cast<std::uint32_t>(36 + pcm.size()));
  h.append("WAVEfmt ");
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kRate);
  u32(kRate * 2);
  u16(2);
  u16(16);
  h.append("data");
  u32(static_cast<std::uint32_t>(pcm.size()));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(h) == h.size() && f.write(pcm) == pcm.size();
}

// Eight seconds of a calm arpeggio over C, A minor, F and G; every note ends
// in silence before the loop starts again.
Samples Background() {
  Samples out(static_cast<std::size_t>(8.0 * kRate), 0.0);
  const int chords[4][3] = {{-9, -5, -2}, {-12, -9, -5}, {-16, -12, -9}, {-14, -10, -7}};  // C, Am, F, G
  for (int bar = 0; bar < 4; ++bar) {
    AddNote(out, bar * 2.0, 1.95, NoteHz(chords[bar][0] - 12), 0.10, 0.8);
    for (int step = 0; step < 8; ++step) {
      const int note = chords[bar][step % 3] + (step >= 6 ? 12 : 0);
      AddNote(out, bar * 2.0 + step * 0.25, 0.24, NoteHz(note), 0.07, 4.0);
    }
  }
  return out;
}

// Half a second of the pointer clicking over the pegs: four clicks.
Samples WheelClicks() {
  Samples out(static_cast<std::size_t>(0.48 * kRate), 0.0);
  for (int i = 0; i < 4; ++i) AddClick(out, i * 0.12, 0.5);
  return out;
}

// A short rising fanfare and a held chord.
Samples Fanfare() {
  Samples out(static_cast<std::size_t>(1.6 * kRate), 0.0);
  const int notes[] = {-9, -5, -2, 3};
  for (int i = 0; i < 4; ++i) AddNote(out, i * 0.12, 0.3, NoteHz(notes[i]), 0.18, 3.0);
  for (int n : {-9, -5, -2, 3}) AddNote(out, 0.5, 1.05, NoteHz(n), 0.1, 1.5);
  return out;
}

}  // namespace

bool WriteSounds(const QString& soundFolder) {
  const QString f = soundFolder + QLatin1Char('/');
  bool ok = WriteWave(f + QStringLiteral("back.wav"), Background());
  ok = WriteWave(f + QStringLiteral("Wheel.wav"), WheelClicks()) && ok;
  return WriteWave(f + QStringLiteral("over_1.wav"), Fanfare()) && ok;
}

}  // namespace rotora_art
