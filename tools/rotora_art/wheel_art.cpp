/*
 * Draws the wheel game's pictures with QPainter and saves them into the picture and skin folders.
 * The board, the wheel and the overlay share one 550×490 canvas and one centre, so they line up
 * when stacked: the board at the back, the wheel above it, and the fixed pointer and hub on top.
 * The wheel's prize labels come from the server's default wheel table. The bottom bar, the right
 * panel and three buttons are drawn separately, and a plain window skin is written beside them.
 * WritePictures tries every file even after one fails and returns false if any save failed.
 */
#include "wheel_art.h"

#include <QFile>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>
#include <QtMath>

#include "server/game/wheel_table.h"

namespace rotora_art {
namespace {

// The board, the wheel and the overlay all use this size, so one centre point fits all three
// layers.
constexpr int kWidth = 550;
constexpr int kHeight = 490;
const QPointF kCentre(kWidth / 2.0, kHeight / 2.0);
// The other rings are measured from this radius: the board's rim bulbs sit at +7, the brown ring
// reaches +14 and the glow fades out at +30.
constexpr double kRadius = 205;

QFont Font(int pixelSize, bool bold) {
  QFont f(QStringLiteral("WenQuanYi Micro Hei"));
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  return f;
}

QImage Canvas(int w, int h, const QColor& fill) {
  // The premultiplied ARGB format lets the wheel and the overlay start fully transparent, so the
  // layers under them show through.
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(fill);
  return image;
}

void Prepare(QPainter& p) {
  p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
}

// The board: a night-purple stage with a lit ring where the wheel sits.
QImage Board() {
  QImage image = Canvas(kWidth, kHeight, Qt::black);
  QPainter p(&image);
  Prepare(p);
  QLinearGradient sky(0, 0, 0, kHeight);
  sky.setColorAt(0, QColor(48, 16, 80));
  sky.setColorAt(1, QColor(12, 4, 36));
  p.fillRect(image.rect(), sky);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 60; ++i) {  // a fixed scatter of small lights
    // fmod wraps the steps into the canvas, so each run gives the same scatter. For example, i = 3
    // gives x 291.9, y 185.1, alpha 40 + 111 = 151 and radius 1.2.
    const double x = std::fmod(i * 97.3, kWidth), y = std::fmod(i * 61.7, kHeight);
    p.setBrush(QColor(255, 230, 160, 40 + (i * 37) % 120));
    p.drawEllipse(QPointF(x, y), 1.2 + (i % 3) * 0.6, 1.2 + (i % 3) * 0.6);
  }
  // The gradient has stops only at 0.85 and 1.0, so the whole disc up to 85% of its radius is
  // filled with the first translucent gold. The brown disc drawn next covers everything inside
  // radius 219, which leaves a glow band from 219 out to 235.
  QRadialGradient glow(kCentre, kRadius + 30);
  glow.setColorAt(0.85, QColor(255, 200, 60, 160));
  glow.setColorAt(1.0, QColor(255, 200, 60, 0));
  p.setBrush(glow);
  p.drawEllipse(kCentre, kRadius + 30, kRadius + 30);
  p.setBrush(QColor(120, 40, 10));
  p.drawEllipse(kCentre, kRadius + 14, kRadius + 14);
  // Bulbs around the rim.
  for (int i = 0; i < 32; ++i) {
    const double a = qDegreesToRadians(i * 360.0 / 32);
    // The angle is measured clockwise from the top: x uses sin, and y subtracts cos because y
    // grows downward. For example, i = 8 is 90°, which puts the bulb at (487, 245).
    const QPointF at(kCentre.x() + (kRadius + 7) * std::sin(a), kCentre.y() - (kRadius + 7) * std::cos(a));
    p.setBrush(i % 2 ? QColor(255, 250, 200) : QColor(255, 170, 40));
    p.drawEllipse(at, 3.5, 3.5);
  }
  return image;
}

// The wheel: eight sectors, sector k centred 45·(k − 1) degrees clockwise
// from the top, so that the sector the server names is under the pointer
// when the wheel comes to rest 45° past the angle where it was reached.
QImage Wheel(const orv::server::WheelTable& table) {
  QImage image = Canvas(kWidth, kHeight, Qt::transparent);
  QPainter p(&image);
  Prepare(p);
  const QColor colours[8] = {QColor(230, 57, 70), QColor(244, 162, 97), QColor(233, 196, 106), QColor(42, 157, 143),
                             QColor(38, 70, 83),  QColor(131, 56, 236), QColor(58, 134, 255),  QColor(255, 0, 110)};
  const QRectF disc(kCentre.x() - kRadius, kCentre.y() - kRadius, 2 * kRadius, 2 * kRadius);
  for (int k = 1; k <= 8; ++k) {
    const double centreClockwise = 45.0 * (k - 1);
    // Qt angles run counter-clockwise from three o'clock.
    const double start = 90.0 - centreClockwise - 22.5;
    QPainterPath slice;
    slice.moveTo(kCentre);
    slice.arcTo(disc, start, 45.0);
    slice.closeSubpath();
    QRadialGradient shade(kCentre, kRadius);
    shade.setColorAt(0, colours[k - 1].lighter(150));
    shade.setColorAt(1, colours[k - 1]);
    p.setPen(QPen(QColor(255, 240, 200), 2));
    p.setBrush(shade);
    p.drawPath(slice);

    // If the table has more than one entry for a sector, the last one wins. A sector with no entry
    // keeps 0 and shows the text label instead of a number.
    std::int32_t prize = 0;
    for (const auto& e : table)
      if (e.sector == k) prize = e.prize;
    p.save();
    p.translate(kCentre);
    // Rotating by the sector's clockwise angle makes the text's upward direction point out along
    // that sector's middle. The rectangles with negative y then sit just inside the rim.
    p.rotate(centreClockwise);
    p.setPen(Qt::white);
    // Prizes of four or more digits get the smaller size, so they fit the 120 px wide box.
    p.setFont(Font(prize >= 1000 ? 26 : 30, true));
    const QString amount = prize > 0 ? QString::number(prize) : QStringLiteral("谢谢");
    p.drawText(QRectF(-60, -kRadius + 22, 120, 36), Qt::AlignCenter, amount);
    p.setFont(Font(16, false));
    p.drawText(QRectF(-60, -kRadius + 58, 120, 22), Qt::AlignCenter,
               prize > 0 ? QStringLiteral("金币") : QStringLiteral("参与"));
    p.setPen(QColor(255, 255, 255, 150));
    p.setFont(Font(13, true));
    p.drawText(QRectF(-20, -kRadius + 88, 40, 18), Qt::AlignCenter, QString::number(k));
    // Restoring here makes the next sector's translate and rotate start from the untransformed
    // painter rather than adding to this one.
    p.restore();
  }
  // The gold rim is drawn after all eight slices, so it covers the ends of their outlines at the
  // edge.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(255, 215, 0), 5));
  p.drawEllipse(disc);
  return image;
}

// The overlay: the pointer at the top and the hub; neither turns.
QImage Overlay() {
  QImage image = Canvas(kWidth, kHeight, Qt::transparent);
  QPainter p(&image);
  Prepare(p);
  QRadialGradient hub(kCentre, 46);
  hub.setColorAt(0, QColor(255, 245, 180));
  hub.setColorAt(1, QColor(210, 140, 20));
  p.setPen(QPen(QColor(120, 60, 0), 3));
  p.setBrush(hub);
  p.drawEllipse(kCentre, 46, 46);
  p.setPen(QColor(140, 20, 20));
  p.setFont(Font(22, true));
  p.drawText(QRectF(kCentre.x() - 46, kCentre.y() - 46, 92, 92), Qt::AlignCenter, QStringLiteral("幸运"));

  // With the centre y at 245 and radius 205, the triangle's base lies at y 14, above the wheel,
  // and its tip at y 66, 26 px inside the rim. The tip therefore points into the top sector.
  const double tipY = kCentre.y() - kRadius + 26;
  QPainterPath pointer;
  pointer.moveTo(kCentre.x(), tipY);
  pointer.lineTo(kCentre.x() - 20, kCentre.y() - kRadius - 26);
  pointer.lineTo(kCentre.x() + 20, kCentre.y() - kRadius - 26);
  pointer.closeSubpath();
  QLinearGradient red(kCentre.x() - 20, 0, kCentre.x() + 20, 0);
  red.setColorAt(0, QColor(255, 80, 80));
  red.setColorAt(1, QColor(160, 0, 0));
  p.setPen(QPen(QColor(255, 240, 200), 2));
  p.setBrush(red);
  p.drawPath(pointer);
  p.setBrush(QColor(255, 215, 0));
  // A gold cap is drawn over the middle of the pointer's base.
  p.drawEllipse(QPointF(kCentre.x(), kCentre.y() - kRadius - 24), 9, 9);
  return image;
}

QImage Bottom() {
  // This picture is kWidth wide.
  QImage image = Canvas(550, 50, Qt::black);
  QPainter p(&image);
  Prepare(p);
  QLinearGradient g(0, 0, 0, 50);
  g.setColorAt(0, QColor(70, 20, 100));
  g.setColorAt(1, QColor(25, 5, 45));
  p.fillRect(image.rect(), g);
  p.setPen(QPen(QColor(255, 200, 60), 2));
  p.drawLine(0, 1, 550, 1);
  p.setBrush(QColor(0, 0, 0, 90));
  p.setPen(QPen(QColor(0, 234, 255, 140), 1));
  p.drawRoundedRect(QRectF(140, 13, 109, 23), 6, 6);
  p.drawRoundedRect(QRectF(368, 13, 109, 23), 6, 6);
  p.setPen(QColor(255, 230, 160));
  p.setFont(Font(14, true));
  // The labels are right-aligned to end 4 px before the framed boxes drawn above, which start at x
  // 140 and x 368.
  p.drawText(QRectF(40, 13, 96, 23), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("我的金币："));
  p.drawText(QRectF(268, 13, 96, 23), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("每次消耗："));
  return image;
}

QImage Right() {
  QImage image = Canvas(200, 540, Qt::black);
  QPainter p(&image);
  Prepare(p);
  QLinearGradient g(0, 0, 0, 540);
  g.setColorAt(0, QColor(60, 16, 90));
  g.setColorAt(1, QColor(20, 4, 40));
  p.fillRect(image.rect(), g);
  p.setPen(QColor(255, 215, 0));
  p.setFont(Font(26, true));
  p.drawText(QRectF(0, 12, 200, 44), Qt::AlignCenter, QStringLiteral("幸运大转盘"));
  p.setPen(QPen(QColor(255, 200, 60), 1));
  p.drawLine(20, 60, 180, 60);
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(6, 92, 188, 400), 6, 6);
  return image;
}

