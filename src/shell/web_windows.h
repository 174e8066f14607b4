#pragma once
// The small web windows: the ranking window TfrmList ("排行榜"), the agent
// back-office TfrmViewForm ("代理后台") and the user information window
// TfrmUserMsg ("用户信息").
#include <QDialog>
#include <QWidget>
#include <cstdint>

class QPushButton;

namespace orv::shell {

class TWebView;

class TfrmList final : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmList(QWidget* parent = nullptr);
  // The address shown on showing and on "刷新" (the configuration's RankInsideUrl).
  void SetAddress(const QString& address) { address_ = address; }
  TWebView* Browser() const { return browser_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QString address_;
  TWebView* browser_;
  QPushButton* BtnRefresh;
  QPushButton* BtnClose;
};

class TfrmViewForm final : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmViewForm(QWidget* parent = nullptr);
  void SetAddress(const QString& address) { address_ = address; }
  TWebView* Browser() const { return browser_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QString address_;
  TWebView* browser_;
};

class TfrmUserMsg final : public QDialog {
  Q_OBJECT
 public:
  // `lookUserMsgUrl`: the user information page (may be empty).
  explicit TfrmUserMsg(const QString& lookUserMsgUrl, QWidget* parent = nullptr);
  void SetUserId(std::uint32_t userId) { userId_ = userId; }
  TWebView* Browser() const { return EmbeddedWB1; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QString url_;
  std::uint32_t userId_ = 0;
  TWebView* EmbeddedWB1;
  QPushButton* BtnRefresh;
  QPushButton* BtnClose;
};

}  // namespace orv::shell
