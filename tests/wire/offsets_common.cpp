/*
 * Builds the offset cases for the shared records. It fills a TChatUserInfo, a TRoomInfo, a
 * TGiftInfo and a TMicAddr with distinct values and encodes each one. Each encoding is paired with
 * the length it must have and the bytes expected at each field offset. The expected bytes come
 * from the header's little-endian and text helpers, so a case checks both the byte order of
 * numbers and each text field's length byte.
 */
#include "offset_cases.h"
#include "wire/records/common.h"

namespace orv::wire::testing {

std::vector<OffsetCase> commonOffsetCases() {
  TChatUserInfo u;
  u.userId = 10001;
  u.nickName = "ab";
  u.faceIndex = 7;
  u.userType = 40;
  // A negative gold checks the sign: le32(-5) goes through uint64 and yields FB FF FF FF.
  u.gold = -5;
  u.score = 900;
  u.lastLoginIp = 0x0100007F;
  u.lastLoginTime = 45000.5;

  TRoomInfo r;
  r.roomId = 305;
  r.ownerId = 10000;
  r.roomName = "room";
  r.roomMessage = "msg";
  r.roomPassword = "pw";
  r.videoQuality = 5;
  r.noPublicChat = 1;
  r.vipRoom = 1;
  r.fixedValue = TRoomInfo::kFixedValue;
  r.logoUrl = "L";
  r.ticket = 50;
  r.ownerTicketShare = 30;
  r.serverAddress = 0x0100007F;
  r.roomPort = 7001;

  TGiftInfo g;
  g.giftId = 3;
  g.price = 100;
  g.giftName = "rose";
  g.giftUnit = "x";
  g.receiverScoreGain = 1;
  g.receiverGoldGain = 2;
  g.ownerScoreGain = 3;
  g.ownerGoldGain = 4;

  // Text fields have fixed widths, read from the next field's offset: NickName runs from 4 to 20,
  // a length byte plus 16, so FaceIndex lands at 21; RoomName spans 17 to 47 and LogoUrl 652 to
  // 753.
  return {
      {"TChatUserInfo",
       encode(u),
       44,
       {{"UserId", 0, le32(10001)},
        {"NickName", 4, shortText("ab")},
        {"FaceIndex", 21, le16(7)},
        {"UserType", 23, le8(40)},
        {"Gold", 24, le32(-5)},
        {"Score", 28, le32(900)},
        {"LastLoginIp", 32, le32(0x0100007F)},
        {"LastLoginTime", 36, f64(45000.5)}}},
      {"TRoomInfo",
       encode(r),
       768,
       {{"RoomId", 0, le32(305)},
        {"OwnerId", 13, le32(10000)},
        {"RoomName", 17, shortText("room")},
        {"RoomMessage", 48, shortText("msg")},
        {"RoomPassword", 109, shortText("pw")},
        {"VideoQuality", 134, le8(5)},
        {"NoPublicChat", 136, le8(1)},
        {"VipRoom", 141, le8(1)},
        {"FixedValue", 145, le16(3000)},
        {"LogoUrl", 652, shortText("L")},
        {"Ticket", 754, le32(50)},
        {"OwnerTicketShare", 758, le32(30)},
        {"server address", 762, le32(0x0100007F)},
        {"RoomPort", 766, le16(7001)}}},
      {"TGiftInfo",
       encode(g),
       40,
       {{"GiftId", 0, le32(3)},
        {"Price", 4, le32(100)},
        {"GiftName", 8, shortText("rose")},
        {"GiftUnit", 21, shortText("x")},
        {"ReceiverScoreGain", 24, le32(1)},
        {"ReceiverGoldGain", 28, le32(2)},
        {"OwnerScoreGain", 32, le32(3)},
        {"OwnerGoldGain", 36, le32(4)}}},
      {"TMicAddr", encode(TMicAddr{0x0100007F, 20001}), 8, {{"Ip", 0, le32(0x0100007F)}, {"Port", 4, le16(20001)}}},
  };
}

}  // namespace orv::wire::testing
