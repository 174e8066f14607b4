#pragma once
// TBChatRoomSetForm: the room settings dialog ("房间管理") with its pages
// "基本设置", "公告", "管理员/黑名单", "高级" and "背景控制". It is filled
// from the room record, asks for the room's lists and announcements when it
// is first shown, and on OK hands what was edited to RoomAdmin.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <array>
#include <functional>

#include "room/room_controller.h"
#include "room/room_settings_fields.h"

namespace orv::room {

class TBChatRoomSetForm final : public QDialog, public SettingsDialogSink {
  Q_OBJECT
 public:
  // Asks for a text (caption, prompt); false when the user cancelled.
  using AskText = std::function<bool(const QString& caption, const QString& prompt, QString& value)>;

  // The dialog may outlive `room` (it is the room window's child): it then does nothing.
  explicit TBChatRoomSetForm(RoomController& room, QWidget* parent = nullptr);
  ~TBChatRoomSetForm() override;

  void SetAskText(AskText ask) { ask_ = std::move(ask); }
  // `B_OkClick`: the lists and the announcements when they came, then the
  // record with what the current user may change.
  void B_OkClick();
  bool ListsReceived() const { return listsReceived_; }
  // What the dialog lets the current user change (the rest is not shown).
  const SettingsScope& Scope() const { return scope_; }

  // SettingsDialogSink
  bool IsShownNow() const override { return isVisible(); }
  void ShowAnnouncements(const QStringList& texts) override;
  void ShowLists(const wire::TRoomLists& lists) override;

  QTabWidget& Pages() { return *pages_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void BuildBasicPage();
  void BuildAnnouncementPage();
  void BuildListsPage();
  void BuildAdvancedPage();
  void BuildBackgroundPage();
  void Fill();
  // Shows only what the current user may change.
  void ShowScope();
  RoomSettingsFields Fields() const;
  // "添加" of a list: asks, refuses what may not go in, appends and selects.
  void AddToList(QListWidget* list, const QString& caption, const QString& prompt, bool blacklist);

  QPointer<RoomController> room_;
  AskText ask_;
  SettingsScope scope_;
  bool listsReceived_ = false;
  // The room's announcements came for this dialog (not only the room login's copy).
  bool announcementsReceived_ = false;
  bool requested_ = false;

  QTabWidget* pages_ = nullptr;
  QFormLayout* basicForm_ = nullptr;
  QWidget* pageLists_ = nullptr;
  QWidget* pageAdvanced_ = nullptr;
  QWidget* pageBackground_ = nullptr;
  QPushButton* B_Manager_Add = nullptr;
  QPushButton* B_Manager_Del = nullptr;
  QLineEdit* E_RoomName = nullptr;
  QLineEdit* E_RoomMsg = nullptr;
  QComboBox* E_VideoQ = nullptr;
  QComboBox* E_VideoFrameRate = nullptr;
  QLineEdit* E_Ticket = nullptr;
  QDoubleSpinBox* E_MasterTicket = nullptr;
  QLabel* Label18 = nullptr;
  QLabel* Label20 = nullptr;
  QWidget* pnl_10000 = nullptr;
  QWidget* pnl_Ticket = nullptr;
  QLineEdit* E_RoomPassWord = nullptr;
  QLineEdit* E_RoomOwner = nullptr;
  QCheckBox* State_NoPublicChat = nullptr;
  QCheckBox* State_NoPrivateChat = nullptr;
  QCheckBox* State_NoReqMic = nullptr;
  QCheckBox* State_DisableLogin = nullptr;
  QCheckBox* State_DisableGuest = nullptr;
  QCheckBox* State_DisablePrivateMic = nullptr;
  QListWidget* List_RoomMessage = nullptr;
  QPushButton* B_RoomMessage_Add = nullptr;
  QPushButton* B_RoomMessage_Del = nullptr;
  QListWidget* List_Manager = nullptr;
  QListWidget* List_BlackList = nullptr;
  QListWidget* List_FreeTicket = nullptr;
  QLineEdit* E_LockNO = nullptr;
  QLineEdit* E_LockIP = nullptr;
  QPushButton* B_FreeNo = nullptr;
  QPushButton* B_FreeIP = nullptr;
  std::array<QLineEdit*, 6> urls_{};
  QPushButton* B_Ok = nullptr;
  QPushButton* B_Cancel = nullptr;
};

}  // namespace orv::room
