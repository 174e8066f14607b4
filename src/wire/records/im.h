#pragma once
// Records of the IM protocol (UDP port 12001 of the IM server).
//
// Every IM packet starts with its own head: the command at 0, a header word
// at 4 (always sent as 0, ignored on receive) and at 8 the sender's own user
// id in what the client sends (received packets give 8 a meaning of their
// own). Most client packets carry the SessionKey at 12. Fields follow natural
// alignment; the gaps are padding and go out as zero (the Writer zero-fills).
//
// Records that travel both ways are one type; they leave at their exact
// length, and a received one is read at that length or longer (decode()).
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "wire/record.h"

namespace orv::wire {

// ---------------------------------------------------------------- blocks

// TIMUserBrief: a user's id, face and nickname (26 bytes, no padding; lists
// carry it unaligned, back to back).
struct TIMUserBrief {
  static constexpr std::int32_t kCmd = 0;
  static constexpr std::size_t kSize = 26;
  static constexpr Length kLength = Length::Exact;
  std::int32_t userId = 0;
  std::uint8_t face = 0;                // number of the face picture
  std::string nickName;                 // at most 16 GBK bytes
  std::array<std::uint8_t, 4> extra{};  // kept with the user, not interpreted
  template <class IO>
  void io(IO& f) {
    f.i32(0, userId);
    f.u8(4, face);
    f.shortText(5, 16, nickName);
    f.bytes(22, extra);
  }
};

// TIMFriendState: a friend's on-line state in the friend-state answer (24 bytes).
struct TIMFriendState {
  static constexpr std::int32_t kCmd = 0;
  static constexpr std::size_t kSize = 24;
  static constexpr Length kLength = Length::Exact;
  std::int32_t userId = 0;
  std::uint8_t state = 0;  // 0 off line, 1 or 2 on line
  // Stored with the friend, not otherwise used.
  std::int32_t valueA = 0;
  std::uint16_t valueB = 0;
  std::int32_t valueC = 0;
  std::uint16_t valueD = 0;
  template <class IO>
  void io(IO& f) {
    f.i32(0, userId);
    f.u8(4, state);
    f.i32(8, valueA);
    f.u16(12, valueB);
    f.i32(16, valueC);
    f.u16(20, valueD);
  }
};

// TIMUserProfile: a user's profile (520 bytes). Each text runs from its
// length byte up to the next field, which fixes its maximum. Bytes the
// client does not interpret are kept as received.
struct TIMUserProfile {
  static constexpr std::int32_t kCmd = 0;
  static constexpr std::size_t kSize = 520;
  static constexpr Length kLength = Length::Exact;
  std::array<std::uint8_t, 4> reserved0{};
  std::uint8_t userType = 0;
  std::array<std::uint8_t, 3> reserved5{};
  std::int32_t money = 0;  // gold
  std::array<std::uint8_t, 33> reserved12{};
  std::string idiograph;  // signature, max 40
  std::uint8_t sex = 0;   // 0 female, otherwise male
  std::uint8_t reserved87 = 0;
  std::int32_t age = 0;
  std::string country;          // max 26
  std::string province;         // max 12
  std::string city;             // max 8
  std::string email;            // max 40
  std::string address;          // max 40
  std::string postalCode;       // max 10
  std::string telephone;        // max 16
  std::string realName;         // max 12
  std::string bloodType;        // max 4
  std::string school;           // school finished, max 41
  std::string homePage;         // max 92
  std::string note;             // max 103
  std::int32_t onlineTime = 0;  // minutes
  std::int32_t score = 0;       // points
  std::array<std::uint8_t, 4> reserved516{};
  template <class IO>
  void io(IO& f) {
    f.bytes(0, reserved0);
    f.u8(4, userType);
    f.bytes(5, reserved5);
    f.i32(8, money);
    f.bytes(12, reserved12);
    f.shortText(45, 40, idiograph);
    f.u8(86, sex);
    f.u8(87, reserved87);
    f.i32(88, age);
    f.shortText(92, 26, country);
    f.shortText(119, 12, province);
    f.shortText(132, 8, city);
    f.shortText(141, 40, email);
    f.shortText(182, 40, address);
    f.shortText(223, 10, postalCode);
    f.shortText(234, 16, telephone);
    f.shortText(251, 12, realName);
    f.shortText(264, 4, bloodType);
    f.shortText(269, 41, school);
    f.shortText(311, 92, homePage);
    f.shortText(404, 103, note);
    f.i32(508, onlineTime);
    f.i32(512, score);
    f.bytes(516, reserved516);
  }
};

// ---------------------------------------------------------------- login

// 1011 IM login (client to server, 80 bytes). No SessionKey: 12 holds the password.
struct TIMLogin {
  static constexpr std::int32_t kCmd = 1011;
  static constexpr std::size_t kSize = 80;
  static constexpr Length kLength = Length::Exact;
  std::int32_t userId = 0;
  std::string password;     // at most 40 GBK bytes
  std::uint8_t status = 1;  // the client always passes 1
  template <class IO>
  void io(IO& f) {
    f.i32(8, userId);
    f.shortText(12, 40, password);
    f.u8(72, status);
  }
};

// 1012 IM login answer (server to client, at least 565 bytes).
struct TIMLoginAnswer {
  static constexpr std::int32_t kCmd = 1012;
  static constexpr std::size_t kSize = 565;
  static constexpr Length kLength = Length::AtLeast;
  std::int32_t sessionKey = 0;
  TIMUserBrief user;
  TIMUserProfile profile;
  std::uint8_t result = 0;  // 0 success
  template <class IO>
  void io(IO& f) {
    f.i32(8, sessionKey);
    f.block(12, user);
    f.block(40, profile);
    f.u8(564, result);
  }
};

// Packets that carry nothing but the head and the SessionKey (16 bytes):
// 1013 log out, 2001 ask for the friend list, 4201 keep-alive.
template <std::int32_t Cmd>
struct TIMSessionPacket {
  static constexpr std::int32_t kCmd = Cmd;
  static constexpr std::size_t kSize = 16;
  static constexpr Length kLength = Length::Exact;
  std::int32_t userId = 0;
  std::int32_t sessionKey = 0;
  template <class IO>
  void io(IO& f) {
    f.i32(8, userId);
    f.i32(12, sessionKey);
  }
};
using TIMLogout = TIMSessionPacket<1013>;      // 1013 log out
using TIMGetFriends = TIMSessionPacket<2001>;  // 2001 ask for the friend list
using TIMKeepAlive = TIMSessionPacket<4201>;   // 4201 keep-alive

// ---------------------------------------------------------------- friends

// 1021 friend-state query (client to server, 20 + 4 × n bytes).
struct TIMStateQuery {
  static constexpr std::int32_t kCmd = 1021;
  static constexpr std::size_t kSize = 20;
  static constexpr Length kLength = Length::Variable;
  static constexpr std::size_t kMaxIds = 0xFFFF;  // the count is 16 bits wide
  std::int32_t userId = 0;
  std::int32_t sessionKey = 0;
  std::uint8_t queryByte = 1;  // the client always passes 1
  std::vector<std::int32_t> friendIds;

