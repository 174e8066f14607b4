#include "room/ui/emotion_picker.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/deploy_path.h"

namespace orv::room {

namespace {
QString EmotionFile(const QString& folder, int n) {
  return foundation::findPathIgnoringCase(folder + QString::number(n) + QStringLiteral(".gif"));
}
}  // namespace

TEmotionForm::TEmotionForm(const QString& folder, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), folder_(folder) {
  setObjectName(QStringLiteral("EmotionForm"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(2, 2, 2, 2);
  outer->setSpacing(2);
  auto* pbImgs = new QWidget(this);
  pbImgs->setObjectName(QStringLiteral("pbImgs"));
  auto* grid = new QGridLayout(pbImgs);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  for (int i = 0; i < kPerPage; ++i) {
    auto* cell = new QToolButton(pbImgs);
    cell->setFixedSize(kCell, kCell);
    cell->setIconSize(QSize(20, 20));
    cell->setAutoRaise(true);
    connect(cell, &QToolButton::clicked, this, [this, i] { PickCell(i); });
    grid->addWidget(cell, i / kColumns, i % kColumns);
    cells_.push_back(cell);
  }
  outer->addWidget(pbImgs);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  lblPages = new QLabel(this);
  lblPages->setObjectName(QStringLiteral("lblPages"));
  bttnPrior = new QPushButton(QStringLiteral("上页"), this);
  bttnPrior->setObjectName(QStringLiteral("bttnPrior"));
  bttnNext = new QPushButton(QStringLiteral("下页"), this);
  bttnNext->setObjectName(QStringLiteral("bttnNext"));
  row->addWidget(lblPages);
  row->addWidget(bttnPrior);
  row->addWidget(bttnNext);
  outer->addLayout(row);
  connect(bttnPrior, &QPushButton::clicked, this, [this] {
    if (page_ > 0) ShowPage(page_ - 1);
  });
  connect(bttnNext, &QPushButton::clicked, this, [this] {
    if (page_ < PageCount() - 1) ShowPage(page_ + 1);
  });
}

void TEmotionForm::LoadEmotions() {
  count_ = 0;
  while (count_ < kMaxEmotions && QFileInfo::exists(EmotionFile(folder_, count_))) ++count_;
  ShowPage(0);
}

void TEmotionForm::ShowPage(int page) {
  page_ = page;
  for (int i = 0; i < kPerPage; ++i) {
    const int n = page_ * kPerPage + i;
    QIcon icon;
    if (n < count_) {
      // The first picture of the animation stands for the emotion.
      QImageReader reader(EmotionFile(folder_, n));
      const QImage first = reader.read();
      if (!first.isNull()) icon = QIcon(QPixmap::fromImage(first.scaled(20, 20, Qt::KeepAspectRatio)));
      cells_[static_cast<std::size_t>(i)]->setToolTip(QStringLiteral("[%1]").arg(n));
    } else {
      cells_[static_cast<std::size_t>(i)]->setToolTip({});
    }
    cells_[static_cast<std::size_t>(i)]->setIcon(icon);
    cells_[static_cast<std::size_t>(i)]->setEnabled(n < count_);
  }
  lblPages->setText(QStringLiteral("%1/%2").arg(page_ + 1).arg(PageCount()));
}

void TEmotionForm::PickCell(int index) {
  const int n = page_ * kPerPage + index;
  if (index < 0 || index >= kPerPage || n >= count_) return;
  hide();
  if (onPick_) onPick_(n, EmotionFile(folder_, n));
}

void TEmotionForm::PopUpAt(const QPoint& mouse) {
  ShowPage(0);
  adjustSize();
  QPoint at(mouse.x() - width() / 2, mouse.y() - 5 - height());
  if (const QScreen* screen = QWidget::screen()) {
    const QRect area = screen->availableGeometry();
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
  }
  move(at);
  show();
}

TfrmbigEmotionForm::TfrmbigEmotionForm(const QString& folder, QWidget* parent) : TEmotionForm(folder, parent) {
  setObjectName(QStringLiteral("frmbigEmotionForm"));
}

}  // namespace orv::room
