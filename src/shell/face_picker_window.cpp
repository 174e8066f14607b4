/*
 * A frameless popup that shows the face pictures in a paged grid and reports the one clicked.
 * BuildSheet reads FaceDir and FaceCount, so both must be set before it runs, and draws every face
 * into one wide image with the pages side by side. pbImgs is a viewport one page wide, painted
 * through the event filter with the sheet shifted to the current page. Moving the mouse updates
 * the hover and chosen cells, and a release on the chosen cell calls OnChoose and closes the
 * popup.
 */
#include "shell/face_picker_window.h"

#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "foundation/deploy_path.h"
#include "shell/data_module.h"

namespace orv::shell {
namespace {
const QColor kGridColor(210, 210, 210);
const QColor kHoverColor(0x00, 0x80, 0xFF);  // the value 0xFF8000 read as blue-green-red
}  // namespace

TfrmHeaderForm::TfrmHeaderForm(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("TfrmHeaderForm"));
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(460, 246);
  setStyleSheet(QStringLiteral("#TfrmHeaderForm { border: 1px solid #7fa8d4; background: white; }"));
  setAutoFillBackground(true);
  pbImgs = new QWidget(this);
  pbImgs->setObjectName(QStringLiteral("pbImgs"));
  pbImgs->setMouseTracking(true);
  pbImgs->installEventFilter(this);
  pbImgs->move(5, 5);
  bttnPrior = new QPushButton(QStringLiteral("上页"), this);
  bttnPrior->setObjectName(QStringLiteral("bttnPrior"));
  bttnNext = new QPushButton(QStringLiteral("下页"), this);
  bttnNext->setObjectName(QStringLiteral("bttnNext"));
  lblPages = new QLabel(this);
  lblPages->setObjectName(QStringLiteral("lblPages"));
  lblPages->setAlignment(Qt::AlignCenter);
  bttnPrior->setGeometry(250, 214, 60, 24);
  lblPages->setGeometry(315, 214, 50, 24);
  bttnNext->setGeometry(370, 214, 60, 24);
  connect(bttnPrior, &QPushButton::clicked, this, &TfrmHeaderForm::PriorPage);
  connect(bttnNext, &QPushButton::clicked, this, &TfrmHeaderForm::NextPage);
  if (dm()) dm()->ApplySkin(this);
  UpdatePages();
}

QString TfrmHeaderForm::PagesText() const { return lblPages->text(); }

void TfrmHeaderForm::UpdatePages() { lblPages->setText(QStringLiteral("%1/%2").arg(Page_ + 1).arg(PageCount_)); }

// Pages lie side by side in Sheet. For 4 rows of 6 columns, face 30 is on page 1 at column 0, row
// 1, so its cell starts at x = 6 cells, y = 1 cell.
QPoint TfrmHeaderForm::CellOrigin(int face) const {
  const int perPage = Rows * Columns;
  const int page = face / perPage;
  const int column = (face % perPage) % Columns;
  const int row = (face % perPage) / Columns;
  return {CellSize * (column + Columns * page), CellSize * row};
}

void TfrmHeaderForm::BuildSheet() {
  // One page more than FaceCount / (Rows * Columns) in integer division: with 20 cells a page, 45
  // faces give (20 + 45) / 20 = 3 pages, and 0 faces still give 1.
  PageCount_ = (Rows * Columns + FaceCount) / (Rows * Columns);
  Page_ = 0;
  Sheet = QImage(CellSize * Columns * PageCount_, CellSize * Rows + 1, QImage::Format_RGB32);
  Sheet.fill(Qt::white);
  pbImgs->resize(CellSize * Columns + 1, Sheet.height());
  UpdatePages();
  QPainter p(&Sheet);
  for (int n = 0; n < FaceCount; ++n) {
    const QString path = foundation::findPathIgnoringCase(FaceDir + QString::number(n) + QStringLiteral("-2.bmp"));
    if (!QFileInfo::exists(path)) continue;
    const QImage face(path);
    if (face.isNull()) continue;
    // A missing or unreadable face leaves its cell white but keeps its index, so later faces do
    // not shift.
    p.drawImage(CellOrigin(n) + QPoint(5, 5), face);
  }
  p.end();
  pbImgs->update();
}

