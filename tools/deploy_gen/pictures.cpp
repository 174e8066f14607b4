/*
 * Draws each fixed picture of the deployment data with QPainter on an image made by Blank.
 * Pictures saved as BMP are converted to RGB32 before they are returned; the icons and the video
 * logo keep their alpha. Colours that vary with an index come from small formulas on that index,
 * such as RankColor for user types and HSV hues for faces. The same arguments therefore always
 * give the same picture.
 */
#include "pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace orv::deploygen {
namespace {

// Premultiplied ARGB is the format QPainter draws into fastest. The default fill is fully
// transparent.
QImage Blank(int w, int h, QColor fill = Qt::transparent) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(fill);
  return image;
}

// The family is only requested by name; if it is not installed, Qt substitutes another font for
// the CJK captions.
QFont CjkFont(int pixelSize, bool bold = false) {
  QFont font(QStringLiteral("WenQuanYi Micro Hei"));
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

// Rank colours: members blue, VIPs green, managers orange, agents purple, administrators red.
QColor RankColor(int n) {
  // Ranges: 0 grey, 1–9 blue, 10–19 green, 20–29 orange, 30–35 purple, 36 and up red. Negative n
  // also falls into blue.
  if (n == 0) return QColor(150, 150, 150);
  if (n < 10) return QColor(60, 120, 220);
  if (n < 20) return QColor(40, 160, 80);
  if (n < 30) return QColor(230, 150, 30);
  if (n < 36) return QColor(160, 60, 200);
  return QColor(220, 40, 40);
}

}  // namespace

QImage UserTypeIcon(int n, int phase) {
  QImage image = Blank(16, 16);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor c = RankColor(n);
  // The glow's centre alpha is 40 + 50 × phase: 90, 140 and 190 for phases 1–3. Phase 0 draws no
  // glow, so the still PNG and the first GIF frame match.
  if (phase > 0) {
    QRadialGradient glow(8, 8, 8);
    glow.setColorAt(0, QColor(255, 240, 120, 40 + 50 * phase));
    glow.setColorAt(1, QColor(255, 240, 120, 0));
    p.fillRect(image.rect(), glow);
  }
  p.setPen(c.darker(150));
  p.setBrush(c);
  if (n == 0) {
    p.drawEllipse(QRectF(3, 3, 10, 10));  // guest: a plain dot
  } else {
    // A shield with stars for every tenth rank.
    QPainterPath shield;
    shield.moveTo(2, 2);
    shield.lineTo(14, 2);
    shield.lineTo(14, 8);
    shield.quadTo(14, 13, 8, 15);
    shield.quadTo(2, 13, 2, 8);
    shield.closeSubpath();
    p.drawPath(shield);
    p.setPen(Qt::white);
    p.setFont(CjkFont(8, true));
    // Shows one digit: the tens for a multiple of ten, else the units. For example, 40 shows 4, 35
    // shows 5 and 20 shows 2.
    p.drawText(QRect(2, 2, 12, 11), Qt::AlignCenter, QString::number(n % 10 == 0 ? n / 10 : n % 10));
  }
  return image;
}

QImage StateIcon(int n) {
  QImage image = Blank(16, 16);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  switch (n) {
    case 0:  // camera
      p.setBrush(QColor(50, 120, 200));
      p.setPen(Qt::NoPen);
      p.drawRoundedRect(QRectF(1, 4, 10, 8), 2, 2);
      p.drawPolygon(QPolygonF({QPointF(11, 8), QPointF(15, 5), QPointF(15, 11)}));
      break;
    case 1:  // microphone
      p.setBrush(QColor(40, 160, 80));
      p.setPen(QPen(QColor(40, 160, 80), 1.5));
      p.drawRoundedRect(QRectF(6, 1, 4, 9), 2, 2);
      p.setBrush(Qt::NoBrush);
      p.drawArc(QRectF(3, 4, 10, 9), 180 * 16, 180 * 16);
      p.drawLine(QPointF(8, 13), QPointF(8, 15));
      break;
    case 2:  // away: a moon
      p.setBrush(QColor(230, 180, 30));
      p.setPen(Qt::NoPen);
      p.drawEllipse(QRectF(2, 2, 12, 12));
      p.setBrush(Qt::transparent);
      // Clear mode erases what the second ellipse covers, cutting a bite out of the disc to leave
      // a crescent with transparent pixels.
      p.setCompositionMode(QPainter::CompositionMode_Clear);
      p.drawEllipse(QRectF(6, 0, 11, 11));
      break;
    case 3:  // busy: a red bar
      p.setBrush(QColor(210, 50, 50));
      p.setPen(Qt::NoPen);
      p.drawEllipse(QRectF(1, 1, 14, 14));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(4, 7, 8, 2));
      break;
    case 4:  // mic queue: three lines
      p.setPen(QPen(QColor(90, 90, 90), 2));
      for (int y : {3, 8, 13}) p.drawLine(3, y, 13, y);
      break;
    // This case covers 5 and any other value.
    default:  // hidden: a grey eye
      p.setPen(QPen(QColor(120, 120, 120), 1.5));
      p.drawEllipse(QRectF(1, 4, 14, 8));
      p.setBrush(QColor(120, 120, 120));
      p.drawEllipse(QRectF(6, 6, 4, 4));
      break;
  }
  return image;
}

