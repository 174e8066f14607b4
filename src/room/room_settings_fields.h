#pragma once
// What the room settings dialog edits, without its widgets: the room record
// turned into the dialog's field values and back.
#include <QString>
#include <QStringList>
#include <array>

#include "wire/records/common.h"

namespace orv::room {

struct RoomSettingsFields {
  static constexpr int kQualityItems = 6;    // "非常好" … "很差" stand for 3 … 8
  static constexpr int kFrameRateItems = 8;  // "6" … "13"

  QString roomName;
  QString roomMessage;
  QString ownerId;
  QString password;
  int videoQualityIndex = -1;  // -1: no item (a stored value outside the items)
  int frameRateIndex = -1;
  QString ticket;
  double ownerTicketShare = 0;
  bool noPublicChat = false;
  bool noPrivateChat = false;
  bool noPublicMic = false;
  bool roomClosed = false;
  bool vipRoom = false;
  bool noPrivateMic = false;
  // Gift runway, public view, private view, loudspeaker, second runway, logo.
  std::array<QString, 6> urls;
};

// What a user may change in the room's settings: the room keeps everything
// else as it was, whatever the dialog sends, so the dialog shows only these.
struct SettingsScope {
  // The room message, the four switches of chat and mics, the announcements.
  bool message = false;
  // Name, password, video, ticket, closing the room, VIP, background pages
  // (the room's own managers, its owner and the site administrator).
  bool setup = false;
  // The owner and his ticket share (the site administrator alone).
  bool owner = false;
  // The page "管理员/黑名单" (not a temporary manager's).
  bool lists = false;
  // The managers on that page (the owner and the site administrator).
  bool appointManagers = false;
  // "解除" of an account's and of an address's ban.
  bool liftAccountBans = false;
  bool liftAddressBans = false;

  static SettingsScope All() { return {true, true, true, true, true, true, true}; }
};

// The dialog's values of `room`; its video quality is first clamped to
// 2 … 12 inside the record itself.
RoomSettingsFields FieldsOf(wire::TRoomInfo& room);
// Writes the dialog's values within `scope` back into `room` (texts cut to
// their lengths, numbers that are not numbers as 0); the rest stays.
void ApplyFields(const RoomSettingsFields& fields, wire::TRoomInfo& room,
                 const SettingsScope& scope = SettingsScope::All());
// The settings `sent` changed from `before` that the room's new record `kept`
// does not hold, by the names the dialog gives them; empty when all were kept.
QStringList UnkeptSettings(const wire::TRoomInfo& before, const wire::TRoomInfo& sent, const wire::TRoomInfo& kept);

}  // namespace orv::room
