#pragma once
// The user list's pictures for the demo: coloured squares for the rank and
// state icons, the deployed emotion pictures for the faces.
#include <QMovie>
#include <QPainter>
#include <QPixmap>

#include "room/ui/user_item_delegate.h"

namespace orv::room_demo {

inline QPixmap Square(const QColor& c, int size, const QString& text = {}) {
  QPixmap p(size, size);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setBrush(c);
  g.setPen(c.darker(150));
  g.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), 3, 3);
  if (!text.isEmpty()) {
    g.setPen(Qt::white);
    QFont f = g.font();
    f.setPixelSize(size - 8);
    g.setFont(f);
    g.drawText(QRect(0, 0, size, size), Qt::AlignCenter, text);
  }
  return p;
}

inline room::UserListArt MakeArt(const QString& deploy) {
  room::UserListArt art;
  art.rankIcon = [](std::uint8_t type) {
    return Square(QColor::fromHsv((type * 37) % 360, 160, 200), 18, QString::number(type % 10));
  };
  art.face = [deploy](int face) {
    QMovie m(deploy + QStringLiteral("Emotion/%1.gif").arg(face % 40));
    m.jumpToFrame(0);
    return m.currentPixmap().scaled(20, 20, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  };
  art.stateIcon = [](int state) {
    return Square(state == 1 ? QColor(0x2E, 0x8B, 0x57) : QColor(0xD2, 0x69, 0x1E), 16, QString::number(state));
  };
  // The video windows' idle picture: a dark panel with a lens.
  art.videoIdle = QPixmap(176, 144);
  art.videoIdle.fill(QColor(0x1E, 0x2A, 0x38));
  {
    QPainter p(&art.videoIdle);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x5A, 0x7A, 0x9A), 4));
    p.drawEllipse(QPoint(88, 72), 26, 26);
    p.drawEllipse(QPoint(88, 72), 10, 10);
  }
  return art;
}

}  // namespace orv::room_demo
