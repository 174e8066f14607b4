#include "room/ui/about_window.h"

#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/widget_helpers.h"

// The program's version, given by the build (the project's version).
#ifndef ORV_VERSION
#define ORV_VERSION "unknown"
#endif

namespace orv::room {

TfrmAboutForm::TfrmAboutForm(const QString& title, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAboutForm"));
  const QString name = title.isEmpty() ? QStringLiteral("视频聊天大厅") : title;
  setWindowTitle(QStringLiteral("关于 %1").arg(name));
  auto* outer = new QVBoxLayout(this);
  auto* first = new QLabel(name, this);
  first->setObjectName(QStringLiteral("L_Name"));
  first->setAlignment(Qt::AlignHCenter);
  first->setTextFormat(Qt::PlainText);  // the title comes from the configuration file
  // Four points above the window's font, which the skin may give in pixels.
  QFont big = first->font();
  big.setPointSizeF(QFontInfo(big).pointSizeF() + 4);
  big.setBold(true);
  first->setFont(big);
  auto* second = new QLabel(QStringLiteral("版本 %1").arg(QStringLiteral(ORV_VERSION)), this);
  second->setObjectName(QStringLiteral("L_Version"));
  second->setAlignment(Qt::AlignHCenter);
  outer->addWidget(first);
  outer->addWidget(second);
  auto* ok = foundation::NamedButton(this, "B_OK", QStringLiteral("关闭"));
  outer->addWidget(ok, 0, Qt::AlignHCenter);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  resize(300, 140);
}

}  // namespace orv::room
