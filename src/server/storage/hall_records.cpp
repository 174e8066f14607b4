/*
 * Turns stored accounts, guest sessions, rooms and gifts into the wire records the hall sends,
 * copying field by field. Balances are 64-bit in storage but narrower in the user block, so
 * ClampInt32 pins gold and score into 0..INT32_MAX first. RoomRecord takes a view for what depends
 * on the asker and the service: the password only when showPassword is set, and the server address
 * from the view rather than the room.
 */
#include "server/storage/hall_records.h"

#include <algorithm>
#include <limits>

namespace orv::server {
namespace {

// Negative values become 0 and values above INT32_MAX become INT32_MAX: gold 5,000,000,000 is sent
// as 2147483647, gold -3 as 0.
std::int32_t ClampInt32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

wire::TChatUserInfo UserBlock(const Account& a) {
  wire::TChatUserInfo u;
  u.userId = static_cast<std::uint32_t>(a.userId);
  u.nickName = a.nick;  // cut to 16 GBK bytes when written
  u.faceIndex = a.faceIndex;
  u.userType = a.userType;
  u.gold = ClampInt32(a.gold);
  // The score is clamped before the cast, so the unsigned field never receives a negative value
  // wrapped around.
  u.score = static_cast<std::uint32_t>(ClampInt32(a.score));
  u.lastLoginIp = a.lastLoginIp;
  u.lastLoginTime = a.lastLoginTime;
  return u;
}

wire::TChatUserInfo GuestBlock(const Session& guest) {
  wire::TChatUserInfo u;
  u.userId = static_cast<std::uint32_t>(guest.userId);
  u.nickName = guest.nick;
  u.userType = kGuestUserType;
  return u;
}

wire::TRoomInfo RoomRecord(const Room& r, const RoomRecordView& view) {
  wire::TRoomInfo info;
  info.roomId = r.roomId;
  info.ownerId = r.ownerId;
  info.roomName = r.name;
  info.roomMessage = r.message;
  if (view.showPassword) info.roomPassword = r.password;
  info.videoQuality = r.videoQuality;
  info.videoFrameRate = r.videoFrameRate;
  info.noPublicChat = r.noPublicChat ? 1 : 0;
  info.noPrivateChat = r.noPrivateChat ? 1 : 0;
  info.noPublicMic = r.noPublicMic ? 1 : 0;
  info.roomClosed = r.closed ? 1 : 0;
  info.vipRoom = r.vip ? 1 : 0;
  info.noPrivateMic = r.noPrivateMic ? 1 : 0;
  info.fixedValue = wire::TRoomInfo::kFixedValue;
  info.giftBgUrl = r.giftBgUrl;
  info.publicBgUrl = r.publicBgUrl;
  info.privateBgUrl = r.privateBgUrl;
  info.loudspeakerBgUrl = r.loudspeakerBgUrl;
  info.gift2BgUrl = r.gift2BgUrl;
  info.logoUrl = r.logoUrl;
  info.ticket = r.ticket;
  info.ownerTicketShare = r.ownerTicketShare;
  info.serverAddress = view.serverAddress;
  info.roomPort = r.port;
  return info;
}

wire::TGiftInfo GiftRecord(const Gift& g) {
  wire::TGiftInfo info;
  info.giftId = g.giftId;
  info.price = g.price;
  info.giftName = g.name;
  info.giftUnit = g.unit;
  info.receiverScoreGain = g.receiverScoreGain;
  info.receiverGoldGain = g.receiverGoldGain;
  info.ownerScoreGain = g.ownerScoreGain;
  info.ownerGoldGain = g.ownerGoldGain;
  return info;
}

}  // namespace orv::server
