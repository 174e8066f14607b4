#pragma once
// TEmotionForm: the emotion picker, a small borderless window that shows the
// numbered emotions of one folder ("0.gif", "1.gif", … without gaps, at most
// 201) as pages of 6 × 15 cells, and hands the picked file to its owner.
// It closes when it loses activation; its owner keeps it for the next use.
// The emotion under the mouse plays in a 90 × 90 preview (`pnlPreview`) in
// the grid's corner away from it.
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

class QGridLayout;
class QToolButton;

namespace orv::room {

class TEmotionForm : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRows = 6;
  static constexpr int kColumns = 15;
  static constexpr int kPerPage = kRows * kColumns;
  static constexpr int kMaxEmotions = 201;
  static constexpr int kCell = 30;

  // `folder` ends with a separator; `previewAt` is where the picture sits in its preview panel.
  explicit TEmotionForm(const QString& folder, QWidget* parent = nullptr, QPoint previewAt = QPoint(18, 17));

  // Counts the emotions present and builds their thumbnails.
  void LoadEmotions();
  // Called with the emotion number and its file.
  void SetOnPick(std::function<void(int, const QString&)> onPick) { onPick_ = std::move(onPick); }
  // Shows the picker at page 0 with its horizontal centre at `mouse` and its bottom 5 pixels above it.
  void PopUpAt(const QPoint& mouse);

  int EmotionCount() const { return count_; }
  int PageCount() const { return count_ / kPerPage + 1; }
  int Page() const { return page_; }
  void ShowPage(int page);
  // A click on cell `index` of the current page (an empty cell does nothing).
  void PickCell(int index);
  QString Folder() const { return folder_; }
  // The mouse over emotion `index` (of all pages), then the preview as the timer shows it.
  void HoverOver(int index);
  void ShowPreview();
  int HoverIndex() const { return hoverIndex_; }
  int PreviewIndex() const { return previewIndex_; }
  QWidget& PreviewPanel() { return *pnlPreview; }
  QWidget& Grid() { return *pbImgs; }

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QString folder_;
  int count_ = 0;
  int page_ = 0;
  std::vector<QToolButton*> cells_;
  QPushButton* bttnPrior = nullptr;
  QPushButton* bttnNext = nullptr;
  QLabel* lblPages = nullptr;
  QWidget* pbImgs = nullptr;
  QWidget* pnlPreview = nullptr;
  QLabel* imgPreview = nullptr;
  QTimer TimerPreview;
  int hoverIndex_ = -1;
  int previewIndex_ = -1;
  std::function<void(int, const QString&)> onPick_;
};

// The members' big emotions (`Emotion2Dir`): the same picker under its own name.
class TfrmbigEmotionForm final : public TEmotionForm {
  Q_OBJECT
 public:
  explicit TfrmbigEmotionForm(const QString& folder, QWidget* parent = nullptr);
};

}  // namespace orv::room
