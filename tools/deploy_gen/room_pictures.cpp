/*
 * Draws the room's dice, gift pictures and big emotions, and writes them under a root folder as
 * PNG, BMP and animated GIF files. Die, Gift and BigEmotion each paint one transparent ARGB image
 * from an index, plus an angle or frame number where needed. WriteRoomPictures calls them in
 * loops, collects the frames for each animation, and hands each sequence to the shared GIF writer.
 * Failures are reported through Gif and Png and folded into one result, so every file is
 * attempted.
 */
#include "room_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>
#include <vector>

#include "gif_writer.h"  // tools/art

namespace orv::deploygen {

namespace {

constexpr int kDie = 40;

// The pips of face 1 … 6 on a 3 × 3 grid (row-major positions 0 … 8).
const std::vector<int>& Pips(int face) {
  static const std::vector<int> kPips[6] = {{4}, {0, 8}, {0, 4, 8}, {0, 2, 6, 8}, {0, 2, 4, 6, 8}, {0, 2, 3, 5, 6, 8}};
  // Expects face 1 … 6. Face 7 would wrap to face 1's pips.
  return kPips[(face - 1) % 6];
}

// A die showing `face`, turned by `angle` degrees and squeezed by `squash` (tumbling).
QImage Die(int face, double angle = 0, double squash = 1.0) {
  QImage img(kDie, kDie, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // The origin moves to the centre before rotating and squashing, so the die turns and squeezes
  // about its middle, not a corner.
  p.translate(kDie / 2.0, kDie / 2.0);
  p.rotate(angle);
  p.scale(1.0, squash);
  const QRectF body(-16, -16, 32, 32);
  p.setPen(QPen(QColor(90, 90, 110), 1.5));
  p.setBrush(QColor(250, 250, 252));
  p.drawRoundedRect(body, 6, 6);
  p.setPen(Qt::NoPen);
  // Face 1 and 4 red, as dice often are; the rest dark.
  p.setBrush(face == 1 || face == 4 ? QColor(200, 30, 40) : QColor(30, 30, 50));
  const double r = face == 1 ? 5.0 : 3.2;
  // A grid position maps to column pos % 3 and row pos / 3, each at −9, 0 or +9 from the centre.
  // Position 8 lands at (9, 9), position 4 at the centre.
  for (int pos : Pips(face)) p.drawEllipse(QPointF(-9.0 + 9.0 * (pos % 3), -9.0 + 9.0 * (pos / 3)), r, r);
  return img;
}

// A gift picture: a wrapped box, a heart or a star in the gift's own colour,
// with its position written small in a corner so that every gift differs.
QImage Gift(int position, int size, int frame = 0) {
  QImage img(size, size, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor colour = QColor::fromHsv((position * 67) % 360, 190, 235);
  // Scaling by size / 30 lets every shape below be written on a 30-unit grid whatever the output
  // size.
  const double s = size / 30.0;
  p.scale(s, s);
  // Odd frames lift the gift by one unit and add a sparkle, so a two-frame animation bobs and
  // twinkles.
  const double lift = frame % 2 == 0 ? 0.0 : -1.0;
  p.translate(0, lift);
  p.setPen(QPen(colour.darker(160), 1.0));
  p.setBrush(colour);
  // position % 3 picks the shape, so box, heart and star repeat every three gifts. The hue, 67°
  // per position, tells gifts of the same shape apart.
  switch (position % 3) {
    case 0: {  // a wrapped box with a ribbon
      p.drawRect(QRectF(5, 11, 20, 15));
      p.drawRect(QRectF(3, 7, 24, 5));
      p.setBrush(QColor(255, 230, 90));
      p.drawRect(QRectF(13.5, 7, 3, 19));
      p.drawEllipse(QRectF(9, 2, 6, 5));
      p.drawEllipse(QRectF(15, 2, 6, 5));
      break;
    }
    case 1: {  // a heart
      QPainterPath heart;
      heart.moveTo(15, 26);
      heart.cubicTo(2, 17, 4, 4, 15, 10);
      heart.cubicTo(26, 4, 28, 17, 15, 26);
      p.drawPath(heart);
      break;
    }
    default: {  // a star
      QPainterPath star;
      for (int k = 0; k < 10; ++k) {
        const double a = (-90.0 + k * 36.0) * M_PI / 180.0;
        const double rr = k % 2 == 0 ? 12.0 : 5.0;
        const QPointF pt(15 + rr * std::cos(a), 15 + rr * std::sin(a));
        if (k == 0)
          star.moveTo(pt);
        else
          star.lineTo(pt);
      }
      star.closeSubpath();
      p.drawPath(star);
      break;
    }
  }
  if (frame % 2 == 1) {  // a sparkle
    p.setPen(QPen(QColor(255, 255, 255), 1.2));
    p.drawLine(QPointF(24, 3), QPointF(24, 8));
    p.drawLine(QPointF(21.5, 5.5), QPointF(26.5, 5.5));
  }
  return img;
}

// A big emotion: a round face with a mood, waving or bouncing over four frames.
QImage BigEmotion(int n, int frame) {
  constexpr int kSize = 60;
  QImage img(kSize, kSize, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // The face bounces by |sin(frame × π/4)| × 5 pixels: frame 0 gives 0, frame 1 about 3.5, frame 2
  // gives 5 and frame 3 about 3.5.
  const double bounce = std::abs(std::sin(frame * M_PI / 4.0)) * 5.0;
  const QColor skin = QColor::fromHsv((40 + n * 23) % 360, 120 + (n % 3) * 40, 245);
  p.setPen(QPen(skin.darker(170), 2));
  p.setBrush(skin);
  p.drawEllipse(QRectF(8, 10 - bounce, 44, 44));
  p.setBrush(QColor(40, 30, 20));
  p.setPen(Qt::NoPen);
  // The last frame shows closed eyes as thin bars; WriteRoomPictures gives that frame a shorter
  // time.
  const bool blink = frame == 3;
  for (double x : {22.0, 38.0}) {
    if (blink)
      p.fillRect(QRectF(x - 3, 27 - bounce, 6, 1.8), QColor(40, 30, 20));
    else
      p.drawEllipse(QPointF(x, 27 - bounce), 3, 4);
  }
  QPainterPath mouth;
  const double y = 40 - bounce;
  // n % 5 picks the mouth: a smile, a downturned arc, a small oval that opens wider on odd frames,
  // a closed grin filled red, or a wavy line.
  switch (n % 5) {
    case 0:
      mouth.moveTo(20, y);
      mouth.quadTo(30, y + 10, 40, y);
      break;
    case 1:
      mouth.moveTo(21, y + 5);
      mouth.quadTo(30, y - 3, 39, y + 5);
      break;
    case 2: mouth.addEllipse(QRectF(26, y - 2, 8, 8 + frame % 2 * 2)); break;
    case 3:
      mouth.moveTo(20, y);
      mouth.quadTo(30, y + 12, 40, y);
      mouth.closeSubpath();
      break;
    default:
      mouth.moveTo(22, y + 2);
      mouth.cubicTo(26, y - 2, 34, y + 6, 38, y + 2);
      break;
  }
  p.setPen(QPen(QColor(120, 30, 30), 2));
  p.setBrush(n % 5 == 3 ? QColor(220, 60, 60) : Qt::NoBrush);
  p.drawPath(mouth);
  // A prop beside the face, different for each emotion: a heart, a flower or a note.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromHsv((n * 71) % 360, 210, 240));
  const double wave = frame % 2 == 0 ? 0.0 : 3.0;
  const QPointF at(50, 12 + wave);
  // n / 5 % 3 picks the prop in runs of five: n 0–4 a heart, 5–9 a flower, 10–14 a note, and then
  // again from 15.
  if (n / 5 % 3 == 0) {
    QPainterPath heart;
    heart.moveTo(at + QPointF(0, 7));
    heart.cubicTo(at + QPointF(-8, 1), at + QPointF(-5, -6), at + QPointF(0, -2));
    heart.cubicTo(at + QPointF(5, -6), at + QPointF(8, 1), at + QPointF(0, 7));
    p.drawPath(heart);
  } else if (n / 5 % 3 == 1) {
    // Five petals step by 1.2566 rad, which is 2π/5, around the centre before the yellow middle is
    // drawn.
    for (int k = 0; k < 5; ++k) p.drawEllipse(at + QPointF(4 * std::cos(k * 1.2566), 4 * std::sin(k * 1.2566)), 3, 3);
    p.setBrush(QColor(255, 220, 60));
    p.drawEllipse(at, 2.5, 2.5);
  } else {
    p.drawEllipse(at + QPointF(-3, 5), 3.5, 2.8);
    // The note's stem reuses the prop's brush so it matches the head's colour.
    p.fillRect(QRectF(at.x() - 0.2, at.y() - 7, 1.6, 12), p.brush());
  }
  return img;
}

bool Gif(const QString& path, const std::vector<orv::art::GifFrame>& frames) {
  if (orv::art::WriteGif(path, frames)) return true;
  std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  return false;
}

bool Png(const QImage& image, const QString& path, const char* format) {
  if (image.save(path, format)) return true;
  std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  return false;
}

}  // namespace

bool WriteRoomPictures(const QDir& root) {
  // The subfolders are made up front; a failure here shows up later as failed writes.
  for (const char* sub : {"pic/dice", "gift", "Emotion2"}) root.mkpath(QString::fromLatin1(sub));
  bool ok = true;
  for (int face = 1; face <= 6; ++face)
    ok &= Png(Die(face), root.filePath(QStringLiteral("pic/dice/%1.png").arg(face)), "PNG");
  // The tumbling die: turning and squeezing through changing faces.
  std::vector<orv::art::GifFrame> roll;
  const int order[] = {3, 5, 2, 6, 1, 4, 2, 5};
  // Each frame turns 45° more, starting at 15°, and squashes by 0.75 + 0.25 cos(1.3 f). f = 0
  // gives 1.0 and f = 2 about 0.54, so the die seems to tumble.
  for (int f = 0; f < 8; ++f) roll.push_back({Die(order[f], f * 45.0 + 15.0, 0.75 + 0.25 * std::cos(f * 1.3)), 8});
  ok &= Gif(root.filePath(QStringLiteral("pic/dice/roll.gif")), roll);
  for (int position = 1; position <= kGiftPictures; ++position) {
    // Gift files are numbered 100 + position, that is 101 … 150 for the 50 positions.
    const int number = 100 + position;
    // The panel's glyphs have no transparency: drawn on the button's white.
    QImage glyph(30, 30, QImage::Format_RGB32);
    glyph.fill(Qt::white);
    // The temporary painter ends at the end of this statement, so the drawing is finished before
    // the glyph is saved.
    QPainter(&glyph).drawImage(0, 0, Gift(position, 30));
    ok &= Png(glyph, root.filePath(QStringLiteral("pic/%1.bmp").arg(number)), "BMP");
    std::vector<orv::art::GifFrame> frames{{Gift(position, 30, 0), 40}, {Gift(position, 30, 1), 40}};
    ok &= Gif(root.filePath(QStringLiteral("gift/%1.gif").arg(number)), frames);
  }
  for (int n = 0; n < kBigEmotions; ++n) {
    std::vector<orv::art::GifFrame> frames;
    // Frame 3, the blink, gets 20 instead of 30 so the eyes close only briefly.
    for (int f = 0; f < 4; ++f) frames.push_back({BigEmotion(n, f), f == 3 ? 20 : 30});
    ok &= Gif(root.filePath(QStringLiteral("Emotion2/%1.gif").arg(n)), frames);
  }
  return ok;
}

}  // namespace orv::deploygen