  std::size_t count() const { return std::min(friendIds.size(), kMaxIds); }
  std::size_t wireSize() const { return kSize + 4 * count(); }
  void write(Writer& w) const {
    w.i32(8, userId);
    w.i32(12, sessionKey);
    w.u16(16, static_cast<std::uint16_t>(count()));
    w.u8(18, queryByte);
    for (std::size_t i = 0; i < count(); ++i) w.i32(kSize + 4 * i, friendIds[i]);
  }
  void read(Reader& r) {
    userId = r.i32(8);
    sessionKey = r.i32(12);
    const std::size_t n = r.u16(16);
    queryByte = r.u8(18);
    friendIds.clear();
    if (r.raw(kSize, 4 * n).size() != 4 * n) return;  // count beyond the datagram
    friendIds.reserve(n);
    for (std::size_t i = 0; i < n; ++i) friendIds.push_back(r.i32(kSize + 4 * i));
  }
};

// 1022 friend states (server to client, 12 + 24 × n bytes).
struct TIMFriendStates {
  static constexpr std::int32_t kCmd = 1022;
  static constexpr std::size_t kSize = 12;
  static constexpr Length kLength = Length::Variable;
  static constexpr std::size_t kMaxStates = 0xFFFF;  // the count is 16 bits wide
  std::vector<TIMFriendState> states;

