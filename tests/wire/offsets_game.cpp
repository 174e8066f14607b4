/*
 * Builds the offset cases for the game records, each a fixed-size packet whose first four bytes
 * carry its command number. The login, logout, keep-alive and spin requests share a head of
 * command, user id and session key. The answers and notices place their own values after the
 * command. Cases are pushed one at a time into a vector that is returned whole.
 */
#include "offset_cases.h"
#include "wire/records/game.h"

namespace orv::wire::testing {

std::vector<OffsetCase> gameOffsetCases() {
  std::vector<OffsetCase> cases;

  TRotoraLogin login;
  login.userId = 10001;
  // The expected text is the first 16 characters with length byte 16, filling 8 to 24, and bytes
  // 25 to 27 must stay zero.
  login.password = "0123456789abcdefXYZ";  // cut to 16 bytes
  cases.push_back({"TRotoraLogin 30101",
                   encode(login),
                   28,
                   {{"command", 0, le32(30101)},
                    {"user id", 4, le32(10001)},
                    {"password", 8, shortText("0123456789abcdef")},
                    {"zero", 25, Bytes(3, 0)}}});

  cases.push_back({"TRotoraLogout 30103",
                   encode(TRotoraLogout{10001, 0x5E55}),
                   12,
                   {{"command", 0, le32(30103)}, {"user id", 4, le32(10001)}, {"SessionKey", 8, le32(0x5E55)}}});
  cases.push_back({"TRotoraKeepAlive 30104",
                   encode(TRotoraKeepAlive{10002, 0x5E56}),
                   12,
                   {{"command", 0, le32(30104)}, {"user id", 4, le32(10002)}, {"SessionKey", 8, le32(0x5E56)}}});
  cases.push_back({"TRotoraSpin 30111",
                   encode(TRotoraSpin{10003, 0x5E57}),
                   12,
                   {{"command", 0, le32(30111)}, {"user id", 4, le32(10003)}, {"SessionKey", 8, le32(0x5E57)}}});

  TRotoraLoginAnswer la;
  la.userId = 10001;
  la.sessionKey = 0x5E55;
  la.gold = 5000;
  la.spinPrice = 10;
  la.onlineUsers = 42;
  la.result = 0x7E;
  cases.push_back({"TRotoraLoginAnswer 30102",
                   encode(la),
                   28,
                   {{"command", 0, le32(30102)},
                    {"user id", 4, le32(10001)},
                    {"SessionKey", 8, le32(0x5E55)},
                    {"gold", 12, le32(5000)},
                    {"spin price", 16, le32(10)},
                    {"users on line", 20, le32(42)},
                    {"result", 24, le8(0x7E)},
                    {"padding", 25, Bytes(3, 0)}}});

  TRotoraSpinResult sr;
  sr.targetSector = 6;
  sr.prize = 300;
  sr.gold = 5290;
  sr.result = 0x7E;
  // No field is listed for bytes 4 to 7, so the spin result is checked only from TargetSector on.
  cases.push_back({"TRotoraSpinResult 30112",
                   encode(sr),
                   24,
                   {{"command", 0, le32(30112)},
                    {"TargetSector", 8, le32(6)},
                    {"prize", 12, le32(300)},
                    {"gold after", 16, le32(5290)},
                    {"result", 20, le8(0x7E)},
                    {"padding", 21, Bytes(3, 0)}}});

  TRotoraWinNotice wn;
  wn.winnerId = 20001;
  // The six UTF-8 input bytes are expected as four GBK bytes after a length byte, so the encoder
  // must convert the text; the name field spans 8 to 27, before amount at 28.
  wn.winnerName = "\xe5\xa4\xa7\xe5\xae\xb6";  // 大家
  wn.amount = 8888;
  cases.push_back({"TRotoraWinNotice 30113",
                   encode(wn),
                   32,
                   {{"command", 0, le32(30113)},
                    {"winner", 4, le32(20001)},
                    {"winner's name", 8, shortText("\xb4\xf3\xbc\xd2")},
                    {"amount", 28, le32(8888)}}});

  return cases;
}

}  // namespace orv::wire::testing
