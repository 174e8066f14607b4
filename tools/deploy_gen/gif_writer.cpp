/*
 * Encodes a list of images as a looping animated GIF that has one global 16-entry colour table.
 * EncodeAnimatedGif writes the header, the table and the loop extension. For each frame it maps
 * every pixel through Nearest to a palette index and feeds the indices to a BitPacker as fixed
 * 5-bit codes. It then splits the packed bytes into sub-blocks, each prefixed by its length. A
 * clear code is sent before the decoder's table could widen its codes, so each pixel stays one
 * literal code and the data is not compressed.
 */
#include "gif_writer.h"

#include <cstdint>
#include <vector>

namespace orv::deploygen {
namespace {

constexpr int kMinCodeSize = 4;  // 16 colours
constexpr int kClear = 1 << kMinCodeSize;
constexpr int kEnd = kClear + 1;
// Codes are one bit wider than the minimum code size, which leaves room for the clear and end
// codes: here 5 bits, codes 0 … 31.
constexpr int kCodeWidth = kMinCodeSize + 1;
// Literals between clear codes, so that the decoder's table never reaches
// the next code width (it starts at kEnd + 1 and grows by one per code).
constexpr int kLiteralsPerClear = (1 << kCodeWidth) - (kEnd + 1) - 1;

// Writes the low 16 bits little-endian, as GIF requires; 300 becomes 0x2C, 0x01.
void PutU16(QByteArray& out, int v) {
  out.append(static_cast<char>(v & 0xFF));
  out.append(static_cast<char>((v >> 8) & 0xFF));
}

// Packs fixed-width codes least significant bit first. After each Put fewer than 8 bits stay in
// acc_, so at most 7 + 5 bits are ever held.
class BitPacker {
 public:
  void Put(int code) {
    acc_ |= static_cast<std::uint32_t>(code) << bits_;
    bits_ += kCodeWidth;
    while (bits_ >= 8) {
      bytes_.push_back(static_cast<std::uint8_t>(acc_ & 0xFF));
      acc_ >>= 8;
      bits_ -= 8;
    }
  }
  // The last partial byte is padded with zero high bits. Call this once, after the end code.
  std::vector<std::uint8_t> Finish() {
    if (bits_ > 0) bytes_.push_back(static_cast<std::uint8_t>(acc_ & 0xFF));
    return bytes_;
  }

 private:
  std::uint32_t acc_ = 0;
  int bits_ = 0;
  std::vector<std::uint8_t> bytes_;
};

// Index 0 is kept for transparency: pixels with alpha below 128 map to it, and the search for the
// others starts at 1. It uses squared RGB distance, and on a tie the lower index wins. If the
// palette has fewer than two entries the loop does not run and 1 is returned.
int Nearest(QRgb pixel, const QList<QColor>& palette) {
  if (qAlpha(pixel) < 128) return 0;
  int best = 1;
  int bestDistance = 1 << 30;
  for (int i = 1; i < palette.size(); ++i) {
    const int dr = qRed(pixel) - palette[i].red();
    const int dg = qGreen(pixel) - palette[i].green();
    const int db = qBlue(pixel) - palette[i].blue();
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

}  // namespace

QByteArray EncodeAnimatedGif(const QList<QImage>& frames, const QList<QColor>& palette, int delayCs) {
  QByteArray out;
  // With no frames the result is empty, not even a header.
  if (frames.isEmpty()) return out;
  const int w = frames.first().width();
  const int h = frames.first().height();
  out.append("GIF89a");
  PutU16(out, w);
  PutU16(out, h);
  // 0x80 marks a global colour table and 0x30 sets the colour resolution. The low bits are
  // kMinCodeSize - 1 = 3, so the table has 2^(3+1) = 16 entries. The loop below pads it with black
  // to exactly that count.
  out.append(static_cast<char>(0x80 | 0x30 | (kMinCodeSize - 1)));  // global table of 16 colours
  out.append('\0');                                               // background colour index
  out.append('\0');                                               // aspect
  for (int i = 0; i < 16; ++i) {
    const QColor c = i < palette.size() ? palette[i] : QColor(Qt::black);
    out.append(static_cast<char>(c.red()));
    out.append(static_cast<char>(c.green()));
    out.append(static_cast<char>(c.blue()));
  }
  // Loop for ever.
  out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
  for (const QImage& source : frames) {
    // Every frame is scaled to the first frame's size, because each image descriptor below claims
    // the full w × h.
    const QImage frame = source.convertToFormat(QImage::Format_ARGB32).scaled(w, h);
    // Graphic control: restore to background, transparent index 0.
    out.append("\x21\xF9\x04", 3);
    // Disposal method 2 (restore to background) in bits 2–4, plus the flag that makes index 0
    // transparent. The transparent index itself follows the delay.
    out.append(static_cast<char>(0x08 | 0x01));
    PutU16(out, delayCs);
    out.append('\0');
    out.append('\0');
    out.append(',');
    PutU16(out, 0);
    PutU16(out, 0);
    PutU16(out, w);
    PutU16(out, h);
    out.append('\0');
    out.append(static_cast<char>(kMinCodeSize));
    BitPacker packer;
    // Starting at the limit forces a clear code before the first pixel. A 16 × 16 frame gives 256
    // literals, 20 clears and one end code: 277 × 5 = 1385 bits, which is 174 bytes.
    int sinceClear = kLiteralsPerClear;
    for (int y = 0; y < h; ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
      for (int x = 0; x < w; ++x) {
        if (sinceClear == kLiteralsPerClear) {
          packer.Put(kClear);
          sinceClear = 0;
        }
        packer.Put(Nearest(line[x], palette));
        ++sinceClear;
      }
    }
    packer.Put(kEnd);
    const std::vector<std::uint8_t> data = packer.Finish();
    // Sub-blocks hold at most 255 bytes, each preceded by its length; the zero byte after the loop
    // ends the image data.
    for (std::size_t at = 0; at < data.size(); at += 255) {
      const std::size_t n = std::min<std::size_t>(255, data.size() - at);
      out.append(static_cast<char>(n));
      out.append(reinterpret_cast<const char*>(data.data() + at), static_cast<qsizetype>(n));
    }
    out.append('\0');
  }
  out.append(';');
  return out;
}

}  // namespace orv::deploygen
