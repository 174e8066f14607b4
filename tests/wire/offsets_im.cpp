/*
 * Builds the offset cases for the IM records. brief and profile fill the two shared blocks with
 * marker values, and briefFields and profileFields list their expected bytes from a given start.
 * The same expectations therefore serve both the standalone blocks and the packets that embed
 * them. Client packets begin with head's three words, and with adds each record's own fields.
 * Server packets put the command at 0 and their data at 8 or later. Text given as UTF-8 is
 * expected as GBK bytes.
 */
#include "offset_cases.h"
#include "wire/records/im.h"

namespace orv::wire::testing {
namespace {

// The extra bytes are distinct, so the four trailing bytes at 22 to 25 are checked in order.
TIMUserBrief brief() {
  TIMUserBrief b;
  b.userId = 20001;
  b.face = 9;
  b.nickName = "\xe5\xa4\xa7\xe5\xae\xb6";  // 大家
  b.extra = {0xE1, 0xE2, 0xE3, 0xE4};
  return b;
}

// A brief is 26 bytes: the id at 0 to 3, the face at 4, a 17-byte nickname field from 5 to 21 and
// the trailing bytes from 22 to 25. The at argument shifts every offset, so briefFields(12) puts
// the id at 12.
std::vector<FieldAt> briefFields(std::size_t at) {
  return {{"UserID", at + 0, le32(20001)},
          {"Face", at + 4, le8(9)},
          {"NickName", at + 5, shortText("\xb4\xf3\xbc\xd2")},
          {"trailing bytes", at + 22, Bytes{0xE1, 0xE2, 0xE3, 0xE4}}};
}

TIMUserProfile profile() {
  TIMUserProfile p;
  // The reserved arrays get distinct marker bytes, so the expected output cannot be met by writing
  // zeros there.
  p.reserved0 = {0xA0, 0xA1, 0xA2, 0xA3};
  p.userType = 33;
  p.money = 123456;
  p.reserved12[0] = 0xC0;
  p.idiograph = "sig";
  p.sex = 1;
  p.age = 28;
  p.country = "cn";
  p.province = "prov";
  p.city = "city";
  p.email = "a@b";
  p.address = "addr";
  p.postalCode = "100000";
  p.telephone = "555";
  p.realName = "rn";
  p.bloodType = "AB";
  p.school = "sch";
  p.homePage = "hp";
  p.note = "note";
  p.onlineTime = 119;
  p.score = 777;
  p.reserved516 = {0xF0, 0xF1, 0xF2, 0xF3};
  return p;
}

// The profile is 520 bytes, and the gaps between offsets give each field's width: for example,
// Idiograph spans 45 to 85 before sex at 86, and note spans 404 to 507 before OnlineTime at 508.
std::vector<FieldAt> profileFields(std::size_t at) {
  return {{"leading bytes", at + 0, Bytes{0xA0, 0xA1, 0xA2, 0xA3}},
          {"UserType", at + 4, le8(33)},
          {"Money", at + 8, le32(123456)},
          {"kept byte at 12", at + 12, le8(0xC0)},
          {"Idiograph", at + 45, shortText("sig")},
          {"sex", at + 86, le8(1)},
          {"age", at + 88, le32(28)},
          {"country", at + 92, shortText("cn")},
          {"province", at + 119, shortText("prov")},
          {"city", at + 132, shortText("city")},
          {"e-mail", at + 141, shortText("a@b")},
          {"address", at + 182, shortText("addr")},
          {"postal code", at + 223, shortText("100000")},
          {"telephone", at + 234, shortText("555")},
          {"personal name", at + 251, shortText("rn")},
          {"blood type", at + 264, shortText("AB")},
          {"school", at + 269, shortText("sch")},
          {"home page", at + 311, shortText("hp")},
          {"note", at + 404, shortText("note")},
          {"OnlineTime", at + 508, le32(119)},
          {"Score", at + 512, le32(777)},
          {"trailing bytes", at + 516, Bytes{0xF0, 0xF1, 0xF2, 0xF3}}};
}

// a is taken by value and b by reference, and b's entries are appended after a's.
std::vector<FieldAt> with(std::vector<FieldAt> a, const std::vector<FieldAt>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The head every IM packet the client sends: command, a zero header word, own id.
std::vector<FieldAt> head(std::int32_t cmd, std::int32_t userId) {
  return {{"command", 0, le32(cmd)}, {"HeaderWord", 4, le32(0)}, {"user id", 8, le32(userId)}};
}

}  // namespace

std::vector<OffsetCase> imOffsetCases() {
  std::vector<OffsetCase> cases;

  cases.push_back({"TIMUserBrief", encode(brief()), 26, briefFields(0)});

  TIMFriendState st;
  st.userId = 30001;
  st.state = 2;
  st.valueA = 0x0A0A0A0A;
  st.valueB = 0x0B0B;
  st.valueC = 0x0C0C0C0C;
  st.valueD = 0x0D0D;
  // Each value is a repeated-byte marker so that a misplaced value shows; zero padding is required
  // after State and after each 16-bit value, giving 24 bytes.
  cases.push_back({"TIMFriendState",
                   encode(st),
                   24,
                   {{"user id", 0, le32(30001)},
                    {"State", 4, le8(2)},
                    {"padding", 5, Bytes(3, 0)},
                    {"value A", 8, le32(0x0A0A0A0A)},
                    {"value B", 12, le16(0x0B0B)},
                    {"padding", 14, Bytes(2, 0)},
                    {"value C", 16, le32(0x0C0C0C0C)},
                    {"value D", 20, le16(0x0D0D)},
                    {"padding", 22, Bytes(2, 0)}}});

  cases.push_back({"TIMUserProfile", encode(profile()), 520, profileFields(0)});

  TIMLogin login;
  login.userId = 10001;
  login.password = "secret";
  login.status = 1;
  // The password field spans 12 to 52; bytes 53 to 71 and 73 to 79 must be zero around the status
  // byte at 72.
  cases.push_back({"TIMLogin 1011", encode(login), 80,
                   with(head(1011, 10001), {{"password", 12, shortText("secret")},
                                            {"zero", 53, Bytes(19, 0)},
                                            {"status", 72, le8(1)},
                                            {"zero", 73, Bytes(7, 0)}})});

  TIMLoginAnswer la;
  la.sessionKey = 0x5E55;
  la.user = brief();
  la.profile = profile();
  la.result = 0x7E;
  // The brief sits at 12 and ends at 37, and the profile runs from 40 to 559; the result byte at
  // 564 makes the length 565, while bytes 4 to 7, 38 to 39 and 560 to 563 are unlisted.
  cases.push_back({"TIMLoginAnswer 1012", encode(la), 565,
                   with(with({{"command", 0, le32(1012)}, {"SessionKey", 8, le32(0x5E55)}}, briefFields(12)),
                        with(profileFields(40), {{"result", 564, le8(0x7E)}}))});

  cases.push_back({"TIMLogout 1013", encode(TIMLogout{10001, 0x5E55}), 16,
                   with(head(1013, 10001), {{"SessionKey", 12, le32(0x5E55)}})});
  cases.push_back({"TIMGetFriends 2001", encode(TIMGetFriends{10002, 0x5E56}), 16,
                   with(head(2001, 10002), {{"SessionKey", 12, le32(0x5E56)}})});
  cases.push_back({"TIMKeepAlive 4201", encode(TIMKeepAlive{10003, 0x5E57}), 16,
                   with(head(4201, 10003), {{"SessionKey", 12, le32(0x5E57)}})});

  TIMStateQuery q;
  q.userId = 10001;
  q.sessionKey = 0x5E55;
  q.queryByte = 1;
  q.friendIds = {20001, 20002, 20003};
  // The length grows by four per id. The head, session key, 16-bit n, query byte and zero pad take
  // 20 bytes, so 3 ids give 32.
  cases.push_back({"TIMStateQuery 1021", encode(q), 32,
                   with(head(1021, 10001), {{"SessionKey", 12, le32(0x5E55)},
                                            {"n", 16, le16(3)},
                                            {"query byte", 18, le8(1)},
                                            {"padding", 19, le8(0)},
                                            {"id 0", 20, le32(20001)},
                                            {"id 1", 24, le32(20002)},
                                            {"id 2", 28, le32(20003)}})});
  // With no friends, n is zero and the record stops at 20, right after the pad byte.
  cases.push_back({"TIMStateQuery 1021 without friends",
                   encode(TIMStateQuery{10001, 0x5E55, 1, {}}),
                   20,
                   {{"n", 16, le16(0)}, {"query byte", 18, le8(1)}}});

  TIMFriendStates fs;
  fs.states = {st, st};
  fs.states[1].userId = 30002;
  // Entries are whole 24-byte TIMFriendState blocks starting from 12, so entry 1 starts at 36, and
  // its value D, 20 bytes into the block, lands at 56; two entries end at 60.
  cases.push_back({"TIMFriendStates 1022",
                   encode(fs),
                   60,
                   {{"command", 0, le32(1022)},
                    {"n", 8, le16(2)},
                    {"padding", 10, Bytes(2, 0)},
                    {"entry 0 user id", 12, le32(30001)},
                    {"entry 0 State", 16, le8(2)},
                    {"entry 1 user id", 36, le32(30002)},
                    {"entry 1 value D", 56, le16(0x0D0D)}}});

  TIMFriendList fl;
  fl.friends = {brief(), brief()};
  fl.friends[1].userId = 20002;
  // Here n is a single byte at 8, so the briefs start at 9 with no padding: entry 1 begins at 35
  // and its trailing bytes at 57, and 9 plus 2 times 26 gives 61.
  cases.push_back(
      {"TIMFriendList 2002", encode(fl), 61,
       with(with({{"command", 0, le32(2002)}, {"n", 8, le8(2)}}, briefFields(9)),
            {{"entry 1 UserID", 35, le32(20002)}, {"entry 1 trailing bytes", 57, Bytes{0xE1, 0xE2, 0xE3, 0xE4}}})});

  TIMFriendRequest fr;
  fr.userId = 10001;
  fr.nickName = "me";
  fr.sessionKey = 0x5E55;
  fr.targetId = 20001;
  // In this packet the nickname comes before the session key, and three zero bytes pad it from 29
  // to 32.
  cases.push_back({"TIMFriendRequest 2031", encode(fr), 40,
                   with(head(2031, 10001), {{"NickName", 12, shortText("me")},
                                            {"padding", 29, Bytes(3, 0)},
                                            {"SessionKey", 32, le32(0x5E55)},
                                            {"asked user", 36, le32(20001)}})});

  TIMFriendReply rep;
  rep.userId = 10001;
  rep.sessionKey = 0x5E55;
  rep.requesterId = 20001;
  rep.answererId = 10011;
  rep.nickName = "me";
  rep.answer = TIMFriendReply::kRefused;
  // The expected answer byte is 1, so this case also fixes how kRefused encodes; answererId goes
  // at 20, separate from the head's user id at 8.
  cases.push_back({"TIMFriendReply 2032", encode(rep), 44,
                   with(head(2032, 10001), {{"SessionKey", 12, le32(0x5E55)},
                                            {"requester", 16, le32(20001)},
                                            {"own id again", 20, le32(10011)},
                                            {"NickName", 24, shortText("me")},
                                            {"answer", 41, le8(1)},
                                            {"padding", 42, Bytes(2, 0)}})});

  cases.push_back({"TIMDeleteFriend 2041", encode(TIMDeleteFriend{10001, 0x5E55, 20001}), 20,
                   with(head(2041, 10001), {{"SessionKey", 12, le32(0x5E55)}, {"friend", 16, le32(20001)}})});

  cases.push_back({"TIMDeleteFriendAnswer 2042",
                   encode(TIMDeleteFriendAnswer{20001, 0x7E}),
                   17,
                   {{"command", 0, le32(2042)}, {"deleted friend", 12, le32(20001)}, {"result", 16, le8(0x7E)}}});

  TIMProfileNotice pn;
  pn.user = brief();
  pn.profile = profile();
  // The brief starts at 8 and ends at 33, and the profile starts at 36, so 36 plus 520 gives 556.
  cases.push_back({"TIMProfileNotice 3006", encode(pn), 556,
                   with(with({{"command", 0, le32(3006)}}, briefFields(8)), profileFields(36))});

  // These notices have no fields and encode to the four command bytes only.
  cases.push_back({"TIMNotice3007", encode(TIMNotice3007{}), 4, {{"command", 0, le32(3007)}}});
  cases.push_back({"TIMNotice3009", encode(TIMNotice3009{}), 4, {{"command", 0, le32(3009)}}});
  cases.push_back({"TIMNotice4203", encode(TIMNotice4203{}), 4, {{"command", 0, le32(4203)}}});

  TIMChatText ct;
  ct.userId = 10001;
  ct.sessionKey = 0x5E55;
  ct.receiverId = 20001;
  ct.sentAt = 45000.25;
  ct.text = "hi\xe5\xa4\xa7";  // hi大: 4 GBK bytes
  // L is the GBK byte count, 4 here, and five zero bytes follow the text, so the length is 34 + 4
  // + 5 = 43.
  cases.push_back({"TIMChatText 4010", encode(ct), 43,
                   with(head(4010, 10001), {{"SessionKey", 12, le32(0x5E55)},
                                            {"receiver", 16, le32(20001)},
                                            {"zero", 20, Bytes(4, 0)},
                                            {"time", 24, f64(45000.25)},
                                            {"L", 32, le16(4)},
                                            {"text", 34, chars("hi\xb4\xf3")},
                                            {"zero tail", 38, Bytes(5, 0)}})});
  TIMChatText longest = ct;
  longest.text = std::string(800, 'x');
  // An 800-byte text stretches the record to 34 + 800 + 5 = 839, with the last text byte at 833
  // and the zero tail from 834.
  cases.push_back({"TIMChatText 4010 of 800 bytes",
                   encode(longest),
                   839,
                   {{"L", 32, le16(800)}, {"last text byte", 833, chars("x")}, {"zero tail", 834, Bytes(5, 0)}}});

  TIMVideoInvite vi;
  vi.userId = 10001;
  vi.sessionKey = 0x5E55;
  vi.inviteeId = 20001;
  // Distinct ascending bytes in each identifier make a swap of the two arrays, or a shifted copy,
  // fail the comparison.
  for (std::uint8_t i = 0; i < 16; ++i) {
    vi.firstId[i] = static_cast<std::uint8_t>(0x10 + i);
    vi.secondId[i] = static_cast<std::uint8_t>(0x30 + i);
  }
  cases.push_back(
      {"TIMVideoInvite 4301", encode(vi), 52,
       with(head(4301, 10001), {{"SessionKey", 12, le32(0x5E55)},
                                {"invited", 16, le32(20001)},
                                {"first identifier", 20, Bytes(vi.firstId.begin(), vi.firstId.end())},
                                {"second identifier", 36, Bytes(vi.secondId.begin(), vi.secondId.end())}})});

  cases.push_back({"TIMVideoReply 4302", encode(TIMVideoReply{10001, 0x5E55, 20001, 1}), 24,
                   with(head(4302, 10001), {{"SessionKey", 12, le32(0x5E55)},
                                            {"inviter", 16, le32(20001)},
                                            {"answer", 20, le8(1)},
                                            {"padding", 21, Bytes(3, 0)}})});

  cases.push_back({"TIMVideoStop 4303", encode(TIMVideoStop{10001, 0x5E55, 20001}), 20,
                   with(head(4303, 10001), {{"SessionKey", 12, le32(0x5E55)}, {"other user", 16, le32(20001)}})});

  // Bytes 4 to 7 are unlisted, and after port A at 16 nothing is listed until port B at 24.
  cases.push_back({"TIMVideoStart 4304",
                   encode(TIMVideoStart{20001, 10001, 30001, 30002}),
                   26,
                   {{"command", 0, le32(4304)},
                    {"window's user", 8, le32(20001)},
                    {"user A", 12, le32(10001)},
                    {"port A", 16, le16(30001)},
                    {"port B", 24, le16(30002)}}});

  TIMGiveGift gg;
  gg.userId = 10001;
  gg.sessionKey = 0x5E55;
  gg.friendId = 20001;
  gg.giftNumber = 50;
  gg.count = 99;
  // The gift number is one byte padded with three zeros, so count stays at 24.
  cases.push_back({"TIMGiveGift 4501", encode(gg), 28,
                   with(head(4501, 10001), {{"SessionKey", 12, le32(0x5E55)},
                                            {"friend", 16, le32(20001)},
                                            {"gift number", 20, le8(50)},
                                            {"padding", 21, Bytes(3, 0)},
                                            {"count", 24, le32(99)}})});

  cases.push_back({"TIMGiftRefused 4502",
                   encode(TIMGiftRefused{20001, 1}),
                   13,
                   {{"command", 0, le32(4502)}, {"friend", 8, le32(20001)}, {"refused", 12, le8(1)}}});

  TIMGiftGiven given;
  given.userId = 20001;
  given.giverId = 10001;
  given.receiverId = 20002;
  given.giftNumber = 7;
  given.count = 3;
  given.giverGold = 1000;
  given.giverScore = 2000;
  given.receiverGold = 3000;
  given.receiverScore = 4000;
  // Unlike the give request, no padding is listed after the gift number; count still starts at 24,
  // and the four balances follow from 28 to 43.
  cases.push_back({"TIMGiftGiven 4503",
                   encode(given),
                   44,
                   {{"command", 0, le32(4503)},
                    {"friend", 8, le32(20001)},
                    {"giver", 12, le32(10001)},
                    {"receiver", 16, le32(20002)},
                    {"gift number", 20, le8(7)},
                    {"count", 24, le32(3)},
                    {"giver gold", 28, le32(1000)},
                    {"giver points", 32, le32(2000)},
                    {"receiver gold", 36, le32(3000)},
                    {"receiver points", 40, le32(4000)}}});

  return cases;
}

}  // namespace orv::wire::testing
