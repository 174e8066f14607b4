#pragma once
// The room's administration without widgets: the management actions of the
// user menu (1051 sent), the management notices (1051 received), the room
// settings answers (4032, 4033), the room's lists (4064) and announcements
// (4052), and what the settings dialog sends (4031, 4053, 4065) and lifts
// ("解除": 1051 kinds 8 and 10). The room window implements AdminWindowSink;
// the open settings dialog implements SettingsDialogSink.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "room/room_settings_fields.h"
#include "wire/bytes.h"
#include "wire/records/room_admin.h"

namespace orv::room {

class RoomController;
class RoomDispatcher;

// What the room window does for the administration; every call runs on the
// user-interface thread.
class AdminWindowSink {
 public:
  virtual ~AdminWindowSink() = default;
  // A new room record (4033): caption, room message, background pages.
  virtual void RoomInfoChanged() = 0;
  // Asks the user to confirm a management action; true to go on.
  virtual bool Confirm(const QString& text) = 0;
};

// The open room settings dialog.
class SettingsDialogSink {
 public:
  virtual ~SettingsDialogSink() = default;
  virtual bool IsShownNow() const = 0;
  // The announcements' texts, refilled from the last 4052.
  virtual void ShowAnnouncements(const QStringList& texts) = 0;
  // The room's three lists (4064).
  virtual void ShowLists(const wire::TRoomLists& lists) = 0;
};

// The management actions of the user menu.
enum class ManageAction { Kick, BanIp, BanAccount, AppointTempManager, DismissTempManager, InviteToMic, CancelProgram };

class RoomAdmin {
 public:
  // `room` outlives the administration part.
  explicit RoomAdmin(RoomController& room);

  void SetSink(AdminWindowSink* sink) { sink_ = sink; }
  // The latest settings dialog (nullptr when it is gone).
  void SetDialog(SettingsDialogSink* dialog) { dialog_ = dialog; }
  SettingsDialogSink* Dialog() const { return dialog_; }
  void InstallHandlers(RoomDispatcher& dispatcher);

  // Runs a management action on `targetId` (the menu's selected user): the
  // right lookups, the confirmation, then the request. False when nothing
  // was sent (the refusal is shown).
  bool Manage(ManageAction action, std::int32_t targetId);
  // Why the current user may not run `action` on `targetId`; empty when he may.
  QString RefusalOf(ManageAction action, std::int32_t targetId) const;

  // "房间管理": false (with the error box) without the room settings right.
  bool MayOpenSettings() const;
  // What the current user may change in the settings dialog: what the room
  // keeps from him (the room's staff by their standing, a temporary manager
  // only what the room shows and allows now).
  SettingsScope EditableSettings() const;
  // The dialog's first showing: the lists and the announcements are asked for.
  void RequestDialogData();
  // The dialog's OK: the whole room record (4031). Its success is said once
  // the room's new record (4033) shows what it kept; a refusal puts the
  // record back as it was.
  void SaveSettings(const wire::TRoomInfo& room);
  // The room's lists (4065), then the first four announcements (4053).
  void SaveLists(const std::vector<std::int32_t>& managers, const std::vector<std::int32_t>& blacklist,
                 const std::vector<std::int32_t>& ticketFree, const QStringList& announcements);
  // The announcements alone (a user who may not see the room's lists).
  void SaveAnnouncements(const QStringList& announcements);
  // "解除" of the page "高级": lift the room's ban of an account or an
  // address. False (with the error box) for an entry that is not one.
  bool LiftAccountBan(const QString& account);
  bool LiftAddressBan(const QString& address);

  // The used announcements' texts of the last 4052, in order.
  QStringList AnnouncementTexts() const;

  void OnManageNotice(wire::ByteView record);
  void OnSettingsAnswer(wire::ByteView record);
  void OnRoomInfo(wire::ByteView record);
  void OnAnnouncements(wire::ByteView record);
  void OnLists(wire::ByteView record);

 private:
  void SendManage(wire::ManageKind kind, std::int32_t targetId, std::uint32_t value);
  QString Who(std::int32_t userId) const;
  // The verdict on the pending save against the room record now kept.
  void TellSaved();

  RoomController& room_;
  AdminWindowSink* sink_ = nullptr;
  SettingsDialogSink* dialog_ = nullptr;
  // The last settings sent and not yet told: the record before and as sent,
  // whether the room's answer accepted it, whether its new record came.
  struct PendingSave {
    wire::TRoomInfo before;
    wire::TRoomInfo sent;
    bool accepted = false;
    bool recordCame = false;
  };
  std::optional<PendingSave> pendingSave_;
};

// The texts of the management actions and notices.
QString ManageActionCaption(ManageAction action);
// The line the public view shows for a notice about another user; empty for
// a kind without one. `target` and `actor` are "nick(id)".
QString ManageNoticeText(wire::ManageKind kind, const QString& target, const QString& actor);

}  // namespace orv::room