QImage Button(const QSize& size, const QString& text, const QColor& top, const QColor& bottom) {
  // This dark fill stays visible outside the rounded corners, because a BMP keeps no transparency.
  QImage image = Canvas(size.width(), size.height(), QColor(30, 8, 50));
  QPainter p(&image);
  Prepare(p);
  QLinearGradient g(0, 0, 0, size.height());
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.setPen(QPen(QColor(255, 240, 200), 2));
  p.setBrush(g);
  p.drawRoundedRect(QRectF(2, 2, size.width() - 4, size.height() - 4), 10, 10);
  p.setPen(Qt::white);
  p.setFont(Font(18, true));
  p.drawText(QRectF(0, 0, size.width(), size.height()), Qt::AlignCenter, text);
  return image;
}

bool WriteSkin(const QString& skinFolder) {
  QImage main = Canvas(100, 100, QColor(40, 12, 70));
  if (!main.save(skinFolder + QStringLiteral("/main.png"))) return false;
  QFile ini(skinFolder + QStringLiteral("/skin.ini"));
  if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // The INI uses CRLF line ends and names main.png, which is written just above.
  ini.write("[Skin]\r\nMain=main.png\r\nTextColor=#ffffff\r\nWindowColor=#ffffff\r\n");
  return true;
}

}  // namespace

