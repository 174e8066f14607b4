#pragma once
// TfrmMainForm: the hidden main window. Creates the data module and the hall
// window, owns the tray icon and its menu ("恢复显示(&R)", "系统设置(&S)",
// "自动回复(&A)", "关闭(&C)"), and frees the hall and the data module at the end.
#include <QWidget>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace orv::shell {

class Tdm;
class TfrmHallForm;
class TfrmList;
class TfrmViewForm;

class TfrmMainForm final : public QWidget {
  Q_OBJECT
 public:
  TfrmMainForm();
  ~TfrmMainForm() override;

  TfrmHallForm* Hall() const { return hall_; }
  TfrmList* Ranking() const { return ranking_; }
  QSystemTrayIcon* TrayIcon() const { return bsTrayIcon1; }
  // "恢复显示(&R)" and the tray icon's double-click: only once logged in.
  void Restore();
  // "自动回复(&A)": the auto-reply window, modal.
  void ShowAutoReply();
  // "关闭(&C)": asks "确定退出聊天大厅？"; on Yes leaves the room and quits. True when quitting.
  bool CloseFromTray();

 private:
  std::unique_ptr<Tdm> dm_;
  TfrmHallForm* hall_ = nullptr;
  TfrmList* ranking_ = nullptr;
  TfrmViewForm* agent_ = nullptr;
  QMenu* pop_tray;
  QSystemTrayIcon* bsTrayIcon1;
};

}  // namespace orv::shell