QImage Face(int n, int side) {
  // A round avatar on a light background; hair, skin and shirt vary with n.
  static const QColor kBack(236, 244, 252);
  QImage image = Blank(side, side, kBack);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Coordinates below are laid out on a 40-pixel grid and scaled by s, so side 20 gives s = 0.5.
  const double s = side / 40.0;
  // Hue steps of 37° give neighbouring faces distinct shirts; n = 10 gives 370 mod 360 = 10°. Hair
  // also varies in saturation (n mod 3) and value (n mod 4), and skin in saturation (n mod 5) and
  // value (n mod 3).
  const QColor shirt = QColor::fromHsv((n * 37) % 360, 150, 210);
  const QColor hair = QColor::fromHsv((n * 83 + 20) % 360, 90 + (n % 3) * 40, 60 + (n % 4) * 30);
  const QColor skin = QColor::fromHsv(25, 60 + (n % 5) * 15, 240 - (n % 3) * 25);
  p.setPen(Qt::NoPen);
  p.setBrush(shirt);
  p.drawEllipse(QRectF(6 * s, 27 * s, 28 * s, 22 * s));
  p.setBrush(skin);
  p.drawEllipse(QRectF(11 * s, 8 * s, 18 * s, 20 * s));
  p.setBrush(hair);
  // Even n gets a chord (flat-cut hair) and odd n a pie slice, so parity picks the hairstyle.
  if (n % 2 == 0)
    p.drawChord(QRectF(10 * s, 5 * s, 20 * s, 16 * s), 0, 180 * 16);
  else
    p.drawPie(QRectF(9 * s, 4 * s, 22 * s, 20 * s), 20 * 16, 140 * 16);
  p.setBrush(QColor(40, 40, 40));
  p.drawEllipse(QRectF(15 * s, 16 * s, 2.5 * s, 2.5 * s));
  p.drawEllipse(QRectF(22.5 * s, 16 * s, 2.5 * s, 2.5 * s));
  // The pen is at least one pixel wide, so the mouth stays visible at 20 pixels, where s would
  // make it half a pixel.
  p.setPen(QPen(QColor(170, 60, 60), std::max(1.0, s)));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(16 * s, 19 * s, 8 * s, 5 * s), 200 * 16, 140 * 16);
  p.end();
  // The painter must end before a pixel is set directly. This pins pixel (1, 1) to the exact
  // background colour that lists key on as transparent.
  image.setPixelColor(1, 1, kBack);
  return image;
}

QImage TabPicture(bool active) {
  QImage image = Blank(80, 26);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, 26);
  if (active) {
    g.setColorAt(0, QColor(70, 150, 220));
    g.setColorAt(1, QColor(30, 100, 180));
  } else {
    g.setColorAt(0, QColor(250, 252, 255));
    g.setColorAt(1, QColor(215, 230, 245));
  }
  p.setPen(QColor(120, 160, 200));
  p.setBrush(g);
  // The rectangle is 30 high on a 26-high image, so the bottom rounded corners fall outside and
  // the tab looks open at its foot.
  p.drawRoundedRect(QRectF(0.5, 0.5, 79, 30), 5, 5);
  return image.convertToFormat(QImage::Format_RGB32);
}