bool WritePictures(const QString& pictureFolder, const QString& skinFolder) {
  const QString f = pictureFolder + QLatin1Char('/');
  bool ok = Board().save(f + QStringLiteral("1.png"));
  // Putting the new save first in `X && ok` makes every picture get saved even after an earlier
  // one failed, while a single failure still leaves ok false.
  ok = Wheel(orv::server::DefaultWheelTable()).save(f + QStringLiteral("2.png")) && ok;
  ok = Overlay().save(f + QStringLiteral("3.png")) && ok;
  // Both pictures are flattened to RGB32 before being saved as JPEG at quality 92, because JPEG
  // stores no alpha.
  ok = Bottom().convertToFormat(QImage::Format_RGB32).save(f + QStringLiteral("img_bottom.jpg"), "JPG", 92) && ok;
  ok = Right().convertToFormat(QImage::Format_RGB32).save(f + QStringLiteral("img_Right.jpg"), "JPG", 92) && ok;
  const QColor green1(80, 200, 80), green2(20, 120, 30), red1(240, 80, 60), red2(150, 20, 20);
  ok = Button(QSize(94, 39), QStringLiteral("开 始"), green1, green2).save(f + QStringLiteral("start.bmp")) && ok;
  ok = Button(QSize(94, 39), QStringLiteral("停 止"), red1, red2).save(f + QStringLiteral("end.bmp")) && ok;
  ok = Button(QSize(93, 39), QStringLiteral("退 出"), QColor(120, 120, 160), QColor(50, 50, 90))
           .save(f + QStringLiteral("exit.bmp")) &&
       ok;
  // WriteSkin is called first, so the skin is written whatever the pictures' result was.
  return WriteSkin(skinFolder) && ok;
}

}  // namespace rotora_art
