#pragma once
// What the room settings dialog edits, without its widgets: the room record
// turned into the dialog's field values and back.
#include <QString>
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

// The dialog's values of `room`; its video quality is first clamped to
// 2 … 12 inside the record itself.
RoomSettingsFields FieldsOf(wire::TRoomInfo& room);
// Writes the dialog's values back into `room` (texts cut to their lengths,
// numbers that are not numbers as 0).
void ApplyFields(const RoomSettingsFields& fields, wire::TRoomInfo& room);

}  // namespace orv::room
