// orv_icon_gen <folder>: draws the program's menu icon into
// <folder>/hicolor/<N>x<N>/apps/orvella.png for the sizes a desktop asks for:
// the tray icon's speech bubble with its "O", drawn for each size rather than
// scaled, so that the small ones stay sharp.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <cstdio>

namespace {

QImage AppIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // Drawn on a 32-unit grid like the tray icon.
  p.scale(size / 32.0, size / 32.0);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 120, 210));
  p.drawRoundedRect(QRectF(2, 4, 28, 20), 7, 7);
  p.drawPolygon(QPolygonF({QPointF(8, 22), QPointF(8, 30), QPointF(16, 23)}));
  // The "O" as a ring: no font needed on the build machine.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::white, 2.6));
  p.drawEllipse(QRectF(11, 8.5, 10, 11));
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: orv_icon_gen <folder>\n");
    return 2;
  }
  const QString root = QString::fromLocal8Bit(argv[1]);
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QString folder = QStringLiteral("%1/hicolor/%2x%2/apps").arg(root).arg(size);
    const QString file = folder + QStringLiteral("/orvella.png");
    if (!QDir().mkpath(folder) || !AppIcon(size).save(file, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}
