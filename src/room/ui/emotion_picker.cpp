/*
 * Implements a popup emotion picker. The constructor builds a grid of kPerPage tool buttons, a
 * floating preview panel and a row with page buttons. LoadEmotions counts the consecutive numbered
 * GIFs and shows page 0. ShowPage sets the icons and tooltips, and enables only cells that hold an
 * emotion. An event filter on each cell reports hovering to HoverOver, which calls ShowPreview to
 * play the animation in the panel. The preview timer also calls ShowPreview, first 3000 ms after
 * showing and then every 300 ms. Picking hides the popup and passes the number and file to
 * onPick_.
 */
#include "room/ui/emotion_picker.h"

#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QMovie>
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

TEmotionForm::TEmotionForm(const QString& folder, QWidget* parent, QPoint previewAt)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), folder_(folder) {
  setObjectName(QStringLiteral("EmotionForm"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(2, 2, 2, 2);
  outer->setSpacing(2);
  pbImgs = new QWidget(this);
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
    // The property lets eventFilter map the watched button back to its cell index.
    cell->setProperty("cell", i);
    cell->installEventFilter(this);
    // Cells fill row by row; for example, cell 17 goes to row 1, column 2.
    grid->addWidget(cell, i / kColumns, i % kColumns);
    cells_.push_back(cell);
  }
  outer->addWidget(pbImgs);
  // The preview floats over the grid, in the corner away from the mouse.
  pnlPreview = new QFrame(pbImgs);
  pnlPreview->setObjectName(QStringLiteral("pnlPreview"));
  static_cast<QFrame*>(pnlPreview)->setFrameShape(QFrame::Box);
  pnlPreview->setStyleSheet(QStringLiteral("#pnlPreview { background: white; border: 1px solid #0080ff; }"));
  pnlPreview->setFixedSize(90, 90);
  imgPreview = new QLabel(pnlPreview);
  imgPreview->setObjectName(QStringLiteral("imgPreview"));
  imgPreview->move(previewAt);
  // The picture label fills the rest of the 90 × 90 panel; the default (18, 17) gives 72 × 73.
  imgPreview->resize(90 - previewAt.x(), 90 - previewAt.y());
  imgPreview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  pnlPreview->hide();
  TimerPreview.setObjectName(QStringLiteral("TimerPreview"));
  connect(&TimerPreview, &QTimer::timeout, this, [this] {
    // After the first tick, which comes 3000 ms after showEvent, ticks repeat every 300 ms.
    TimerPreview.setInterval(300);
    ShowPreview();
  });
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
    // PageCount is count_ / 90 + 1. So 201 emotions give 3 pages, and exactly 90 give 2 pages, the
    // second one empty.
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
      // An unreadable first frame leaves the icon empty, but the cell still gets its tooltip and
      // stays enabled.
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
  // Cells beyond the last emotion, and indexes out of range, do nothing.
  if (index < 0 || index >= kPerPage || n >= count_) return;
  hide();
  if (onPick_) onPick_(n, EmotionFile(folder_, n));
}

bool TEmotionForm::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::Enter) {
    const QVariant cell = watched->property("cell");
    // The index counts across pages; for example, cell 3 on page 1 is emotion 93.
    if (cell.isValid()) HoverOver(page_ * kPerPage + cell.toInt());
  }
  return QWidget::eventFilter(watched, e);
}

void TEmotionForm::HoverOver(int index) {
  // Entering the same emotion again does not restart its preview.
  if (index == hoverIndex_) return;
  hoverIndex_ = index;
  ShowPreview();
}

void TEmotionForm::ShowPreview() {
  // The preview is skipped when nothing is hovered, when this emotion is already playing, or when
  // the index is past the count.
  if (hoverIndex_ < 0 || hoverIndex_ == previewIndex_ || hoverIndex_ >= count_) return;
  // Emotion 93 is in column 3, which is below 4, so the panel moves to the right edge. Columns 11
  // to 14 move it to the left. Columns 4 to 10 leave it where it was.
  const int column = hoverIndex_ % kPerPage % kColumns;
  if (column < 4)
    pnlPreview->move(pbImgs->width() - pnlPreview->width(), 0);
  else if (column > 10)
    pnlPreview->move(0, 0);
  pnlPreview->show();
  pnlPreview->raise();
  previewIndex_ = hoverIndex_;
  auto* movie = new QMovie(EmotionFile(folder_, previewIndex_), QByteArray(), imgPreview);
  // The previous movie is deleted later, after the label has switched to the new one.
  if (QMovie* old = imgPreview->movie()) old->deleteLater();
  imgPreview->setMovie(movie);
  movie->start();
}

void TEmotionForm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  pnlPreview->hide();
  // Each showing starts with the preview hidden, and the first timed preview waits 3000 ms.
  TimerPreview.start(3000);
}

void TEmotionForm::hideEvent(QHideEvent* e) {
  TimerPreview.stop();
  QWidget::hideEvent(e);
}

void TEmotionForm::PopUpAt(const QPoint& mouse) {
  ShowPage(0);
  adjustSize();
  // For example, with the mouse at (500, 800) and a popup of 470 × 220, the popup is placed at
  // (265, 575).
  QPoint at(mouse.x() - width() / 2, mouse.y() - 5 - height());
  if (const QScreen* screen = QWidget::screen()) {
    const QRect area = screen->availableGeometry();
    // std::max keeps the upper bound at or above the lower one when the popup is wider or taller
    // than the screen area, as std::clamp requires.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
  }
  move(at);
  show();
}

// Its picture sits at (20, 20) of the preview.
TfrmbigEmotionForm::TfrmbigEmotionForm(const QString& folder, QWidget* parent)
    : TEmotionForm(folder, parent, QPoint(20, 20)) {
  // Only the object name and the preview position (20, 20) differ from the base picker.
  setObjectName(QStringLiteral("frmbigEmotionForm"));
}

}  // namespace orv::room
