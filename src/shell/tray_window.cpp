#include "shell/tray_window.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

#include "foundation/configuration.h"
#include "foundation/deploy_path.h"
#include "room/auto_reply.h"
#include "room/ui/auto_reply_window.h"
#include "shell/data_module.h"
#include "shell/hall_window.h"
#include "shell/shell_env.h"
#include "shell/skin_dialogs.h"
#include "shell/web_windows.h"

namespace orv::shell {
namespace {

// The picture the tray shows when "tray.ico" is missing.
QIcon BuiltInTrayPicture() {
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
  dm_ = std::make_unique<Tdm>(AppDir());
  hall_ = new TfrmHallForm(nullptr);

  pop_tray = new QMenu(this);
  pop_tray->setObjectName(QStringLiteral("pop_tray"));
  QAction* R1 = pop_tray->addAction(QStringLiteral("恢复显示(&R)"));
  R1->setObjectName(QStringLiteral("R1"));
  pop_tray->setDefaultAction(R1);
  QAction* N_Set = pop_tray->addAction(QStringLiteral("系统设置(&S)"));
  N_Set->setObjectName(QStringLiteral("N_Set"));
  QAction* N_AutoReply = pop_tray->addAction(QStringLiteral("自动回复(&A)"));
  N_AutoReply->setObjectName(QStringLiteral("N_AutoReply"));
  pop_tray->addSeparator()->setObjectName(QStringLiteral("N1"));
  QAction* N_Close = pop_tray->addAction(QStringLiteral("关闭(&C)"));
  N_Close->setObjectName(QStringLiteral("N_Close"));
  connect(R1, &QAction::triggered, this, &TfrmMainForm::Restore);
  connect(N_Set, &QAction::triggered, this, [this] {
    if (hall_ && hall_->LoggedIn()) hall_->ChangeUserInfo();
  });
  connect(N_AutoReply, &QAction::triggered, this, &TfrmMainForm::ShowAutoReply);
  connect(N_Close, &QAction::triggered, this, &TfrmMainForm::CloseFromTray);

  bsTrayIcon1 = new QSystemTrayIcon(this);
  bsTrayIcon1->setObjectName(QStringLiteral("bsTrayIcon1"));
  bsTrayIcon1->setContextMenu(pop_tray);
  bsTrayIcon1->setIcon(BuiltInTrayPicture());
  bsTrayIcon1->setToolTip(hall_->Config().AppTitle);
  const QString trayFile = AppDir() + QStringLiteral("tray.ico");
  if (QFileInfo::exists(trayFile)) {
    const QIcon icon(trayFile);
    if (!icon.isNull()) {
      bsTrayIcon1->setIcon(icon);
      QApplication::setWindowIcon(icon);
    }
  }
  bsTrayIcon1->show();
  connect(bsTrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::DoubleClick) Restore();
  });

  QApplication::setApplicationDisplayName(hall_->Config().AppTitle);
  hall_->ShowFirst();
  ranking_ = new TfrmList(nullptr);
  ranking_->SetAddress(hall_->Config().RankInsideUrl);
  // The stored replies of the auto reply, read once at program start.
  room::ProgramAutoReply().LoadList(
      foundation::findPathIgnoringCase(AppDir() + QStringLiteral("config/AutoReply.txt")));
}

TfrmMainForm::~TfrmMainForm() {
  delete ranking_;
  if (hall_) {
    hall_->hide();
    delete hall_;
  }
  dm_.reset();
}

void TfrmMainForm::ShowAutoReply() {
  // The program's one auto reply, the same the room windows answer with.
  room::TfrmAutoReply dialog(room::ProgramAutoReply(), nullptr);
  dialog.exec();
}

bool TfrmMainForm::CloseFromTray() {
  if (!skinDialogs().confirm(hall_, QStringLiteral("提示"), QStringLiteral("确定退出聊天大厅？"))) return false;
  // The room is left in order before the program ends.
  if (hall_ && hall_->RoomWindow()) hall_->LeaveRoomFromHall();
  QuitApplication();
  return true;
}

void TfrmMainForm::Restore() {
  if (!hall_ || !hall_->LoggedIn()) return;
  hall_->show();
  hall_->showNormal();
  hall_->raise();
  hall_->activateWindow();
}

}  // namespace orv::shell