  std::size_t count() const { return std::min(states.size(), kMaxStates); }
  std::size_t wireSize() const { return kSize + TIMFriendState::kSize * count(); }
  void write(Writer& w) const {
    w.u16(8, static_cast<std::uint16_t>(count()));
    Encoder e(w);
    for (std::size_t i = 0; i < count(); ++i) e.block(kSize + TIMFriendState::kSize * i, states[i]);
  }
  void read(Reader& r) {
    const std::size_t n = r.u16(8);
    states.clear();
    const std::size_t listBytes = TIMFriendState::kSize * n;
    if (r.raw(kSize, listBytes).size() != listBytes) return;  // count beyond the datagram
    states.resize(n);
    Decoder d(r);
    for (std::size_t i = 0; i < n; ++i) d.block(kSize + TIMFriendState::kSize * i, states[i]);
  }
};

// 2002 friend list (server to client, 9 + 26 × n bytes, entries unaligned).
// A longer list comes in several answers.
struct TIMFriendList {
  static constexpr std::int32_t kCmd = 2002;
  static constexpr std::size_t kSize = 9;
  static constexpr Length kLength = Length::Variable;
  static constexpr std::size_t kMaxFriends = 0xFF;  // the count is one byte
  std::vector<TIMUserBrief> friends;

  std::size_t count() const { return std::min(friends.size(), kMaxFriends); }
  std::size_t wireSize() const { return kSize + TIMUserBrief::kSize * count(); }
  void write(Writer& w) const {
    w.u8(8, static_cast<std::uint8_t>(count()));
    Encoder e(w);
    for (std::size_t i = 0; i < count(); ++i) e.block(kSize + TIMUserBrief::kSize * i, friends[i]);
  }
  void read(Reader& r) {
    const std::size_t n = r.u8(8);
    friends.clear();
    const std::size_t listBytes = TIMUserBrief::kSize * n;
    if (r.raw(kSize, listBytes).size() != listBytes) return;  // count beyond the datagram
    friends.resize(n);
    Decoder d(r);
    for (std::size_t i = 0; i < n; ++i) d.block(kSize + TIMUserBrief::kSize * i, friends[i]);
  }
};

// 2031 friend request (both ways, 40 bytes). Sent: the own id and nickname
// and the user asked; received: the requester's id and nickname.
struct TIMFriendRequest {
  static constexpr std::int32_t kCmd = 2031;
  static constexpr std::size_t kSize = 40;
  static constexpr Length kLength = Length::Exact;
  std::int32_t userId = 0;  // the requester
  std::string nickName;     // the requester's, at most 16 GBK bytes
  std::int32_t sessionKey = 0;
  std::int32_t targetId = 0;  // the user asked to become a friend
  template <class IO>
  void io(IO& f) {
    f.i32(8, userId);
    f.shortText(12, 16, nickName);
    f.i32(32, sessionKey);
    f.i32(36, targetId);
  }
};

// 2032 answer to a friend request (both ways, 44 bytes).
struct TIMFriendReply {
  static constexpr std::int32_t kCmd = 2032;
  static constexpr std::size_t kSize = 44;
  static constexpr Length kLength = Length::Exact;
  static constexpr std::uint8_t kAccepted = 0;
  static constexpr std::uint8_t kRefused = 1;
  std::int32_t userId = 0;  // the answering user
  std::int32_t sessionKey = 0;
  std::int32_t requesterId = 0;
  std::int32_t answererId = 0;  // the answering user again
  std::string nickName;         // the answering user's, at most 16 GBK bytes
  std::uint8_t answer = kAccepted;
  template <class IO>
  void io(IO& f) {
    f.i32(8, userId);
    f.i32(12, sessionKey);
    f.i32(16, requesterId);
    f.i32(20, answererId);
    f.shortText(24, 16, nickName);
    f.u8(41, answer);
  }
};

// 2041 delete a friend (client to server, 20 bytes).
struct TIMDeleteFriend {
  static constexpr std::int32_t kCmd = 2041;
  static constexpr std::size_t kSize = 20;
  static constexpr Length kLength = Length::Exact;
  std::int32_t userId = 0;
  std::int32_t sessionKey = 0;
  std::int32_t friendId = 0;
  template <class IO>
  void io(IO& f) {
    f.i32(8, userId);
    f.i32(12, sessionKey);
    f.i32(16, friendId);
  }
};

// 2042 delete-friend answer (server to client, at least 17 bytes).
struct TIMDeleteFriendAnswer {
  static constexpr std::int32_t kCmd = 2042;
  static constexpr std::size_t kSize = 17;
  static constexpr Length kLength = Length::AtLeast;
  std::int32_t friendId = 0;  // the deleted friend
  std::uint8_t result = 0;    // 0 deleted
  template <class IO>
  void io(IO& f) {
    f.i32(12, friendId);
    f.u8(16, result);
  }
};

// ---------------------------------------------------------------- profiles

// 3006 a user's profile (server to client, at least 556 bytes).
struct TIMProfileNotice {
  static constexpr std::int32_t kCmd = 3006;
  static constexpr std::size_t kSize = 556;
  static constexpr Length kLength = Length::AtLeast;
  TIMUserBrief user;
  TIMUserProfile profile;
  template <class IO>
  void io(IO& f) {
    f.block(8, user);
    f.block(36, profile);
  }
};

// Server packets the client accepts and ignores (3007, 3009, 4203): only
// the command is known.
template <std::int32_t Cmd>
struct TIMIgnoredNotice {
  static constexpr std::int32_t kCmd = Cmd;
  static constexpr std::size_t kSize = 4;
  static constexpr Length kLength = Length::AtLeast;
  template <class IO>
  void io(IO&) {}
};
using TIMNotice3007 = TIMIgnoredNotice<3007>;
using TIMNotice3009 = TIMIgnoredNotice<3009>;
using TIMNotice4203 = TIMIgnoredNotice<4203>;

// ---------------------------------------------------------------- chat

// 4010 chat text (both ways, 39 + L bytes): the text's L GBK bytes at 34,
// not terminated, then five zero bytes. A text carries at most 800 bytes;
// the sender refuses a longer one (textFits) rather than cutting it, and a
// received one that declares more, or more than the datagram holds, is refused.
struct TIMChatText {
  static constexpr std::int32_t kCmd = 4010;
  static constexpr std::size_t kSize = 39;
  static constexpr Length kLength = Length::Variable;
  static constexpr std::size_t kTextOffset = 34;
  static constexpr std::size_t kMaxTextBytes = 800;
  std::int32_t userId = 0;  // the sender
  std::int32_t sessionKey = 0;
  std::int32_t receiverId = 0;
  double sentAt = 0;  // the sender's local time as a day count
  std::string text;   // HTML with emotion codes

