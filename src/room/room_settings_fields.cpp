/*
 * Converts a room record to the settings dialog's values and back, and compares records after a
 * change. FieldsOf fills RoomSettingsFields from the record. ApplyFields writes into a record to
 * send, but only the groups that SettingsScope allows. UnkeptSettings names the changed settings
 * that the room's answer did not take on. Video quality and frame rate travel as list indexes
 * offset by kFirstQuality and kFirstFrameRate.
 */
#include "room/room_settings_fields.h"

#include <algorithm>
#include <cmath>

#include "wire/gbk.h"

namespace orv::room {

namespace {

constexpr int kFirstQuality = 3;
constexpr int kFirstFrameRate = 6;

// Passes the text through GBK so the byte limit counts GBK bytes, and returns it as UTF-8.
std::string Cut(const QString& text, std::size_t maxBytes) {
  return wire::gbkToUtf8(wire::utf8ToGbkCut(text.toStdString(), maxBytes));
}

// Gives the index of `value` in a list whose items stand for first, first+1, and so on, or -1
// outside it. Quality 5 with first 3 gives index 2; quality 2 or 9 gives -1.
int IndexIn(int value, int first, int count) {
  const int index = value - first;
  return index >= 0 && index < count ? index : -1;
}

// Pointers come in the order of RoomSettingsFields::urls, so both loops pair each text with its
// field by position.
std::array<std::string*, 6> Urls(wire::TRoomInfo& room) {
  return {&room.giftBgUrl,        &room.publicBgUrl, &room.privateBgUrl,
          &room.loudspeakerBgUrl, &room.gift2BgUrl,  &room.logoUrl};
}

}  // namespace

RoomSettingsFields FieldsOf(wire::TRoomInfo& room) {
  room.videoQuality = std::clamp<std::uint8_t>(room.videoQuality, 2, 12);
  RoomSettingsFields f;
  f.roomName = QString::fromStdString(room.roomName);
  f.roomMessage = QString::fromStdString(room.roomMessage);
  f.videoQualityIndex = IndexIn(room.videoQuality, kFirstQuality, RoomSettingsFields::kQualityItems);
  f.frameRateIndex = IndexIn(room.videoFrameRate, kFirstFrameRate, RoomSettingsFields::kFrameRateItems);
  f.ticket = QString::number(room.ticket);
  f.ownerTicketShare = room.ownerTicketShare;
  f.password = QString::fromStdString(room.roomPassword);
  f.noPublicChat = room.noPublicChat != 0;
  f.noPrivateChat = room.noPrivateChat != 0;
  f.noPublicMic = room.noPublicMic != 0;
  f.roomClosed = room.roomClosed != 0;
  f.vipRoom = room.vipRoom != 0;
  f.noPrivateMic = room.noPrivateMic != 0;
  f.ownerId = QString::number(room.ownerId);
  const auto urls = Urls(room);
  for (std::size_t i = 0; i < urls.size(); ++i) f.urls[i] = QString::fromStdString(*urls[i]);
  return f;
}

void ApplyFields(const RoomSettingsFields& f, wire::TRoomInfo& room, const SettingsScope& scope) {
  // Set on every call, whatever the scope.
  room.fixedValue = wire::TRoomInfo::kFixedValue;
  if (scope.message) {
    room.roomMessage = Cut(f.roomMessage, 60);
    room.noPublicChat = f.noPublicChat ? 1 : 0;
    room.noPrivateChat = f.noPrivateChat ? 1 : 0;
    room.noPublicMic = f.noPublicMic ? 1 : 0;
    room.noPrivateMic = f.noPrivateMic ? 1 : 0;
  }
  if (scope.setup) {
    room.roomName = Cut(f.roomName, 30);
    room.roomPassword = Cut(f.password, 16);
    // No item chosen keeps what the record holds (a clamped 2 stays 2).
    if (f.videoQualityIndex >= 0) room.videoQuality = static_cast<std::uint8_t>(f.videoQualityIndex + kFirstQuality);
    if (f.frameRateIndex >= 0) room.videoFrameRate = static_cast<std::uint8_t>(f.frameRateIndex + kFirstFrameRate);
    // Text that is not a number gives 0 (QString::toInt).
    room.ticket = f.ticket.trimmed().toInt();
    room.roomClosed = f.roomClosed ? 1 : 0;
    room.vipRoom = f.vipRoom ? 1 : 0;
    const auto urls = Urls(room);
    for (std::size_t i = 0; i < urls.size(); ++i) *urls[i] = Cut(f.urls[i], 100);
  }
  if (scope.owner) {
    room.ownerId = f.ownerId.trimmed().toInt();
    // Rounds to the nearest integer under the default rounding mode, ties to even: 12.5 becomes
    // 12, 13.5 becomes 14.
    room.ownerTicketShare = static_cast<std::int32_t>(std::nearbyint(f.ownerTicketShare));
  }
}

QStringList UnkeptSettings(const wire::TRoomInfo& before, const wire::TRoomInfo& sent, const wire::TRoomInfo& kept) {
  QStringList unkept;
  // A setting is listed only when the dialog changed it and the new record differs from what was
  // sent. A setting left alone is never listed, whatever the room holds. Example: the name changes
  // from A to B and the room answers A, so the name is listed.
  auto check = [&](const char* name, auto member) {
    if (sent.*member != before.*member && kept.*member != sent.*member) unkept << QString::fromUtf8(name);
  };
  using R = wire::TRoomInfo;
  check("房间名称", &R::roomName);
  check("房间信息", &R::roomMessage);
  check("视频质量", &R::videoQuality);
  check("视频帧率", &R::videoFrameRate);
  check("门票", &R::ticket);
  check("室主门票提成", &R::ownerTicketShare);
  check("房间密码", &R::roomPassword);
  check("房主帐号", &R::ownerId);
  check("禁止公聊", &R::noPublicChat);
  check("禁止私聊", &R::noPrivateChat);
  check("禁止排麦", &R::noPublicMic);
  check("关闭房间", &R::roomClosed);
  check("VIP房间", &R::vipRoom);
  check("禁止私麦", &R::noPrivateMic);
  check("跑道背景URL", &R::giftBgUrl);
  check("公屏背景URL", &R::publicBgUrl);
  check("私屏背景URL", &R::privateBgUrl);
  check("小喇叭背景URL", &R::loudspeakerBgUrl);
  check("跑道2背景URL", &R::gift2BgUrl);
  check("房间LOGO URL", &R::logoUrl);
  return unkept;
}

}  // namespace orv::room