void TfrmHeaderForm::PaintGrid(QWidget* on) {
  QPainter p(on);
  // Shifted left by whole pages, so the viewport shows only the current page.
  p.drawImage(-Page_ * Columns * CellSize, 0, Sheet);
  p.setPen(kGridColor);
  for (int k = 0; k <= Columns; ++k) p.drawLine(k * CellSize, 0, k * CellSize, Rows * CellSize);
  for (int k = 0; k <= Rows; ++k) p.drawLine(0, k * CellSize, Columns * CellSize, k * CellSize);
  if (HoverIndex_ >= 0) {
    const int perPage = Rows * Columns;
    const int column = (HoverIndex_ % perPage) % Columns;
    const int row = (HoverIndex_ % perPage) / Columns;
    p.setPen(kHoverColor);
    p.setBrush(Qt::NoBrush);
    p.drawRect(column * CellSize, row * CellSize, CellSize, CellSize);
  }
}

void TfrmHeaderForm::HoverAt(int x, int y) {
  // Pixels on or past the last grid line are ignored. The index counts from the current page as
  // column + Columns * (row + Page_ * Rows).
  if (x < 0 || y < 0 || x >= Columns * CellSize || y >= Rows * CellSize) return;
  const int index = x / CellSize + Columns * (y / CellSize + Page_ * Rows);
  if (index == HoverIndex_) return;
  HoverIndex_ = index;
  // Cells past the last face still get the hover frame but never become the chosen face.
  if (index != ChosenIndex_ && index < FaceCount) ChosenIndex_ = index;
  pbImgs->update();
}

void TfrmHeaderForm::ClickAt(int x, int y) {
  HoverAt(x, y);
  // A release over a cell past the last face does nothing, because that cell never became the
  // chosen one.
  if (ChosenIndex_ < 0 || ChosenIndex_ != HoverIndex_) return;
  const QPoint at = CellOrigin(ChosenIndex_) + QPoint(5, 5);
  // Copies a 40 x 40 square from where the face was drawn. The callback gets the path of the
  // face's .bmp, not the -2.bmp drawn here.
  Selection = QPixmap::fromImage(Sheet.copy(at.x(), at.y(), 40, 40));
  const int face = ChosenIndex_;
  if (OnChoose) OnChoose(face, Selection, FaceDir + QString::number(face) + QStringLiteral(".bmp"));
  close();
}

void TfrmHeaderForm::PriorPage() {
  if (Page_ <= 0) return;
  --Page_;
  pbImgs->update();
  UpdatePages();
}

void TfrmHeaderForm::NextPage() {
  if (Page_ >= PageCount_ - 1) return;
  ++Page_;
  pbImgs->update();
  UpdatePages();
}

void TfrmHeaderForm::showEvent(QShowEvent* e) {
  Page_ = 0;
  UpdatePages();
  QWidget::showEvent(e);
}

bool TfrmHeaderForm::event(QEvent* e) {
  // With WA_DeleteOnClose, deactivation both dismisses and deletes the popup.
  if (e->type() == QEvent::WindowDeactivate) close();
  return QWidget::event(e);
}

bool TfrmHeaderForm::eventFilter(QObject* watched, QEvent* e) {
  if (watched == pbImgs) {
    if (e->type() == QEvent::Paint) {
      PaintGrid(pbImgs);
      // Consumed, so pbImgs never paints itself.
      return true;
    }
    if (e->type() == QEvent::MouseMove) {
      const auto* m = static_cast<QMouseEvent*>(e);
      HoverAt(m->position().toPoint().x(), m->position().toPoint().y());
      return true;
    }
    if (e->type() == QEvent::MouseButtonRelease) {
      const auto* m = static_cast<QMouseEvent*>(e);
      ClickAt(m->position().toPoint().x(), m->position().toPoint().y());
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

}  // namespace orv::shell