  static bool textFits(std::string_view utf8) { return gbkLength(utf8) <= kMaxTextBytes; }
  // The text as it goes out: GBK, cut at kMaxTextBytes without splitting a character.
  std::string wireText() const { return utf8ToGbkCut(text, kMaxTextBytes); }
  std::size_t wireSize() const { return kSize + wireText().size(); }
  void write(Writer& w) const {
    const std::string gbk = wireText();
    w.i32(8, userId);
    w.i32(12, sessionKey);
    w.i32(16, receiverId);
    w.f64(24, sentAt);
    w.u16(32, static_cast<std::uint16_t>(gbk.size()));
    w.raw(kTextOffset, view(gbk.data(), gbk.size()));
  }
  void read(Reader& r) {
    userId = r.i32(8);
    sessionKey = r.i32(12);
    receiverId = r.i32(16);
    sentAt = r.f64(24);
    const std::size_t n = r.u16(32);
    text.clear();
    if (n > kMaxTextBytes) return r.refuse();
    if (r.raw(kTextOffset, n + 5).size() != n + 5) return;  // text or its tail beyond the datagram
    text = r.countedText(kTextOffset, n);
  }
};

// ---------------------------------------------------------------- video

// 4301 video chat invitation (both ways, 52 bytes).
struct TIMVideoInvite {
  static constexpr std::int32_t kCmd = 4301;
  static constexpr std::size_t kSize = 52;
  static constexpr Length kLength = Length::Exact;
  std::int32_t userId = 0;  // the inviter
  std::int32_t sessionKey = 0;
  std::int32_t inviteeId = 0;
  std::array<std::uint8_t, 16> firstId{};  // GUIDs, new for each invitation
  std::array<std::uint8_t, 16> secondId{};
  template <class IO>
  void io(IO& f) {
    f.i32(8, userId);
    f.i32(12, sessionKey);
    f.i32(16, inviteeId);
    f.bytes(20, firstId);
    f.bytes(36, secondId);
  }
};

// 4302 answer to a video invitation (both ways, 24 bytes).
struct TIMVideoReply {
  static constexpr std::int32_t kCmd = 4302;
  static constexpr std::size_t kSize = 24;
  static constexpr Length kLength = Length::Exact;
  static constexpr std::uint8_t kAccepted = 0;
  static constexpr std::uint8_t kRefused = 1;
  std::int32_t userId = 0;  // the answering user
  std::int32_t sessionKey = 0;
  std::int32_t inviterId = 0;
  std::uint8_t answer = kAccepted;  // received: anything but 0 refuses
  template <class IO>
  void io(IO& f) {
    f.i32(8, userId);
    f.i32(12, sessionKey);
    f.i32(16, inviterId);
    f.u8(20, answer);
  }
};

// 4303 video chat stopped (both ways, 20 bytes).
struct TIMVideoStop {
  static constexpr std::int32_t kCmd = 4303;
  static constexpr std::size_t kSize = 20;
  static constexpr Length kLength = Length::Exact;
  std::int32_t userId = 0;  // the user who stopped
  std::int32_t sessionKey = 0;
  std::int32_t otherId = 0;
  template <class IO>
  void io(IO& f) {
    f.i32(8, userId);
    f.i32(12, sessionKey);
    f.i32(16, otherId);
  }
};

// 4304 video relay ports (server to client, at least 26 bytes): the streams start.
struct TIMVideoStart {
  static constexpr std::int32_t kCmd = 4304;
  static constexpr std::size_t kSize = 26;
  static constexpr Length kLength = Length::AtLeast;
  std::int32_t userId = 0;  // whose chat window handles it
  std::int32_t userA = 0;
  std::uint16_t portA = 0;
  std::uint16_t portB = 0;
  template <class IO>
  void io(IO& f) {
    f.i32(8, userId);
    f.i32(12, userA);
    f.u16(16, portA);
    f.u16(24, portB);
  }
};

// ---------------------------------------------------------------- gifts

// 4501 give a gift to a friend (client to server, 28 bytes).
struct TIMGiveGift {
  static constexpr std::int32_t kCmd = 4501;
  static constexpr std::size_t kSize = 28;
  static constexpr Length kLength = Length::Exact;
  std::int32_t userId = 0;
  std::int32_t sessionKey = 0;
  std::int32_t friendId = 0;    // the receiver
  std::uint8_t giftNumber = 0;  // 1 … 50
  std::int32_t count = 0;
  template <class IO>
  void io(IO& f) {
    f.i32(8, userId);
    f.i32(12, sessionKey);
    f.i32(16, friendId);
    f.u8(20, giftNumber);
    f.i32(24, count);
  }
};

// 4502 gift refused (server to client, at least 13 bytes).
struct TIMGiftRefused {
  static constexpr std::int32_t kCmd = 4502;
  static constexpr std::size_t kSize = 13;
  static constexpr Length kLength = Length::AtLeast;
  std::int32_t userId = 0;   // the friend whose window shows it
  std::uint8_t refused = 0;  // 0 nothing to show
  template <class IO>
  void io(IO& f) {
    f.i32(8, userId);
    f.u8(12, refused);
  }
};

// 4503 gift given (server to client, exactly 44 bytes): both balances after the gift.
struct TIMGiftGiven {
  static constexpr std::int32_t kCmd = 4503;
  static constexpr std::size_t kSize = 44;
  static constexpr Length kLength = Length::Exact;
  std::int32_t userId = 0;  // the friend whose window shows it
  std::int32_t giverId = 0;
  std::int32_t receiverId = 0;
  std::uint8_t giftNumber = 0;  // 1 … 50
  std::int32_t count = 0;
  std::int32_t giverGold = 0;
  std::int32_t giverScore = 0;
  std::int32_t receiverGold = 0;
  std::int32_t receiverScore = 0;
  template <class IO>
  void io(IO& f) {
    f.i32(8, userId);
    f.i32(12, giverId);
    f.i32(16, receiverId);
    f.u8(20, giftNumber);
    f.i32(24, count);
    f.i32(28, giverGold);
    f.i32(32, giverScore);
    f.i32(36, receiverGold);
    f.i32(40, receiverScore);
  }
};

}  // namespace orv::wire
