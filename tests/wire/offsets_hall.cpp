/*
 * Builds the offset cases for the hall requests and answers. Most requests begin with the same
 * 20-byte header and sender block. withSender fills that block's four fields with marker values,
 * headerAndSender lists the matching expectations, and plus joins them to the record's own fields.
 * Answers put the command at 0 and their data at 12 or later. Several embed a whole TChatUserInfo,
 * TRoomInfo or TGiftInfo block, whose field offsets are the block's own offsets moved by where the
 * block starts.
 */
#include "offset_cases.h"
#include "wire/records/hall.h"

namespace orv::wire::testing {
namespace {

// A request's header and sender block, each field with its own marker.
template <class T>
T withSender(std::int32_t serverId, std::int32_t roomId, std::int32_t userId, std::int32_t sessionKey) {
  // Only the four header fields are set; T must expose serverId, roomId, userId and sessionKey,
  // and the caller sets the rest.
  T t;
  t.serverId = serverId;
  t.roomId = roomId;
  t.userId = userId;
  t.sessionKey = sessionKey;
  return t;
}

// Cmd, ServerId, RoomId, UserId and SessionKey take four bytes each, giving offsets 0, 4, 8, 12
// and 16, so record data begins at 20.
std::vector<FieldAt> headerAndSender(std::int32_t cmd, std::int32_t serverId, std::int32_t roomId, std::int32_t userId,
                                     std::int32_t sessionKey) {
  return {{"Cmd", 0, le32(cmd)},
          {"ServerId", 4, le32(serverId)},
          {"RoomId", 8, le32(roomId)},
          {"UserId", 12, le32(userId)},
          {"SessionKey", 16, le32(sessionKey)}};
}

// Takes both lists by value and returns a with b's entries appended after its own.
std::vector<FieldAt> plus(std::vector<FieldAt> a, std::vector<FieldAt> b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Sets only four fields; the cases that embed this user check UserId, NickName, FaceIndex and Gold
// at their shifted offsets.
TChatUserInfo someUser() {
  TChatUserInfo u;
  u.userId = 70001;
  u.nickName = "nick";
  u.faceIndex = 12;
  u.gold = 777;
  return u;
}

// Sets only the fields the room answers check: RoomId, RoomName, the server address and RoomPort.
TRoomInfo someRoom() {
  TRoomInfo r;
  r.roomId = 4321;
  r.roomName = "hall";
  r.serverAddress = 0x0201A8C0;
  r.roomPort = 7101;
  return r;
}

}  // namespace

std::vector<OffsetCase> hallOffsetCases() {
  std::vector<OffsetCase> cases;

  // The probe carries no fields, yet it must encode to 12 bytes, and only the command is checked.
  cases.push_back({"901 ServerProbeRequest", encode(ServerProbeRequest{}), 12, {{"Cmd", 0, le32(901)}}});

  HallLoginRequest login;
  login.serverId = 11;
  login.userId = 12345;
  login.password = "secret";
  login.hasVideoDevice = 1;
  // HallLoginRequest sets no roomId and expects zero at 8; the password field spans 16 to 48, a
  // length byte plus 32, so HasVideo sits at 49.
  cases.push_back({"903 HallLoginRequest",
                   encode(login),
                   52,
                   {{"Cmd", 0, le32(903)},
                    {"ServerId", 4, le32(11)},
                    {"RoomId not set", 8, le32(0)},
                    {"UserId", 12, le32(12345)},
                    {"Password", 16, shortText("secret")},
                    {"HasVideo", 49, le8(1)}}});

  auto lookup = withSender<RoomLookupRequest>(21, 22, 23, 24);
  lookup.requestedRoomId = 25;
  cases.push_back({"905 RoomLookupRequest", encode(lookup), 24,
                   plus(headerAndSender(905, 21, 22, 23, 24), {{"requested room", 20, le32(25)}})});

  auto enter = withSender<RoomEntryRequest>(31, 32, 33, 34);
  enter.roomPassword = "roompw";
  enter.ticketAccepted = 1;
  // The entry request reuses the header's RoomId word for the room it asks for, so the value 32 is
  // listed twice at offset 8; RoomPassword fills 20 to 52, before the ticket flag at 53.
  cases.push_back({"911 RoomEntryRequest", encode(enter), 56,
                   plus(headerAndSender(911, 31, 32, 33, 34), {{"requested room in RoomId", 8, le32(32)},
                                                               {"RoomPassword", 20, shortText("roompw")},
                                                               {"ticket flag", 53, le8(1)}})});

  HallLogoutRequest logout;
  logout.serverId = 41;
  logout.userId = 43;
  logout.sessionKey = 44;
  cases.push_back({"916 HallLogoutRequest",
                   encode(logout),
                   20,
                   {{"Cmd", 0, le32(916)},
                    {"ServerId", 4, le32(41)},
                    {"RoomId not set", 8, le32(0)},
                    {"UserId", 12, le32(43)},
                    {"SessionKey", 16, le32(44)}}});

  RegisterRequest reg;
  reg.serverId = 51;
  reg.roomId = 52;
  reg.nickName = "newbie";
  reg.password = "pass";
  reg.email = "a@b.c";
  // This request has no user id or session key: text fields of 17, 17 and 51 bytes follow RoomId
  // and end at 96, giving a length of 97.
  cases.push_back({"921 RegisterRequest",
                   encode(reg),
                   97,
                   {{"Cmd", 0, le32(921)},
                    {"ServerId", 4, le32(51)},
                    {"RoomId", 8, le32(52)},
                    {"NickName", 12, shortText("newbie")},
                    {"Password", 29, shortText("pass")},
                    {"Email", 46, shortText("a@b.c")}}});

  auto save = withSender<SaveUserInfoRequest>(61, 62, 63, 64);
  save.user = someUser();
  // The user block is a TChatUserInfo at 20, so each of its offsets moves by 20: FaceIndex goes
  // from 21 to 41 and Gold from 24 to 44, and 20 plus 44 gives the length 64.
  cases.push_back({"923 SaveUserInfoRequest", encode(save), 64,
                   plus(headerAndSender(923, 61, 62, 63, 64), {{"user block UserId", 20, le32(70001)},
                                                               {"user block NickName", 24, shortText("nick")},
                                                               {"user block FaceIndex", 41, le16(12)},
                                                               {"user block Gold", 44, le32(777)}})});

  auto pass = withSender<ChangePasswordRequest>(71, 72, 73, 74);
  pass.oldPassword = "old";
  pass.newPassword = "brandnew";
  // Both passwords take 33 bytes: the old one spans 20 to 52 and the new one 53 to 85, giving 86.
  cases.push_back({"931 ChangePasswordRequest", encode(pass), 86,
                   plus(headerAndSender(931, 71, 72, 73, 74),
                        {{"old password", 20, shortText("old")}, {"new password", 53, shortText("brandnew")}})});

  auto score = withSender<ScoreExchangeRequest>(81, 82, 83, 84);
  score.amount = 85;
  cases.push_back({"941 ScoreExchangeRequest", encode(score), 24,
                   plus(headerAndSender(941, 81, 82, 83, 84), {{"amount", 20, le32(85)}})});

  auto speaker = withSender<LoudspeakerRequest>(91, 92, 93, 94);
  speaker.nickName = "shout";
  speaker.sendTime = 45678.25;
  speaker.message = "hello all";
  // The message is raw text with no length byte. The 10-character string includes the terminating
  // zero, so a zero must follow the nine characters, and the field runs from 45 to the end at 444.
  cases.push_back({"951 LoudspeakerRequest", encode(speaker), 445,
                   plus(headerAndSender(951, 91, 92, 93, 94), {{"NickName", 20, shortText("shout")},
                                                               {"time", 37, f64(45678.25)},
                                                               {"message", 45, chars(std::string("hello all", 10))}})});

  auto gold = withSender<GoldExchangeRequest>(101, 102, 103, 104);
  gold.amount = 105;
  cases.push_back({"953 GoldExchangeRequest", encode(gold), 24,
                   plus(headerAndSender(953, 101, 102, 103, 104), {{"amount", 20, le32(105)}})});

  cases.push_back({"1031 MngRightTableRequest", encode(withSender<MngRightTableRequest>(111, 112, 113, 114)), 20,
                   headerAndSender(1031, 111, 112, 113, 114)});
  cases.push_back({"1033 RoomRightTableRequest", encode(withSender<RoomRightTableRequest>(121, 122, 123, 124)), 20,
                   headerAndSender(1033, 121, 122, 123, 124)});
  cases.push_back({"5001 GiftListRequest", encode(withSender<GiftListRequest>(131, 132, 133, 134)), 20,
                   headerAndSender(5001, 131, 132, 133, 134)});

  auto gift = withSender<GiveGiftRequest>(141, 142, 143, 144);
  gift.targetUserId = 145;
  gift.giftId = 146;
  gift.count = 147;
  cases.push_back({"5003 GiveGiftRequest", encode(gift), 32,
                   plus(headerAndSender(5003, 141, 142, 143, 144),
                        {{"target", 20, le32(145)}, {"gift", 24, le32(146)}, {"count", 28, le32(147)}})});

  auto dice = withSender<ThrowDiceRequest>(151, 152, 153, 154);
  dice.diceValue = 155;
  dice.diceDelay = 156;
  // This request breaks the shared layout: bytes 12 to 15 stay zero and UserId and SessionKey move
  // to 16 and 20, so headerAndSender cannot describe it and each field is listed by hand.
  cases.push_back({"5010 ThrowDiceRequest",
                   encode(dice),
                   32,
                   {{"Cmd", 0, le32(5010)},
                    {"ServerId", 4, le32(151)},
                    {"RoomId", 8, le32(152)},
                    {"12..15 not set", 12, le32(0)},
                    {"UserId", 16, le32(153)},
                    {"SessionKey", 20, le32(154)},
                    {"dice value", 24, le32(155)},
                    {"dice delay", 28, le32(156)}}});

  auto mic = withSender<BroadcastMicRequest>(161, 162, 163, 164);
  mic.nickName = "singer";
  mic.currentRoomId = 165;
  // NickName spans 20 to 36, so the current room id takes 37 to 40 and the record ends, unaligned,
  // at 41.
  cases.push_back({"6001 BroadcastMicRequest", encode(mic), 41,
                   plus(headerAndSender(6001, 161, 162, 163, 164),
                        {{"NickName", 20, shortText("singer")}, {"current RoomId", 37, le32(165)}})});

  cases.push_back({"6003 BroadcastMicReleaseRequest",
                   encode(withSender<BroadcastMicReleaseRequest>(171, 172, 173, 174)), 20,
                   headerAndSender(6003, 171, 172, 173, 174)});

  // Answers

  cases.push_back({"902 ProbeAnswer",
                   encode(ProbeAnswer{181, 6202, 6203}),
                   20,
                   {{"Cmd", 0, le32(902)},
                    {"ServerId", 12, le32(181)},
                    {"HallPort", 16, le16(6202)},
                    {"AuxPort", 18, le16(6203)}}});

  // Here the user block starts at 20, so its Gold lands at 44, and the prices follow at 20 plus 44
  // = 64 and at 68; bytes 4 to 11 are unlisted.
  LoginAnswer la;
  la.result = 3;
  la.sessionKey = 191;
  la.user = someUser();
  la.loudspeakerPrice = 192;
  la.dicePrice = 193;
  cases.push_back({"904 LoginAnswer",
                   encode(la),
                   76,
                   {{"Cmd", 0, le32(904)},
                    {"Result", 12, le32(3)},
                    {"SessionKey", 16, le32(191)},
                    {"user block UserId", 20, le32(70001)},
                    {"user block Gold", 44, le32(777)},
                    {"LoudspeakerPrice", 64, le32(192)},
                    {"DicePrice", 68, le32(193)}}});

  RoomLookupAnswer lookupAnswer;
  lookupAnswer.result = 1;
  lookupAnswer.room = someRoom();
  // A one-byte result at 12 is followed by a 768-byte TRoomInfo at 13, so 13 plus 768 gives 781,
  // and the room's RoomPort moves from 766 to 779.
  cases.push_back({"906 RoomLookupAnswer",
                   encode(lookupAnswer),
                   781,
                   {{"Cmd", 0, le32(906)},
                    {"result", 12, le8(1)},
                    {"room RoomId", 13, le32(4321)},
                    {"room RoomName", 30, shortText("hall")},
                    {"room server address", 775, le32(0x0201A8C0)},
                    {"room RoomPort", 779, le16(7101)}}});

  RoomEntryAnswer entryAnswer;
  entryAnswer.result = 4;
  entryAnswer.room = someRoom();
  cases.push_back({"912 RoomEntryAnswer",
                   encode(entryAnswer),
                   781,
                   {{"Cmd", 0, le32(912)},
                    {"result", 12, le8(4)},
                    {"room RoomId", 13, le32(4321)},
                    {"room RoomPort", 779, le16(7101)}}});

  cases.push_back({"913 RoomTicketAnswer",
                   encode(RoomTicketAnswer{201, 202}),
                   24,
                   {{"Cmd", 0, le32(913)}, {"room", 16, le32(201)}, {"ticket fee", 20, le32(202)}}});

  cases.push_back(
      {"922 RegisterAnswer", encode(RegisterAnswer{211}), 16, {{"Cmd", 0, le32(922)}, {"new user ID", 12, le32(211)}}});

  UserInfoAnswer info;
  info.user = someUser();
  info.result = 2;
  // This time the user block starts at 12, so 12 plus its 44 bytes puts the result byte at 56 and
  // makes the length 57.
  cases.push_back({"924 UserInfoAnswer",
                   encode(info),
                   57,
                   {{"Cmd", 0, le32(924)},
                    {"user block UserId", 12, le32(70001)},
                    {"user block NickName", 16, shortText("nick")},
                    {"result", 56, le8(2)}}});

  cases.push_back({"932 ChangePasswordAnswer",
                   encode(ChangePasswordAnswer{5}),
                   13,
                   {{"Cmd", 0, le32(932)}, {"result", 12, le8(5)}}});

  MngRightTableAnswer mng;
  mng.entries = {{1, 2, 3, 1}, {4, 5, 6, 0}};
  // Counted lists put a four-byte count at 12 and the entries from 16; each management entry is
  // four one-byte values, so two entries give 16 + 2 * 4 = 24.
  cases.push_back({"1032 MngRightTableAnswer",
                   encode(mng),
                   16 + 2 * 4,
                   {{"Cmd", 0, le32(1032)},
                    {"count", 12, le32(2)},
                    {"entry 0", 16, Bytes{1, 2, 3, 1}},
                    {"entry 1", 20, Bytes{4, 5, 6, 0}}}});

  RoomRightTableAnswer rooms;
  rooms.entries = {{7, 8, 1}, {9, 10, 0}, {11, 12, 1}};
  // Room right entries are three bytes each, so entry 1 starts at 19 and entry 2 at 22.
  cases.push_back({"1034 RoomRightTableAnswer",
                   encode(rooms),
                   16 + 3 * 3,
                   {{"Cmd", 0, le32(1034)},
                    {"count", 12, le32(3)},
                    {"entry 0", 16, Bytes{7, 8, 1}},
                    {"entry 1", 19, Bytes{9, 10, 0}},
                    {"entry 2", 22, Bytes{11, 12, 1}}}});

  GiftListAnswer gifts;
  gifts.gifts.resize(2);
  gifts.gifts[0].giftId = 1;
  gifts.gifts[0].giftName = "rose";
  gifts.gifts[1].giftId = 2;
  gifts.gifts[1].price = 221;
  gifts.gifts[1].ownerGoldGain = 222;
  // Each entry is a 40-byte TGiftInfo starting from 16, so entry 1 begins at 56, and its
  // OwnerGoldGain, 36 bytes into the block, lands at 92.
  cases.push_back({"5002 GiftListAnswer",
                   encode(gifts),
                   16 + 2 * 40,
                   {{"Cmd", 0, le32(5002)},
                    {"count", 12, le32(2)},
                    {"entry 0 GiftId", 16, le32(1)},
                    {"entry 0 GiftName", 24, shortText("rose")},
                    {"entry 1 GiftId", 56, le32(2)},
                    {"entry 1 Price", 60, le32(221)},
                    {"entry 1 OwnerGoldGain", 92, le32(222)}}});

  return cases;
}

}  // namespace orv::wire::testing
