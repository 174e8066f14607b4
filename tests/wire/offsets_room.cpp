// Offsets of the room records: room login, users, mics, relay and administration.
#include "offset_cases.h"
#include "wire/records/room.h"

namespace orv::wire::testing {
namespace {

// Cmd, ServerId and RoomId, then the record's own fields.
std::vector<FieldAt> head(std::int32_t cmd, std::int32_t serverId, std::int32_t roomId, std::vector<FieldAt> rest) {
  // Puts Cmd at offset 0, ServerId at 4 and RoomId at 8, each as a 4-byte little-endian value,
  // then appends the record's own fields. Each field carries its own offset, so the expected list
  // does not have to be in byte order.
  std::vector<FieldAt> all{{"Cmd", 0, le32(cmd)}, {"ServerId", 4, le32(serverId)}, {"RoomId", 8, le32(roomId)}};
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

// Cmd, ServerId, RoomId and the sender block, then the record's own fields.
std::vector<FieldAt> headAndSender(std::int32_t cmd, std::int32_t serverId, std::int32_t roomId, std::int32_t userId,
                                   std::int32_t key, std::vector<FieldAt> rest) {
  // The sender fields are put in front of rest before head adds the common header. The result is
  // header (0..11), UserId at 12, SessionKey at 16, and then the record's fields, which therefore
  // start at offset 20.
  std::vector<FieldAt> all{{"UserId", 12, le32(userId)}, {"SessionKey", 16, le32(key)}};
  all.insert(all.end(), rest.begin(), rest.end());
  return head(cmd, serverId, roomId, all);
}

// Fills only ServerId, RoomId and the sender block, leaving every other field at the type's
// default. Cmd is never set here, so the Cmd checked at offset 0 has to come from the record type
// or from encode.
template <class T>
T sendersRequest(std::int32_t serverId, std::int32_t roomId, std::int32_t userId, std::int32_t key) {
  T t;
  t.serverId = serverId;
  t.roomId = roomId;
  t.sender.userId = userId;
  t.sender.sessionKey = key;
  return t;
}

// Like sendersRequest, but for records that carry no sender block. Only ServerId and RoomId are
// set, and the rest of the record keeps its defaults.
template <class T>
T notice(std::int32_t serverId, std::int32_t roomId) {
  T t;
  t.serverId = serverId;
  t.roomId = roomId;
  return t;
}

// One case per record sent to the server. Each case pairs a label, the encoded bytes, the expected
// byte length and the fields expected at given offsets. A record with no fields of its own is 20
// bytes: a 12-byte header plus the 8-byte sender block.
std::vector<OffsetCase> requests() {
  std::vector<OffsetCase> cases;

  // Each argument gets a distinct value (11, 12, 13, 14), so a swapped or shifted field shows up
  // as a wrong value at the checked offset.
  cases.push_back({"1001 RoomLoginRequest", encode(sendersRequest<RoomLoginRequest>(11, 12, 13, 14)), 20,
                   headAndSender(1001, 11, 12, 13, 14, {})});
  cases.push_back({"1003 RoomLeaveRequest", encode(sendersRequest<RoomLeaveRequest>(21, 22, 23, 24)), 20,
                   headAndSender(1003, 21, 22, 23, 24, {})});
  cases.push_back({"1004 RoomPresence", encode(sendersRequest<RoomPresence>(31, 32, 33, 34)), 20,
                   headAndSender(1004, 31, 32, 33, 34, {})});

  // ServerId is not set and offset 4 is not checked. The layout is header, UserId at 12, target at
  // 16 and a one-byte flag at 20, giving 21 bytes. The same record is reused as the relay payload
  // below.
  VideoConnMessage conn;
  conn.roomId = 305;
  conn.userId = 10001;
  conn.targetUserId = 10002;
  conn.closed = 1;
  cases.push_back({"13001 VideoConnMessage",
                   encode(conn),
                   21,
                   {{"Cmd", 0, le32(13001)},
                    {"RoomId", 8, le32(305)},
                    {"UserId", 12, le32(10001)},
                    {"target", 16, le32(10002)},
                    {"flag", 20, le8(1)}}});

  // The relay puts target at 20, an int32 at 56 and a 16-bit length at 60 equal to the 21-byte
  // payload, then the payload itself from 62, so the total is 62 + 21 = 83. The payload fields
  // keep their own offsets shifted by 62: RoomId 8 → 70, UserId 12 → 74, target 16 → 78 and flag
  // 20 → 82. Bytes 24..55 are not checked.
  auto relay = sendersRequest<RelayToUser>(41, 42, 10001, 44);
  relay.targetUserId = 10002;
  // The expected payload bytes are conn's values as set above, so conn must be complete before
  // this call.
  relay.setPayload(conn);
  cases.push_back({"1041 RelayToUser", encode(relay), 21 + 62,
                   headAndSender(1041, 41, 42, 10001, 44,
                                 {{"target", 20, le32(10002)},
                                  {"the value 3", 56, le32(3)},
                                  {"L", 60, le16(21)},
                                  {"payload Cmd", 62, le32(13001)},
                                  {"payload RoomId", 70, le32(305)},
                                  {"payload UserId", 74, le32(10001)},
                                  {"payload target", 78, le32(10002)},
                                  {"payload flag", 82, le8(1)}})});

  // The hidden flag is a single byte at 20, so the record is 21 bytes.
  auto hide = sendersRequest<SetHiddenRequest>(51, 52, 53, 54);
  hide.hidden = 1;
  cases.push_back(
      {"1048 SetHiddenRequest", encode(hide), 21, headAndSender(1048, 51, 52, 53, 54, {{"flag", 20, le8(1)}})});

  // ManageUser has no separate sender block. The one-byte kind sits at 12, which pushes UserId and
  // SessionKey to the unaligned offsets 13 and 17. Four int32 values follow, so the size is 12 + 1
  // + 5 × 4 = 33. ManageKind::IpBanned is expected on the wire as the byte 9.
  ManageUser manage;
  manage.serverId = 61;
  manage.roomId = 62;
  manage.kind = ManageKind::IpBanned;
  manage.userId = 63;
  manage.sessionKey = 64;
  manage.targetUserId = 65;
  manage.value = 0x0A00A8C0;
  manage.value2 = 66;
  cases.push_back({"1051 ManageUser", encode(manage), 33,
                   head(1051, 61, 62,
                        {{"kind", 12, le8(9)},
                         {"UserId", 13, le32(63)},
                         {"SessionKey", 17, le32(64)},
                         {"target", 21, le32(65)},
                         {"first value", 25, le32(0x0A00A8C0)},
                         {"second value", 29, le32(66)}})});

  // MicState::PrivateConfirm is expected as the byte 5 at offset 20. The value follows it
  // unaligned at 21, so the size is 20 + 1 + 4 = 25.
  auto mic = sendersRequest<MicRequest>(71, 72, 73, 74);
  mic.kind = MicState::PrivateConfirm;
  mic.key = 5678;
  cases.push_back({"2131 MicRequest", encode(mic), 25,
                   headAndSender(2131, 71, 72, 73, 74, {{"action", 20, le8(5)}, {"value", 21, le32(5678)}})});

  // There are two int32 fields after the sender block, so the size is 20 + 4 + 4 = 28.
  auto video = sendersRequest<PrivateVideoRequest>(81, 82, 83, 84);
  video.targetUserId = 85;
  video.key = 86;
  cases.push_back(
      {"2133 PrivateVideoRequest", encode(video), 28,
       headAndSender(2133, 81, 82, 83, 84, {{"user asked", 20, le32(85)}, {"second value", 24, le32(86)}})});

  // This answer has no sender block. Requester is at 12, owner at 16, and the result byte is at
  // 20, where PrivateVideoResult::Refused is expected as 3. The mic index follows unaligned at 21,
  // giving 25 bytes.
  PrivateVideoAnswer answer;
  answer.serverId = 91;
  answer.roomId = 92;
  answer.requesterId = 93;
  answer.ownerId = 94;
  answer.result = PrivateVideoResult::Refused;
  answer.privateMicIndex = 17;
  cases.push_back({"2134 PrivateVideoAnswer", encode(answer), 25,
                   head(2134, 91, 92,
                        {{"requesting user", 12, le32(93)},
                         {"owner", 16, le32(94)},
                         {"result", 20, le8(3)},
                         {"private mic index", 21, le32(17)}})});

  // The room info block starts at 20 here. Within the block, OwnerId is 13 bytes after RoomId,
  // RoomName 17 after, FixedValue 145 after and RoomPort 766 after, and the block ends 768 bytes
  // after RoomId, so 20 + 768 = 788. The same distances hold in RoomInfoUpdate and RoomLoginAnswer
  // below. kFixedValue is expected to encode as 3000.
  auto settings = sendersRequest<SaveRoomInfoRequest>(101, 102, 103, 104);
  settings.room.roomId = 305;
  settings.room.ownerId = 10000;
  settings.room.roomName = "room";
  settings.room.fixedValue = TRoomInfo::kFixedValue;
  settings.room.roomPort = 7001;
  cases.push_back({"4031 SaveRoomInfoRequest", encode(settings), 788,
                   headAndSender(4031, 101, 102, 103, 104,
                                 {{"RoomInfo.RoomId", 20, le32(305)},
                                  {"RoomInfo.OwnerId", 33, le32(10000)},
                                  {"RoomInfo.RoomName", 37, shortText("room")},
                                  {"RoomInfo.FixedValue", 165, le16(3000)},
                                  {"RoomInfo.RoomPort", 786, le16(7001)}})});

  cases.push_back({"4051 RoomAnnouncementsRequest",
                   encode(sendersRequest<RoomAnnouncementsRequest>(111, 112, 113, 114)), 20,
                   headAndSender(4051, 111, 112, 113, 114, {})});

  // A leading int32 sits at 20 and the entries start at 24, each 216 bytes long, so entry n begins
  // at 24 + 216n (24, 240, 456, 672) and the record is 24 + 4 × 216 = 888. Inside an entry: Used
  // is at +0, room id at +4, author at +8 and text at +12. Entry 2 is left unset and is expected
  // to encode Used as 0.
  auto notes = sendersRequest<SaveRoomAnnouncementsRequest>(121, 122, 123, 124);
  notes.announcements.reserved0 = 125;
  notes.announcements.entries[0] = {1, 305, 10001, "first"};
  notes.announcements.entries[1] = {1, 306, 10002, "second"};
  notes.announcements.entries[3] = {1, 307, 10003, "last"};
  cases.push_back({"4053 SaveRoomAnnouncementsRequest", encode(notes), 888,
                   headAndSender(4053, 121, 122, 123, 124,
                                 {{"leading int32", 20, le32(125)},
                                  {"entry 0 Used", 24, le32(1)},
                                  {"entry 0 room id", 28, le32(305)},
                                  {"entry 0 author", 32, le32(10001)},
                                  {"entry 0 text", 36, shortText("first")},
                                  {"entry 1 Used", 240, le32(1)},
                                  {"entry 1 room id", 244, le32(306)},
                                  {"entry 1 text", 252, shortText("second")},
                                  {"entry 2 Used", 456, le32(0)},
                                  {"entry 3 Used", 672, le32(1)},
                                  {"entry 3 author", 680, le32(10003)},
                                  {"entry 3 text", 684, shortText("last")}})});

  cases.push_back({"4063 RoomListsRequest", encode(sendersRequest<RoomListsRequest>(131, 132, 133, 134)), 20,
                   headAndSender(4063, 131, 132, 133, 134, {})});

  // Room id is at 20. Three arrays of 50 int32 follow, each 200 bytes: managers from 24 (index 49
  // at 24 + 49 × 4 = 220), blacklist from 224 and ticket-free from 424, so the size is 20 + 4 + 3
  // × 200 = 624. The first and last slots are set so that each array's start and length are both
  // checked.
  auto lists = sendersRequest<SaveRoomListsRequest>(141, 142, 143, 144);
  lists.lists.roomId = 305;
  lists.lists.managers[0] = 20001;
  lists.lists.managers[49] = 20049;
  lists.lists.blacklist[0] = 30001;
  lists.lists.ticketFree[0] = 40001;
  lists.lists.ticketFree[49] = 40049;
  cases.push_back({"4065 SaveRoomListsRequest", encode(lists), 624,
                   headAndSender(4065, 141, 142, 143, 144,
                                 {{"room id", 20, le32(305)},
                                  {"first manager", 24, le32(20001)},
                                  {"last manager", 220, le32(20049)},
                                  {"first blacklisted", 224, le32(30001)},
                                  {"first ticket-free", 424, le32(40001)},
                                  {"last ticket-free", 620, le32(40049)}})});

  // The kind is one byte at 20, so the record is 21 bytes.
  auto giftLog = sendersRequest<GiftLogRequest>(151, 152, 153, 154);
  giftLog.kind = 2;
  cases.push_back(
      {"5006 GiftLogRequest", encode(giftLog), 21, headAndSender(5006, 151, 152, 153, 154, {{"kind", 20, le8(2)}})});

  return cases;
}

// Records sent from the server. They are built with notice, so they carry ServerId and RoomId but
// no sender block, and their own fields start at 12.
std::vector<OffsetCase> answers() {
  std::vector<OffsetCase> cases;

  cases.push_back(
      {"917 ServerMaintenanceNotice", encode(notice<ServerMaintenanceNotice>(1, 2)), 12, head(917, 1, 2, {})});

  // The user block has UserId at 59. The room block has RoomId at 124, and its port at 890 ends
  // the block at 892. Three public mic slots of 8 bytes each (Ip at +0, Port at +4) follow, then
  // 50 private slots from 916; slot 49 is at 916 + 49 × 8 = 1308. After them come 41 type-order
  // bytes from 1316, BroadcastPort at 1357 and the result byte at 1359, where KickedRecently is
  // expected as 7.
  auto login = notice<RoomLoginAnswer>(3, 4);
  login.user.userId = 10001;
  login.user.nickName = "nick";
  login.user.gold = 777;
  login.room.roomId = 305;
  login.room.roomName = "room";
  login.room.roomMessage = "hello";
  login.room.roomPort = 7001;
  login.publicMics[0] = {0x0100007F, 20001};
  login.publicMics[2] = {0x0200007F, 20003};
  login.privateMics[0] = {0x0300007F, 21000};
  login.privateMics[49] = {0x0400007F, 21049};
  login.userTypeOrder[0] = 9;
  login.userTypeOrder[40] = 41;
  login.broadcastPort = 22000;
  login.result = LoginResult::KickedRecently;
  cases.push_back({"1002 RoomLoginAnswer", encode(login), 1360,
                   head(1002, 3, 4,
                        {{"user UserId", 59, le32(10001)},
                         {"user NickName", 63, shortText("nick")},
                         {"user Gold", 83, le32(777)},
                         {"room RoomId", 124, le32(305)},
                         {"room name", 141, shortText("room")},
                         {"room message", 172, shortText("hello")},
                         {"room RoomPort", 890, le16(7001)},
                         {"public mic 0 Ip", 892, le32(0x0100007F)},
                         {"public mic 0 Port", 896, le16(20001)},
                         {"public mic 2 Ip", 908, le32(0x0200007F)},
                         {"public mic 2 Port", 912, le16(20003)},
                         {"private mic 0 Ip", 916, le32(0x0300007F)},
                         {"private mic 0 Port", 920, le16(21000)},
                         {"private mic 49 Ip", 1308, le32(0x0400007F)},
                         {"private mic 49 Port", 1312, le16(21049)},
                         {"UserTypeOrder[0]", 1316, le8(9)},
                         {"UserTypeOrder[40]", 1356, le8(41)},
                         {"BroadcastPort", 1357, le16(22000)},
                         {"result", 1359, le8(7)}})});

  // A 16-bit count sits at 12, followed by 65-byte entries from 14; entry 1 starts at 79. Inside
  // an entry: NickName is at +4, UserType at +23, MicState at +52 (Public is expected as 2),
  // MngFlag at +53, a 16-bit MicIndex at +54 with -1 as its two-byte form, Hidden at +56,
  // VideoFlag at +57 and UserIp at +58. The size is 14 + 2 × 65 = 144.
  auto users = notice<RoomUserList>(5, 6);
  TRoomUserEntry first;
  first.user.userId = 10001;
  first.user.nickName = "ann";
  first.user.userType = 12;
  first.state.micState = MicState::Public;
  first.state.mngFlag = 2;
  first.state.micIndex = -1;
  first.state.hidden = 1;
  first.state.videoFlag = 1;
  first.state.userIp = 0x0A00A8C0;
  TRoomUserEntry second;
  second.user.userId = 10002;
  second.state.mngFlag = 1;
  second.state.hidden = 1;
  users.entries = {first, second};
  cases.push_back({"1013 RoomUserList", encode(users), 14 + 2 * 65,
                   head(1013, 5, 6,
                        {{"count", 12, le16(2)},
                         {"user 0 UserId", 14, le32(10001)},
                         {"user 0 NickName", 18, shortText("ann")},
                         {"user 0 UserType", 37, le8(12)},
                         {"user 0 MicState", 66, le8(2)},
                         {"user 0 MngFlag", 67, le8(2)},
                         {"user 0 MicIndex", 68, le16(-1)},
                         {"user 0 Hidden", 70, le8(1)},
                         {"user 0 VideoFlag", 71, le8(1)},
                         {"user 0 UserIp", 72, le32(0x0A00A8C0)},
                         {"user 1 UserId", 79, le32(10002)},
                         {"user 1 MngFlag", 132, le8(1)},
                         {"user 1 Hidden", 135, le8(1)}})});

  // The only field is UserId at 12, so the record is 16 bytes.
  auto left = notice<UserLeftNotice>(7, 8);
  left.userId = 10003;
  cases.push_back({"1014 UserLeftNotice", encode(left), 16, head(1014, 7, 8, {{"UserId", 12, le32(10003)}})});

  // MicState::PrivateVip is expected as the byte 4. MicIndex is 16 bits at 18, ending before the
  // Hidden byte at 20, for 21 bytes in all.
  auto state = notice<UserStateNotice>(9, 10);
  state.userId = 10004;
  state.micState = MicState::PrivateVip;
  state.mngFlag = 2;
  state.micIndex = 37;
  state.hidden = 1;
  cases.push_back({"1015 UserStateNotice", encode(state), 21,
                   head(1015, 9, 10,
                        {{"UserId", 12, le32(10004)},
                         {"MicState", 16, le8(4)},
                         {"MngFlag", 17, le8(2)},
                         {"MicIndex", 18, le16(37)},
                         {"Hidden", 20, le8(1)}})});

  // Public mic users are int32 values from 12. The queue is length-prefixed: a one-byte count at
  // 224, then 4 bytes per queued user from 225. The size is 225 + 4 × queue length, here 233.
  auto mics = notice<MicList>(11, 12);
  mics.publicMicUsers = {10005, 10006, 10007};
  mics.queue = {10008, 10009};
  cases.push_back({"1023 MicList", encode(mics), 225 + 2 * 4,
                   head(1023, 11, 12,
                        {{"public mic 1", 12, le32(10005)},
                         {"public mic 2", 16, le32(10006)},
                         {"public mic 3", 20, le32(10007)},
                         {"queue count", 224, le8(2)},
                         {"queue 0", 225, le32(10008)},
                         {"queue 1", 229, le32(10009)}})});

  auto grab = notice<MicGrabAnswer>(13, 14);
  grab.result = 1;
  cases.push_back({"2032 MicGrabAnswer", encode(grab), 13, head(2032, 13, 14, {{"result", 12, le8(1)}})});

  // Result is at 12 and kind at 13. The 16-bit port sits at 18, leaving bytes 14..17 unchecked,
  // for 20 bytes.
  auto micAnswer = notice<MicRequestAnswer>(15, 16);
  micAnswer.result = 1;
  micAnswer.kind = MicState::PrivateVip;
  micAnswer.privateMicPort = 20007;
  cases.push_back({"2132 MicRequestAnswer", encode(micAnswer), 20,
                   head(2132, 15, 16, {{"result", 12, le8(1)}, {"kind", 13, le8(4)}, {"port", 18, le16(20007)}})});

  auto settingsAnswer = notice<RoomSettingsAnswer>(17, 18);
  settingsAnswer.result = 1;
  cases.push_back(
      {"4032 RoomSettingsAnswer", encode(settingsAnswer), 13, head(4032, 17, 18, {{"result", 12, le8(1)}})});

  // The room info block starts 4 bytes after the header here, with RoomId at 16. The RoomInfo
  // distances give RoomName at 16 + 17 = 33 and RoomPort at 16 + 766 = 782, and the size is 16 +
  // 768 = 784.
  auto update = notice<RoomInfoUpdate>(19, 20);
  update.room.roomId = 306;
  update.room.roomName = "new";
  update.room.roomMessage = "msg";
  update.room.roomPort = 7002;
  cases.push_back({"4033 RoomInfoUpdate", encode(update), 784,
                   head(4033, 19, 20,
                        {{"RoomInfo.RoomId", 16, le32(306)},
                         {"RoomInfo.RoomName", 33, shortText("new")},
                         {"RoomInfo.RoomMessage", 64, shortText("msg")},
                         {"RoomInfo.RoomPort", 782, le16(7002)}})});

  // Owner is at 12 and key at 20. Bytes 16..19 are not checked.
  auto permission = notice<VideoPermissionNotice>(21, 22);
  permission.ownerId = 10010;
  permission.videoKey = 4242;
  cases.push_back({"4041 VideoPermissionNotice", encode(permission), 24,
                   head(4041, 21, 22, {{"owner", 12, le32(10010)}, {"key", 20, le32(4242)}})});

  // The entries start at 16 here instead of 24, with the same 216-byte stride. Entry 3 is at 16 +
  // 3 × 216 = 664, its text is at 664 + 12 = 676, and the size is 16 + 4 × 216 = 880.
  auto notes = notice<RoomAnnouncementsAnswer>(23, 24);
  notes.announcements.entries[0] = {1, 305, 10011, "hi"};
  notes.announcements.entries[3] = {1, 308, 10012, "bye"};
  cases.push_back({"4052 RoomAnnouncementsAnswer", encode(notes), 880,
                   head(4052, 23, 24,
                        {{"entry 0 Used", 16, le32(1)},
                         {"entry 0 room id", 20, le32(305)},
                         {"entry 0 author", 24, le32(10011)},
                         {"entry 0 text", 28, shortText("hi")},
                         {"entry 3 Used", 664, le32(1)},
                         {"entry 3 room id", 668, le32(308)},
                         {"entry 3 text", 676, shortText("bye")}})});

  // The same list layout as the save request, but starting at 12. Blacklist index 49 is at 216 +
  // 49 × 4 = 412, and the size is 12 + 4 + 600 = 616.
  auto lists = notice<RoomListsAnswer>(25, 26);
  lists.lists.roomId = 305;
  lists.lists.managers[0] = 20001;
  lists.lists.blacklist[0] = 30001;
  lists.lists.blacklist[49] = 30049;
  lists.lists.ticketFree[0] = 40001;
  lists.lists.ticketFree[49] = 40049;
  cases.push_back({"4064 RoomListsAnswer", encode(lists), 616,
                   head(4064, 25, 26,
                        {{"room id", 12, le32(305)},
                         {"first manager", 16, le32(20001)},
                         {"first blacklisted", 216, le32(30001)},
                         {"last blacklisted", 412, le32(30049)},
                         {"first ticket-free", 416, le32(40001)},
                         {"last ticket-free", 612, le32(40049)}})});

  cases.push_back(
      {"5007 IgnoredRoomNotice5007", encode(notice<IgnoredRoomNotice5007>(27, 28)), 12, head(5007, 27, 28, {})});

  // The user is at 12 and the result byte at 16, so the record is 17 bytes.
  auto broadcast = notice<BroadcastMicAnswer>(29, 30);
  broadcast.userId = 10013;
  broadcast.result = 1;
  cases.push_back({"6002 BroadcastMicAnswer", encode(broadcast), 17,
                   head(6002, 29, 30, {{"user", 12, le32(10013)}, {"result", 16, le8(1)}})});

  // The record is 17 bytes, but only the user at 12..15 is checked. Byte 16 is not.
  auto stopped = notice<BroadcastStoppedNotice>(31, 32);
  stopped.userId = 10014;
  cases.push_back(
      {"6004 BroadcastStoppedNotice", encode(stopped), 17, head(6004, 31, 32, {{"user", 12, le32(10014)}})});

  // A 20-character nickname exercises the field at full length. The field starts at 16 and the
  // record ends at 37, 21 bytes later.
  auto onAir = notice<BroadcastStateNotice>(33, 34);
  onAir.userId = 10015;
  onAir.nickName = "twenty-byte-nickname";
  cases.push_back({"6005 BroadcastStateNotice", encode(onAir), 37,
                   head(6005, 33, 34, {{"user", 12, le32(10015)}, {"nick", 16, shortText("twenty-byte-nickname")}})});

  return cases;
}

}  // namespace

// Request cases come first, then answer cases, returned as one list.
std::vector<OffsetCase> roomOffsetCases() {
  auto cases = requests();
  auto more = answers();
  cases.insert(cases.end(), more.begin(), more.end());
  return cases;
}

}  // namespace orv::wire::testing
