/*
 * Three small windows (a ranking list, an agent back office and a user-information dialog) each
 * embed a TWebView whose filter only lets web addresses through. Each one loads its stored address
 * when it is shown. The first and last also have Refresh and Close buttons in a right-aligned row.
 */
#include "shell/web_windows.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/widget_helpers.h"
#include "shell/data_module.h"
#include "shell/web_view.h"

namespace orv::shell {
namespace {

// The stretch added first pushes both buttons to the right edge. The row has no parent until the
// caller adds it with addLayout.
QHBoxLayout* ButtonRow(QPushButton* a, QPushButton* b) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(a);
  row->addWidget(b);
  return row;
}

// Web addresses of these windows open inside them; nothing is started outside.
bool StayInside(const QUrl& url) {
  // Lower-casing lets "HTTPS" match as well. Any other scheme, such as file or mailto, makes Offer
  // return false, so the view refuses to navigate.
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("about");
}

}  // namespace

TfrmList::TfrmList(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("TfrmList"));
  setWindowTitle(QStringLiteral("排行榜"));
  resize(562, 576);
  browser_ = new TWebView(QStringLiteral("web_List"), this);
  browser_->SetFilter(StayInside);
  BtnRefresh = foundation::NamedButton(this, "BtnRefresh", QStringLiteral("刷新"));
  BtnClose = foundation::NamedButton(this, "BtnClose", QStringLiteral("关闭"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(browser_, 1);
  layout->addLayout(ButtonRow(BtnRefresh, BtnClose));
  // Refresh navigates to the stored address again, so it also picks up an address changed since
  // the window was shown. Navigate does nothing when the address is empty.
  connect(BtnRefresh, &QPushButton::clicked, this, [this] { browser_->Navigate(address_); });
  connect(BtnClose, &QPushButton::clicked, this, &QWidget::close);
  if (dm()) dm()->ApplySkin(this);
}

void TfrmList::showEvent(QShowEvent* e) {
  // Every showing loads the page afresh. While address_ is empty, the view stays blank.
  browser_->Navigate(address_);
  QWidget::showEvent(e);
}

TfrmViewForm::TfrmViewForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("TfrmViewForm"));
  setWindowTitle(QStringLiteral("代理后台"));
  // Only this window is deleted when it closes. The other two can be shown again.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(808, 576);
  browser_ = new TWebView(QStringLiteral("web_View"), this);
  browser_->SetFilter(StayInside);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  if (dm()) dm()->ApplySkin(this);
}

void TfrmViewForm::showEvent(QShowEvent* e) {
  browser_->Navigate(address_);
  QWidget::showEvent(e);
}

TfrmUserMsg::TfrmUserMsg(const QString& lookUserMsgUrl, QWidget* parent) : QDialog(parent), url_(lookUserMsgUrl) {
  setObjectName(QStringLiteral("TfrmUserMsg"));
  setWindowTitle(QStringLiteral("用户信息"));
  resize(562, 576);
  EmbeddedWB1 = new TWebView(QStringLiteral("EmbeddedWB1"), this);
  EmbeddedWB1->SetFilter(StayInside);
  BtnRefresh = foundation::NamedButton(this, "BtnRefresh", QStringLiteral("刷新"));
  BtnClose = foundation::NamedButton(this, "BtnClose", QStringLiteral("关闭"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(EmbeddedWB1, 1);
  layout->addLayout(ButtonRow(BtnRefresh, BtnClose));
  connect(BtnRefresh, &QPushButton::clicked, this, [this] { EmbeddedWB1->Navigate(url_); });
  connect(BtnClose, &QPushButton::clicked, this, &QDialog::close);
  if (dm()) dm()->ApplySkin(this);
}

void TfrmUserMsg::showEvent(QShowEvent* e) {
  // For example, url_ "u/msg" with userId_ 7 loads "u/msg?UserID=7". An empty url_ skips
  // navigation altogether.
  if (!url_.isEmpty()) EmbeddedWB1->Navigate(url_ + QStringLiteral("?UserID=%1").arg(userId_));
  QDialog::showEvent(e);
}

}  // namespace orv::shell
