/*
 * Builds byte-layout cases for the room's chat, placard, loudspeaker, exchange, gift and dice
 * records and for the stored gift and favorite-room records. Each record is filled with distinct
 * values, and the returned list pairs it with a label, its encoding, its expected length and the
 * bytes expected at given offsets. Text set in UTF-8 is expected on the wire as the paired GBK
 * constants. The cases therefore check both where text lands and that it was converted.
 */
#include <string>

#include "offset_cases.h"
#include "wire/records/room_economy.h"

namespace orv::wire::testing {
namespace {

// Concatenates n copies of s; if n is zero or negative the result is empty.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Each UTF-8 constant is paired with the GBK bytes expected after encoding. kZhong is 3 bytes in
// UTF-8 but 2 in GBK, so 400 copies go in as 1200 bytes and appear as 800 on the wire. kDajia
// shrinks from 6 bytes to 4.
const std::string kZhong = "\xE4\xB8\xAD";              // 中 in UTF-8
const std::string kZhongGbk = "\xD6\xD0";               // 中 in GBK
const std::string kDajia = "\xE5\xA4\xA7\xE5\xAE\xB6";  // 大家
const std::string kDajiaGbk = "\xB4\xF3\xBC\xD2";

}  // namespace

std::vector<OffsetCase> roomEconomyOffsetCases() {
  // The one-byte fields at 24..27 get distinct values so any swap between them shows.
  // ChatKind::WhisperCopy is expected as 3. The 16-bit length at 28 holds 800, the text starts at
  // 30, and byte 830 stays zero, so the size is 30 + 800 + 1 = 831.
  ChatRequest chat;
  chat.sender = {10001, 0x5EC0};
  chat.targetId = 20002;
  chat.notWhisper = 0x11;
  chat.kind = ChatKind::WhisperCopy;
  chat.whisper = 0x22;
  chat.reserved27 = 0x33;
  chat.text = repeat(kZhong, 400);  // 800 GBK bytes: the longest text sent

  // This is the same layout as ChatRequest with a 2-byte text: 30 + 2 + 1 = 33 bytes.
  // ChatKind::RoomNotice is expected as 1.
  ChatMessage heard;
  heard.sender = {10003, 0};
  heard.targetId = 20004;
  heard.notWhisper = 1;
  heard.kind = ChatKind::RoomNotice;
  heard.whisper = 0x44;
  heard.text = "hi";

  // The length is an int32 at 20 and the text follows at 24 with no trailing byte, so "abc" gives
  // 24 + 3 = 27.
  PlacardRequest placard;
  placard.sender = {10005, 0x5EC1};
  placard.text = "abc";

  PlacardMessage placardIn;
  placardIn.sender = {10006, 0};
  // kZhong + "a" is 4 bytes in UTF-8 but 3 after conversion. The expected length field is
  // therefore 3 and the size 27, the same as the ASCII placard.
  placardIn.text = kZhong + "a";

  // The nickname is at 20. The send time is an 8-byte double at the unaligned offset 37, and the
  // text with a trailing zero starts at 45. With this 9-byte text the record still encodes to 445
  // bytes, so 400 bytes from 45 to the end belong to the text.
  LoudspeakerMessage speaker;
  speaker.roomId = 305;
  speaker.sender = {10007, 0x5EC2};
  speaker.nickName = kDajia;
  speaker.sentAt = 45000.25;
  speaker.text = "<b>x</b>";

  // BalanceTooLow is expected as the byte 1 at 24, after Gold at 16 and Score at 20.
  LoudspeakerAnswer speakerAnswer;
  speakerAnswer.gold = 1200;
  speakerAnswer.score = 3400;
  speakerAnswer.result = BalanceResult::BalanceTooLow;

  // The result byte is at 12 here but at 16 in GoldSettlementAnswer, while Gold and Score sit at
  // 17 and 21 in both. Both records are 25 bytes.
  ScoreExchangeAnswer scoreExchange;
  scoreExchange.result = ExchangeResult::Refused;
  scoreExchange.gold = 5600;
  scoreExchange.score = 7800;

  GoldSettlementAnswer settlement;
  settlement.result = ExchangeResult::Refused;
  settlement.gold = 5601;
  settlement.score = 7801;

  GiftRefused refused;
  refused.result = BalanceResult::BalanceTooLow;

  // A 2-byte field at 28, expected as zero, lies between Count and the six int32 balances. This
  // puts the balances at the unaligned offsets 30..53, so the record is 54 bytes.
  GiftGiven given;
  given.giverId = 30001;
  given.receiverId = 30002;
  given.giftId = 7;
  given.count = 3;
  given.giverGoldLeft = 101;
  given.giverScoreLeft = 102;
  given.receiverGoldLeft = 103;
  given.receiverScoreLeft = 104;
  given.ownerGoldLeft = 105;
  given.ownerScoreLeft = 106;

  // The four names are short text fields 17 bytes apart (28, 45, 62, 79), and SentAt is a double
  // at 88, giving 96 bytes. GiftRunway2Notice below uses the same offsets under another Cmd.
  GiftRunwayNotice notice;
  notice.roomId = 306;
  notice.giverId = 30003;
  notice.receiverId = 30004;
  notice.giftId = 9;
  notice.giverNick = "giver";
  notice.receiverNick = kDajia;
  notice.giftName = "rose";
  notice.giftUnit = kZhong;
  notice.sentAt = 45001.5;

  GiftRunway2Notice notice2;
  notice2.roomId = 307;
  notice2.giftUnit = "u";
  notice2.sentAt = 45002.75;

  // The thrower is at 16, not 12, and the session key at 20 is expected to be zero.
  DiceThrown dice;
  dice.throwerId = 30005;
  dice.value = 217;
  dice.delaySeconds = 30;

  // The record is 33 bytes, but nothing past the result byte at 24 is checked.
  DiceAnswer diceAnswer;
  diceAnswer.gold = 901;
  diceAnswer.score = 902;
  diceAnswer.result = BalanceResult::BalanceTooLow;

  // This stored record has no Cmd header. Four zero bytes at 4 put the double RecordTime at 8. The
  // gift name runs from 24, and three zero bytes at 37..39 bring Count to 40. A reserved int32 at
  // 68 ends the record at 72.
  TGiveRecord give;
  give.recordUserId = 40001;
  give.recordTime = 45003.125;
  give.giverId = 40002;
  give.receiverId = 40003;
  give.giftName = "rose";
  give.count = 4;
  give.incomeGold = 41;
  give.incomeScore = 42;
  give.spentGold = 43;
  give.spentScore = 44;
  give.goldBalance = 45;
  give.scoreBalance = 46;

  // kDajia + "room" is 10 UTF-8 bytes and 8 GBK bytes. The name field starts at 4, and the last
  // byte, at 55, is zero padding, for 56 bytes in all.
  TFavoriteRoom favorite;
  favorite.roomId = 308;
  favorite.favoriteRoomName = kDajia + "room";

  return {
      {"1042 ChatRequest, 800-byte text",
       encode(chat),
       831,
       {{"Cmd", 0, le32(1042)},
        {"UserId", 12, le32(10001)},
        {"SessionKey", 16, le32(0x5EC0)},
        {"TargetId", 20, le32(20002)},
        {"NotWhisper", 24, le8(0x11)},
        {"Kind", 25, le8(3)},
        {"Whisper", 26, le8(0x22)},
        {"reserved", 27, le8(0x33)},
        {"TextLength", 28, le16(800)},
        {"Text", 30, chars(repeat(kZhongGbk, 400))},
        {"unset last byte", 830, le8(0)}}},
      {"1042 ChatMessage",
       encode(heard),
       33,
       {{"Cmd", 0, le32(1042)},
        {"UserId", 12, le32(10003)},
        {"SessionKey", 16, le32(0)},
        {"TargetId", 20, le32(20004)},
        {"NotWhisper", 24, le8(1)},
        {"Kind", 25, le8(1)},
        {"Whisper", 26, le8(0x44)},
        {"TextLength", 28, le16(2)},
        {"Text", 30, chars("hi")},
        {"unset last byte", 32, le8(0)}}},
      {"1047 PlacardRequest",
       encode(placard),
       27,
       {{"Cmd", 0, le32(1047)},
        {"UserId", 12, le32(10005)},
        {"SessionKey", 16, le32(0x5EC1)},
        {"text length", 20, le32(3)},
        {"text", 24, chars("abc")}}},
      {"1047 PlacardMessage",
       encode(placardIn),
       27,
       {{"Cmd", 0, le32(1047)},
        {"UserId", 12, le32(10006)},
        {"text length", 20, le32(3)},
        {"text", 24, chars(kZhongGbk + "a")}}},
      {"951 LoudspeakerMessage",
       encode(speaker),
       445,
       {{"Cmd", 0, le32(951)},
        {"RoomId", 8, le32(305)},
        {"UserId", 12, le32(10007)},
        {"SessionKey", 16, le32(0x5EC2)},
        {"nick name", 20, shortText(kDajiaGbk)},
        {"time of sending", 37, f64(45000.25)},
        {"text and terminator", 45, chars(std::string("<b>x</b>") + '\0')}}},
      {"952 LoudspeakerAnswer",
       encode(speakerAnswer),
       425,
       {{"Cmd", 0, le32(952)}, {"Gold", 16, le32(1200)}, {"Score", 20, le32(3400)}, {"result", 24, le8(1)}}},
      {"942 ScoreExchangeAnswer",
       encode(scoreExchange),
       25,
       {{"Cmd", 0, le32(942)}, {"result", 12, le8(1)}, {"Gold", 17, le32(5600)}, {"Score", 21, le32(7800)}}},
      {"954 GoldSettlementAnswer",
       encode(settlement),
       25,
       {{"Cmd", 0, le32(954)}, {"result", 16, le8(1)}, {"Gold", 17, le32(5601)}, {"Score", 21, le32(7801)}}},
      {"5004 GiftRefused", encode(refused), 25, {{"Cmd", 0, le32(5004)}, {"result", 24, le8(1)}}},
      {"5005 GiftGiven",
       encode(given),
       54,
       {{"Cmd", 0, le32(5005)},
        {"GiverId", 12, le32(30001)},
        {"ReceiverId", 16, le32(30002)},
        {"GiftId", 20, le32(7)},
        {"Count", 24, le32(3)},
        {"not interpreted", 28, le16(0)},
        {"GiverGoldLeft", 30, le32(101)},
        {"GiverScoreLeft", 34, le32(102)},
        {"ReceiverGoldLeft", 38, le32(103)},
        {"ReceiverScoreLeft", 42, le32(104)},
        {"OwnerGoldLeft", 46, le32(105)},
        {"OwnerScoreLeft", 50, le32(106)}}},
      {"5009 GiftRunwayNotice",
       encode(notice),
       96,
       {{"Cmd", 0, le32(5009)},
        {"RoomId", 12, le32(306)},
        {"GiverId", 16, le32(30003)},
        {"ReceiverId", 20, le32(30004)},
        {"GiftId", 24, le32(9)},
        {"GiverNick", 28, shortText("giver")},
        {"ReceiverNick", 45, shortText(kDajiaGbk)},
        {"GiftName", 62, shortText("rose")},
        {"GiftUnit", 79, shortText(kZhongGbk)},
        {"SentAt", 88, f64(45001.5)}}},
      {"5008 GiftRunway2Notice",
       encode(notice2),
       96,
       {{"Cmd", 0, le32(5008)},
        {"RoomId", 12, le32(307)},
        {"GiftUnit", 79, shortText("u")},
        {"SentAt", 88, f64(45002.75)}}},
      {"5010 DiceThrown",
       encode(dice),
       32,
       {{"Cmd", 0, le32(5010)},
        {"thrower", 16, le32(30005)},
        {"session key", 20, le32(0)},
        {"dice value", 24, le32(217)},
        {"dice delay", 28, le32(30)}}},
      {"5011 DiceAnswer",
       encode(diceAnswer),
       33,
       {{"Cmd", 0, le32(5011)}, {"Gold", 16, le32(901)}, {"Score", 20, le32(902)}, {"result", 24, le8(1)}}},
      {"TGiveRecord",
       encode(give),
       72,
       {{"RecordUserId", 0, le32(40001)},
        {"reserved", 4, le32(0)},
        {"RecordTime", 8, f64(45003.125)},
        {"GiverId", 16, le32(40002)},
        {"ReceiverId", 20, le32(40003)},
        {"GiftName", 24, shortText("rose")},
        {"reserved", 37, Bytes(3, 0)},
        {"Count", 40, le32(4)},
        {"IncomeGold", 44, le32(41)},
        {"IncomeScore", 48, le32(42)},
        {"SpentGold", 52, le32(43)},
        {"SpentScore", 56, le32(44)},
        {"GoldBalance", 60, le32(45)},
        {"ScoreBalance", 64, le32(46)},
        {"reserved", 68, le32(0)}}},
      {"TFavoriteRoom",
       encode(favorite),
       56,
       {{"room id", 0, le32(308)}, {"FavoriteRoomName", 4, shortText(kDajiaGbk + "room")}, {"padding", 55, le8(0)}}},
  };
}

}  // namespace orv::wire::testing
