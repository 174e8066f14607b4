/*
 * Writes a list of QImage frames to a GIF89a file that is built whole in memory. The header
 * carries one fixed 256-entry palette, followed by a looping extension when there is more than one
 * frame. Each frame then gets a graphic control block, an image descriptor and LZW data. Palette
 * builds the table once, and Nearest maps every pixel to an index in it. BitPacker packs 9-bit
 * codes, and the packed bytes are split into sub-blocks. The file is written through QSaveFile, so
 * a failed write does not replace an existing file.
 */
#include "gif_writer.h"

#include <QFile>
#include <QSaveFile>
#include <array>
#include <cstdint>

namespace orv::art {
namespace {

// Index 255 is kept for transparency; Nearest searches only indices 0 to 254, so no opaque pixel
// maps to it.
constexpr int kTransparent = 255;

std::array<QRgb, 256> Palette() {
  std::array<QRgb, 256> p{};
  int i = 0;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) p[static_cast<std::size_t>(i++)] = qRgb(r * 51, g * 51, b * 51);
  // The cube fills indices 0 to 215 in steps of 51. Greys fill 216 to 254, from 8 up to 236 in
  // steps of 6.
  for (int k = 0; i < 255; ++i, ++k) p[static_cast<std::size_t>(i)] = qRgb(8 + k * 6, 8 + k * 6, 8 + k * 6);
  p[kTransparent] = qRgb(255, 0, 255);
  return p;
}

std::uint8_t Nearest(const std::array<QRgb, 256>& pal, QRgb c) {
  // An alpha below 128, for example 127, counts as fully transparent.
  if (qAlpha(c) < 128) return kTransparent;
  int best = 0;
  int bestD = 1 << 30;
  for (int i = 0; i < kTransparent; ++i) {
    const QRgb p = pal[static_cast<std::size_t>(i)];
    const int dr = qRed(p) - qRed(c), dg = qGreen(p) - qGreen(c), db = qBlue(p) - qBlue(c);
    // Green differences weigh most and blue least; with the strict comparison, a tie keeps the
    // lower index.
    const int d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
    if (d < bestD) bestD = d, best = i;
  }
  return static_cast<std::uint8_t>(best);
}

class BitPacker {
 public:
  void Put(int code, int width) {
    // Codes are packed least significant bit first, as GIF requires. At most 7 bits are left over
    // between calls, so the 32-bit accumulator does not overflow at width 9.
    acc_ |= static_cast<std::uint32_t>(code) << bits_;
    bits_ += width;
    while (bits_ >= 8) {
      bytes.push_back(static_cast<std::uint8_t>(acc_ & 0xFF));
      acc_ >>= 8;
      bits_ -= 8;
    }
  }
  void Finish() {
    // The last partial byte is padded with zero bits.
    if (bits_ > 0) bytes.push_back(static_cast<std::uint8_t>(acc_ & 0xFF));
    acc_ = 0;
    bits_ = 0;
  }
  std::vector<std::uint8_t> bytes;

 private:
  std::uint32_t acc_ = 0;
  int bits_ = 0;
};

void Le16(QByteArray& out, int v) {
  out.append(static_cast<char>(v & 0xFF));
  out.append(static_cast<char>((v >> 8) & 0xFF));
}

}  // namespace

bool WriteGif(const QString& path, const std::vector<GifFrame>& frames) {
  if (frames.empty()) return false;
  const auto pal = Palette();
  const int w = frames.front().image.width(), h = frames.front().image.height();
  QByteArray out("GIF89a");
  Le16(out, w);
  Le16(out, h);
  // The flag byte 0xF7 means a global table, 8-bit colour resolution and a size field of 7, giving
  // 2^(7+1) = 256 entries. The two zeros that follow are the background index and the aspect
  // ratio.
  out.append(static_cast<char>(0xF7));  // global palette of 256 colours
  out.append('\0');
  out.append('\0');
  for (QRgb c : pal) {
    out.append(static_cast<char>(qRed(c)));
    out.append(static_cast<char>(qGreen(c)));
    out.append(static_cast<char>(qBlue(c)));
  }
  if (frames.size() > 1) {  // loop for ever
    out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
    Le16(out, 0);
    out.append('\0');
  }
  for (const auto& f : frames) {
    const QImage img = f.image.convertToFormat(QImage::Format_ARGB32).scaled(w, h);
    out.append("\x21\xF9\x04", 3);
    out.append(static_cast<char>(0x09));  // restore to background, transparent index used
    Le16(out, f.delayCs);
    out.append(static_cast<char>(kTransparent));
    out.append('\0');
    out.append(',');
    Le16(out, 0);
    Le16(out, 0);
    Le16(out, w);
    Le16(out, h);
    out.append('\0');
    out.append(static_cast<char>(8));  // minimum code size
    BitPacker bits;
    // With literals only, the decoder adds one table entry per code from 258 upward. Clearing
    // after 250 literals keeps it below 512, where it would switch to 10-bit codes.
    constexpr int kClear = 256, kEnd = 257, kWidth = 9, kLiteralsPerClear = 250;
    int sinceClear = 0;
    bits.Put(kClear, kWidth);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (sinceClear == kLiteralsPerClear) {
          bits.Put(kClear, kWidth);
          sinceClear = 0;
        }
        bits.Put(Nearest(pal, img.pixel(x, y)), kWidth);
        ++sinceClear;
      }
    }
    bits.Put(kEnd, kWidth);
    bits.Finish();
    // Data goes out in length-prefixed sub-blocks of at most 255 bytes; for example, 600 bytes
    // become 255, 255 and 90. The zero byte after the loop ends the frame's data.
    for (std::size_t i = 0; i < bits.bytes.size(); i += 255) {
      const std::size_t n = std::min<std::size_t>(255, bits.bytes.size() - i);
      out.append(static_cast<char>(n));
      out.append(reinterpret_cast<const char*>(bits.bytes.data() + i), static_cast<qsizetype>(n));
    }
    out.append('\0');
  }
  out.append(';');
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(out);
  return file.commit();
}

}  // namespace orv::art
