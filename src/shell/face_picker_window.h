#pragma once
// TfrmHeaderForm: the borderless pop-up grid of face pictures that the
// personal settings dialog opens. Two pages of 4 x 9 cells of 50 pixels;
// hovering highlights a cell, a click chooses its face and closes the picker,
// losing the focus closes it too.
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace orv::shell {

class TfrmHeaderForm final : public QWidget {
  Q_OBJECT
 public:
  using ChooseFunction = std::function<void(int face, const QPixmap& selection, const QString& path)>;

  static constexpr int CellSize = 50;
  static constexpr int Rows = 4;
  static constexpr int Columns = 9;
  static constexpr int FaceCount = 62;

  explicit TfrmHeaderForm(QWidget* parent = nullptr);

  void SetFaceDir(const QString& dir) { FaceDir = dir; }
  void BuildSheet();
  void SetOnChoose(ChooseFunction f) { OnChoose = std::move(f); }

  int Page() const { return Page_; }
  int PageCount() const { return PageCount_; }
  int HoverIndex() const { return HoverIndex_; }
  int ChosenIndex() const { return ChosenIndex_; }
  QString PagesText() const;

  // The mouse on the grid at (x, y) (grid coordinates) and a click there.
  void HoverAt(int x, int y);
  void ClickAt(int x, int y);
  void PriorPage();
  void NextPage();

 protected:
  void showEvent(QShowEvent* e) override;
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void PaintGrid(QWidget* on);
  QPoint CellOrigin(int face) const;  // on the whole sheet
  void UpdatePages();

  QString FaceDir;
  int PageCount_ = 2;
  int Page_ = 0;
  int HoverIndex_ = -1;
  int ChosenIndex_ = -1;
  QImage Sheet;
  QPixmap Selection;
  ChooseFunction OnChoose;
  QWidget* pbImgs;
  QPushButton* bttnPrior;
  QPushButton* bttnNext;
  QLabel* lblPages;
};

}  // namespace orv::shell
