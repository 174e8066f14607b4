// Draws the room's deployment pictures: the emotions "Emotion/<n>.gif"
// (small animated faces) and "pic/LoadingImg.gif" (a turning ring).
//   orv_make_room_art <deploy folder>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>

#include "gif_writer.h"

namespace {

constexpr int kEmotions = 40;
constexpr int kSize = 24;

QColor FaceColor(int n) {
  static const QColor colors[] = {QColor(255, 204, 51),  QColor(255, 170, 85),  QColor(255, 221, 119),
                                  QColor(153, 204, 255), QColor(255, 153, 153), QColor(187, 238, 136)};
  return colors[n % 6];
}

// One frame of face n: the mouth and eyes follow the face's mood and the frame.
QImage Face(int n, int frame) {
  QImage img(kSize, kSize, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const double bob = frame % 2 == 0 ? 0.0 : 1.0;
  p.setPen(QPen(QColor(102, 51, 0), 1.2));
  p.setBrush(FaceColor(n));
  p.drawEllipse(QRectF(2, 2 + bob, 20, 20));
  const int mood = n % 8;
  p.setBrush(QColor(51, 34, 0));
  const bool blink = (frame == 2) || (mood == 5 && frame == 1);
  if (blink) {
    p.drawLine(QPointF(7, 10 + bob), QPointF(10, 10 + bob));
    p.drawLine(QPointF(14, 10 + bob), QPointF(17, 10 + bob));
  } else {
    p.drawEllipse(QRectF(7.5, 8 + bob, 2.5, 3.5));
    p.drawEllipse(QRectF(14, 8 + bob, 2.5, 3.5));
  }
  p.setBrush(Qt::NoBrush);
  QPainterPath mouth;
  const double y = 15 + bob;
  switch (mood) {
    case 0:
      mouth.moveTo(7, y);
      mouth.quadTo(12, y + 5, 17, y);
      break;  // smile
    case 1:
      mouth.moveTo(8, y + 3);
      mouth.quadTo(12, y - 1, 16, y + 3);
      break;                                                               // sad
    case 2: mouth.addEllipse(QRectF(10, y - 1, 4, 4 + frame % 2)); break;  // surprised
    case 3:
      mouth.moveTo(8, y + 1);
      mouth.lineTo(16, y + 1);
      break;  // flat
    case 4:
      mouth.moveTo(7, y);
      mouth.quadTo(12, y + 7, 17, y);
      mouth.closeSubpath();
      break;  // laugh
    case 5:
      mouth.moveTo(8, y);
      mouth.quadTo(12, y + 4, 16, y);
      break;  // wink
    case 6:
      mouth.moveTo(8, y + 1);
      mouth.cubicTo(10, y - 1, 14, y + 3, 16, y + 1);
      break;  // wobbly
    default:
      mouth.moveTo(9, y);
      mouth.quadTo(12, y + 3, 15, y);
      break;  // small smile
  }
  if (mood == 4) p.setBrush(QColor(204, 51, 51));
  p.drawPath(mouth);
  // Faces beyond the first eight wear a mark so that each picture differs.
  const int mark = n / 8;
  if (mark > 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromHsv((n * 47) % 360, 200, 230));
    for (int k = 0; k < mark; ++k) p.drawEllipse(QRectF(2 + k * 4.5, 19 + bob * 0, 3.5, 3.5));
  }
  return img;
}

QImage Loading(int frame, int frames) {
  QImage img(16, 16, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  for (int k = 0; k < 8; ++k) {
    const double a = (k * 45.0 + frame * 360.0 / frames) * M_PI / 180.0;
    const int shade = 60 + ((k * 24) % 192);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(shade, shade, shade));
    p.drawEllipse(QPointF(8 + 5.5 * std::cos(a), 8 + 5.5 * std::sin(a)), 1.6, 1.6);
  }
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: orv_make_room_art <deploy folder>\n");
    return 2;
  }
  const QDir root(QString::fromLocal8Bit(argv[1]));
  if (!root.mkpath(QStringLiteral("Emotion")) || !root.mkpath(QStringLiteral("pic"))) return 1;
  for (int n = 0; n < kEmotions; ++n) {
    std::vector<orv::art::GifFrame> frames;
    for (int f = 0; f < 3; ++f) frames.push_back({Face(n, f), f == 2 ? 20 : 40});
    if (!orv::art::WriteGif(root.filePath(QStringLiteral("Emotion/%1.gif").arg(n)), frames)) return 1;
  }
  std::vector<orv::art::GifFrame> ring;
  // A slow turn: every frame of an animated picture costs a repaint of the view it is in.
  for (int f = 0; f < 8; ++f) ring.push_back({Loading(f, 8), 25});
  if (!orv::art::WriteGif(root.filePath(QStringLiteral("pic/LoadingImg.gif")), ring)) return 1;
  return 0;
}