QImage LoginBackground() {
  QImage image = Blank(400, 300);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, 300);
  sky.setColorAt(0, QColor(58, 128, 204));
  // Stops at 0.35 and 0.36 make a sharp horizon about y = 105 instead of a smooth blend.
  sky.setColorAt(0.35, QColor(150, 200, 240));
  sky.setColorAt(0.36, QColor(238, 245, 252));
  sky.setColorAt(1, QColor(220, 233, 247));
  p.fillRect(image.rect(), sky);
  // Speech bubbles of a chat service.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 70));
  p.drawEllipse(QRectF(290, 10, 90, 60));
  p.drawEllipse(QRectF(330, 50, 50, 36));
  p.setPen(Qt::white);
  p.setFont(CjkFont(26, true));
  p.drawText(QRect(24, 18, 300, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Orvella"));
  p.setFont(CjkFont(14));
  p.drawText(QRect(26, 58, 300, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("视频聊天室"));
  return image.convertToFormat(QImage::Format_RGB32);
}

// A single uniform colour, so pixel (50, 50), which the skin reads as the panel colour, is (228,
// 238, 250).
QImage SkinBackground() { return Blank(100, 100, QColor(228, 238, 250)).convertToFormat(QImage::Format_RGB32); }

QImage TopBarButton(const QString& caption, int state) {
  QImage image = Blank(64, 28);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, 28);
  // Any state other than 0 or 1 takes the pressed colour. Only state 2 also shifts the caption one
  // pixel down.
  const QColor top = state == 0 ? QColor(90, 165, 230) : state == 1 ? QColor(120, 190, 245) : QColor(40, 110, 180);
  g.setColorAt(0, top);
  g.setColorAt(1, top.darker(130));
  p.setPen(QColor(30, 90, 150));
  p.setBrush(g);
  p.drawRoundedRect(QRectF(0.5, 0.5, 63, 27), 4, 4);
  p.setPen(Qt::white);
  p.setFont(CjkFont(13, true));
  p.drawText(QRect(0, state == 2 ? 1 : 0, 64, 28), Qt::AlignCenter, caption);
  return image.convertToFormat(QImage::Format_RGB32);
}

QImage VideoLogo() {
  QImage image = Blank(160, 120, QColor(20, 30, 45));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(120, 170, 230));
  p.setFont(CjkFont(22, true));
  p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Orvella"));
  return image;
}

QImage VolumeBarPicture(bool foreground) {
  constexpr int kWidth = 320, kHeight = 8;
  QImage image = Blank(kWidth, kHeight, QColor(24, 32, 40));
  QPainter p(&image);
  if (foreground) {
    QLinearGradient g(0, 0, kWidth, 0);
    g.setColorAt(0.0, QColor(60, 190, 80));
    g.setColorAt(0.7, QColor(230, 210, 60));
    g.setColorAt(1.0, QColor(230, 70, 50));
    p.fillRect(image.rect(), g);
  }
  // Ten segments, as a level meter shows them.
  p.setPen(QColor(12, 16, 20));
  // A divider every 32 pixels, at x = 32 … 288: nine lines, ten segments. Both pictures get them,
  // so the segments line up.
  for (int x = kWidth / 10; x < kWidth; x += kWidth / 10) p.drawLine(x, 0, x, kHeight - 1);
  return image.convertToFormat(QImage::Format_RGB32);
}

QImage FavoriteRoomPicture() {
  QImage image = Blank(40, 20, Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(240, 180, 30));
  QPolygonF star;
  // Ten points alternate between an outer radius 8.5 and an inner radius 3.8, stepping 36° from
  // straight up, which gives a five-pointed star.
  for (int i = 0; i < 10; ++i) {
    const double r = i % 2 == 0 ? 8.5 : 3.8;
    const double a = -M_PI / 2 + i * M_PI / 5;
    star << QPointF(20 + r * std::cos(a), 10.5 + r * std::sin(a));
  }
  p.drawPolygon(star);
  return image.convertToFormat(QImage::Format_RGB32);
}

QImage TrayIcon() {
  QImage image = Blank(32, 32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 120, 210));
  p.drawRoundedRect(QRectF(2, 4, 28, 20), 7, 7);
  p.drawPolygon(QPolygonF({QPointF(8, 22), QPointF(8, 30), QPointF(16, 23)}));
  p.setPen(Qt::white);
  p.setFont(CjkFont(16, true));
  p.drawText(QRect(2, 4, 28, 20), Qt::AlignCenter, QStringLiteral("O"));
  return image;
}

}  // namespace orv::deploygen
