#pragma once
// TfrmGiftDetail ("交易记录"): the transaction log's report for a period
// ("从" `D_Start` "至" `D_End`, yesterday to tomorrow at first), made by
// "查询" (`B_Find`) and shown in `web_GiveDetail`, a view without page
// scripts that loads only files of the program folder. Several windows may be
// open at once; each frees itself when closed.
#include <QDateEdit>
#include <QPushButton>
#include <QWebEngineView>
#include <QWidget>

namespace orv::room {

class TGiveDetail;

class TfrmGiftDetail final : public QWidget {
  Q_OBJECT
 public:
  // `log` may be null (no login yet): the report is then empty.
  TfrmGiftDetail(const TGiveDetail* log, std::int32_t userId, const QString& nickName, const QString& appDir,
                 QWidget* parent = nullptr);

  QDateEdit& StartDate() { return *D_Start; }
  QDateEdit& EndDate() { return *D_End; }
  QPushButton& FindButton() { return *B_Find; }
  QWebEngineView& View() { return *web_GiveDetail; }
  // The report last handed to the view.
  const QString& Report() const { return report_; }
  // "查询".
  void Find();

 signals:
  // The view finished loading the report of the last query.
  void reportShown(bool ok);

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  const TGiveDetail* log_;
  std::int32_t userId_;
  QString nickName_;
  QString appDir_;
  QDateEdit* D_Start = nullptr;
  QDateEdit* D_End = nullptr;
  QPushButton* B_Find = nullptr;
  QWebEngineView* web_GiveDetail = nullptr;
  QString report_;
  QWebEnginePage* page_ = nullptr;  // the page of the last report, owned by the view
  bool shown_ = false;
};

}  // namespace orv::room
