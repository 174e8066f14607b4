/*
 * Builds the hidden main window. It creates the data module and then the hall, shows the tray icon
 * with its menu, lets the hall decide between login and showing itself, and creates the ranking
 * list window. The tray's restore action and double-click both go through Restore, and the close
 * entry quits through the environment. The destructor frees the ranking list and the hall and then
 * the data module, the reverse of creation.
 */
#include "shell/tray_window.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

#include "foundation/configuration.h"
#include "shell/data_module.h"
#include "shell/hall_window.h"
#include "shell/shell_env.h"
#include "shell/web_windows.h"

namespace orv::shell {
namespace {

// The picture the tray shows when "tray.ico" is missing.
QIcon BuiltInTrayPicture() {
  // A blue rounded rectangle on a transparent 32×32 square.
  QPixmap picture(32, 32);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(40, 120, 210));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(2, 4, 28, 22), 7, 7);
  return QIcon(picture);
}

}  // namespace

TfrmMainForm::TfrmMainForm() {
  setObjectName(QStringLiteral("TfrmMainForm"));
  // The data module is created before the hall.
  dm_ = std::make_unique<Tdm>(AppDir());
  // No parent, so the hall is a top-level window; it is deleted explicitly in the destructor.
  hall_ = new TfrmHallForm(nullptr);

  pop_tray = new QMenu(this);
  pop_tray->setObjectName(QStringLiteral("pop_tray"));
  QAction* R1 = pop_tray->addAction(QStringLiteral("恢复显示(&R)"));
  R1->setObjectName(QStringLiteral("R1"));
  // The default action is shown in bold in the menu.
  pop_tray->setDefaultAction(R1);
  pop_tray->addSeparator()->setObjectName(QStringLiteral("N1"));
  QAction* N_Close = pop_tray->addAction(QStringLiteral("关闭(&C)"));
  N_Close->setObjectName(QStringLiteral("N_Close"));
  connect(R1, &QAction::triggered, this, &TfrmMainForm::Restore);
  connect(N_Close, &QAction::triggered, this, [] { QuitApplication(); });

  bsTrayIcon1 = new QSystemTrayIcon(this);
  bsTrayIcon1->setObjectName(QStringLiteral("bsTrayIcon1"));
  bsTrayIcon1->setContextMenu(pop_tray);
  // The built-in picture is set first, so the icon has a picture even when "tray.ico" is missing
  // or unreadable.
  bsTrayIcon1->setIcon(BuiltInTrayPicture());
  bsTrayIcon1->setToolTip(hall_->Config().AppTitle);
  const QString trayFile = AppDir() + QStringLiteral("tray.ico");
  if (QFileInfo::exists(trayFile)) {
    const QIcon icon(trayFile);
    if (!icon.isNull()) {
      bsTrayIcon1->setIcon(icon);
      // Only a loadable "tray.ico" also becomes the icon of every window.
      QApplication::setWindowIcon(icon);
    }
  }
  bsTrayIcon1->show();
  connect(bsTrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // Single clicks and middle clicks are ignored; only a double-click restores.
    if (reason == QSystemTrayIcon::DoubleClick) Restore();
  });

  QApplication::setApplicationDisplayName(hall_->Config().AppTitle);
  // Either opens the login window or, when the session already has a key, shows the hall.
  hall_->ShowFirst();
  ranking_ = new TfrmList(nullptr);
  ranking_->SetAddress(hall_->Config().RankInsideUrl);
}

TfrmMainForm::~TfrmMainForm() {
  // Top-level windows without a parent, so they are deleted here; the data module goes last.
  delete ranking_;
  if (hall_) {
    hall_->hide();
    delete hall_;
  }
  dm_.reset();
}

void TfrmMainForm::Restore() {
  // Before login there is no hall to bring back, so the request is dropped.
  if (!hall_ || !hall_->LoggedIn()) return;
  hall_->show();
  // showNormal undoes a minimised state that show alone would keep.
  hall_->showNormal();
  hall_->raise();
  hall_->activateWindow();
}

}  // namespace orv::shell
