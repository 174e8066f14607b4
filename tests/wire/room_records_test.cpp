// Room records against datagrams of the wrong length, lists whose counts
// exceed the data, and the relay's payload bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "wire/catalogue.h"
#include "wire/records/catalogue_parts.h"
#include "wire/records/room.h"

namespace orv::wire {
namespace {

Bytes zeros(std::size_t n) { return Bytes(n, 0); }

// Every room record decodes from a zero-filled datagram of its own length (its
// fields lie inside it, and it encodes back into it) and refuses one byte less.
TEST(RoomRecords, EveryCatalogueEntryFitsItsLengthAndRefusesLess) {
  const auto entries = detail::roomEntries();
  ASSERT_FALSE(entries.empty());
  std::set<std::pair<std::int32_t, Direction>> seen;
  for (const auto& e : entries) {
    SCOPED_TRACE(e.name);
    // insert reports false for a command and direction pair already seen in this area's list.
    EXPECT_TRUE(seen.insert({e.cmd, e.direction}).second) << "listed twice: " << e.cmd;
    // No other area claims the same command and direction.
    const CatalogueEntry* found = findEntry(Protocol::HallRoom, e.cmd, e.direction);
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->name, e.name);
    Bytes d = zeros(e.size);
    // The command is copied into the first four bytes in host byte order; entries shorter than
    // four bytes keep all zeros.
    if (e.size >= 4) std::memcpy(d.data(), &e.cmd, 4);
    EXPECT_TRUE(e.tryDecode(view(d)));
    // One byte short of the catalogue size must be refused.
    d.pop_back();
    EXPECT_FALSE(e.tryDecode(view(d)));
  }
}

// Records of a fixed length tell a datagram of another length apart, so that
// the handlers that want the exact length can refuse it.
template <class T>
void expectExactOnly() {
  SCOPED_TRACE(T::kCmd);
  Bytes d = encode(T{});
  ASSERT_EQ(d.size(), T::kSize);
  EXPECT_TRUE(decodeExact<T>(view(d)));
  // One extra byte: plain decode still accepts it but marks it inexact, which is what makes
  // decodeExact refuse it.
  d.push_back(0);
  auto longer = decode<T>(view(d));
  ASSERT_TRUE(longer);
  EXPECT_FALSE(longer->exact);
  EXPECT_FALSE(decodeExact<T>(view(d)));
  // One byte short is refused even by the lenient decode.
  d.resize(T::kSize - 1);
  EXPECT_FALSE(decode<T>(view(d)));
}

TEST(RoomRecords, FixedLengthAnswersRefuseOtherLengths) {
  expectExactOnly<RoomLoginAnswer>();
  expectExactOnly<UserLeftNotice>();
  expectExactOnly<UserStateNotice>();
  expectExactOnly<ManageUser>();
  expectExactOnly<MicRequestAnswer>();
  expectExactOnly<PrivateVideoRequest>();
  expectExactOnly<PrivateVideoAnswer>();
  expectExactOnly<RoomAnnouncementsAnswer>();
  expectExactOnly<RoomListsAnswer>();
  expectExactOnly<BroadcastStoppedNotice>();
  expectExactOnly<BroadcastStateNotice>();
  expectExactOnly<VideoConnMessage>();
}

// A user list datagram with n entries.
Bytes userList(std::uint16_t declared, std::size_t present) {
  // The list is encoded with `present` real entries, then the two-byte count at offset 12 is
  // overwritten in host byte order. For example, declared 3 with 2 present claims an entry the
  // datagram does not hold.
  RoomUserList list;
  for (std::size_t i = 0; i < present; ++i) {
    TRoomUserEntry e;
    e.user.userId = static_cast<std::uint32_t>(10001 + i);
    list.entries.push_back(e);
  }
  Bytes d = encode(list);
  std::memcpy(d.data() + 12, &declared, 2);
  return d;
}

TEST(RoomRecords, UserListCountIsBelievedOnlyAsFarAsTheEntriesGo) {
  struct Case {
    const char* what;
    std::uint16_t declared;
    std::size_t present;
    bool decodes;
    std::size_t entries;
  } cases[] = {
      {"empty list", 0, 0, true, 0},
      {"count matches", 3, 3, true, 3},
      {"one entry short", 3, 2, false, 0},
      {"huge count, one entry", 65535, 1, false, 0},
      {"count below the entries present", 1, 2, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto d = decode<RoomUserList>(view(userList(c.declared, c.present)));
    // exact holds only when the count uses up every entry present: with declared 1 and present 2,
    // one entry decodes and the second entry's bytes are trailing data.
    ASSERT_EQ(bool(d), c.decodes);
    if (!d) continue;
    EXPECT_EQ(d->rec.entries.size(), c.entries);
    EXPECT_EQ(d->exact, c.entries == c.present);
  }
  // An entry cut in the middle refuses the datagram.
  Bytes cut = userList(2, 2);
  // Dropping the last byte leaves the second entry incomplete while the count still says 2.
  cut.resize(cut.size() - 1);
  EXPECT_FALSE(decode<RoomUserList>(view(cut)));
}

TEST(RoomRecords, UserListRoundTripKeepsEveryField) {
  RoomUserList list;
  list.roomId = 305;
  for (int i = 0; i < 3; ++i) {
    TRoomUserEntry e;
    e.user.userId = static_cast<std::uint32_t>(20000 + i);
    // Entry 1 has an empty nick name, the others have non-ASCII ones; micIndex starts at -1 and
    // lastLoginTime has a fraction, so sign, empty text and fractional values all cross the
    // encoding.
    e.user.nickName = i == 1 ? "" : "用户" + std::to_string(i);
    e.user.userType = static_cast<std::uint8_t>(i * 10);
    e.user.lastLoginTime = 45000.25 + i;
    e.state.reserved0 = {1, 2, 3, 4, 5, 6, 7, static_cast<std::uint8_t>(i)};
    e.state.micState = static_cast<MicState>(i + 3);
    e.state.mngFlag = static_cast<std::uint8_t>(i);
    e.state.micIndex = static_cast<std::int16_t>(i - 1);
    e.state.hidden = static_cast<std::uint8_t>(i & 1);
    e.state.userIp = 0x0100007Fu + static_cast<std::uint32_t>(i);
    e.state.reserved18 = {9, 8, static_cast<std::uint8_t>(i)};
    list.entries.push_back(e);
  }
  auto back = decodeExact<RoomUserList>(view(encode(list)));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->roomId, 305);
  ASSERT_EQ(back->entries.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto& a = list.entries[i];
    const auto& b = back->entries[i];
    EXPECT_EQ(b.user.userId, a.user.userId);
    EXPECT_EQ(b.user.nickName, a.user.nickName);
    EXPECT_EQ(b.user.userType, a.user.userType);
    EXPECT_EQ(b.user.lastLoginTime, a.user.lastLoginTime);
    EXPECT_EQ(b.state.reserved0, a.state.reserved0);
    EXPECT_EQ(b.state.micState, a.state.micState);
    EXPECT_EQ(b.state.mngFlag, a.state.mngFlag);
    EXPECT_EQ(b.state.micIndex, a.state.micIndex);
    EXPECT_EQ(b.state.hidden, a.state.hidden);
    EXPECT_EQ(b.state.userIp, a.state.userIp);
    EXPECT_EQ(b.state.reserved18, a.state.reserved18);
  }
}

TEST(RoomRecords, UserListLongerThanADatagramIsCutConsistently) {
  RoomUserList list;
  // The encoder drops entries past kMaxEntries and writes a count that matches what it kept, so
  // decodeExact accepts the result with no trailing bytes.
  list.entries.resize(RoomUserList::kMaxEntries + 5);
  const Bytes d = encode(list);
  EXPECT_LE(d.size(), kMaxRoomRecordSize);
  auto back = decodeExact<RoomUserList>(view(d));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->entries.size(), RoomUserList::kMaxEntries);
}

TEST(RoomRecords, MicQueueCountIsBelievedOnlyAsFarAsTheIdsGo) {
  MicList mics;
  mics.publicMicUsers = {1, 0, 3};
  mics.queue = {10001, 10002, 10003};
  Bytes d = encode(mics);
  // 225 bytes of fixed head plus three four-byte queue ids; the one-byte queue count is the last
  // head byte, at 224.
  ASSERT_EQ(d.size(), 225u + 12u);
  auto back = decodeExact<MicList>(view(d));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->publicMicUsers, mics.publicMicUsers);
  EXPECT_EQ(back->queue, mics.queue);

  // Counts of 4 or 255 ask for ids past the end of the datagram and are refused.
  d[224] = 4;  // one more than present
  EXPECT_FALSE(decode<MicList>(view(d)));
  d[224] = 255;
  EXPECT_FALSE(decode<MicList>(view(d)));
  // A count of 2 leaves the third id as trailing bytes, so the datagram decodes but is not exact.
  d[224] = 2;  // fewer: the rest is trailing data
  auto fewer = decode<MicList>(view(d));
  ASSERT_TRUE(fewer);
  EXPECT_EQ(fewer->rec.queue, (std::vector<std::int32_t>{10001, 10002}));
  EXPECT_FALSE(fewer->exact);

  // 300 ids cannot be counted in one byte; the encoder keeps kMaxQueue of them and writes a
  // matching count.
  mics.queue.assign(300, 7);  // more than the one-byte count holds
  auto cut = decodeExact<MicList>(view(encode(mics)));
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->queue.size(), MicList::kMaxQueue);
}

RelayToUser relayWith(std::size_t payloadSize) {
  RelayToUser r;
  r.targetUserId = 10002;
  r.payload.assign(payloadSize, 0xAB);
  return r;
}

TEST(RoomRecords, RelayLengthFieldMatchesThePayload) {
  // Zero, a small size and the largest allowed payload, each checked against a 62-byte head.
  for (std::size_t n : {std::size_t{0}, std::size_t{21}, RelayToUser::kMaxPayload}) {
    SCOPED_TRACE(n);
    const RelayToUser r = relayWith(n);
    EXPECT_TRUE(r.payloadFits());
    const Bytes d = encode(r);
    ASSERT_EQ(d.size(), n + 62);
    auto back = decodeExact<RelayToUser>(view(d));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->payload, r.payload);
    // relayKind is compared with the constant even though relayWith never sets it, so the encoder
    // supplies it.
    EXPECT_EQ(back->relayKind, RelayToUser::kRelayKind);
  }
  // Too long for a datagram: refused by payloadFits, and an encoding anyway
  // still carries a length that matches its bytes.
  const RelayToUser tooLong = relayWith(RelayToUser::kMaxPayload + 1);
  EXPECT_FALSE(tooLong.payloadFits());
  const Bytes d = encode(tooLong);
  EXPECT_LE(d.size(), kMaxRoomRecordSize);
  auto back = decodeExact<RelayToUser>(view(d));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->payload.size(), RelayToUser::kMaxPayload);
}

TEST(RoomRecords, RelayRefusesALengthPastTheDatagram) {
  Bytes d = encode(relayWith(21));
  const std::uint16_t more = 22;
  // The two-byte payload length sits at offset 60, the last two bytes of the 62-byte head. 22
  // claims one byte more than the 21 present.
  std::memcpy(d.data() + 60, &more, 2);
  EXPECT_FALSE(decode<RelayToUser>(view(d)));
  const std::uint16_t most = 0xFFFF;
  std::memcpy(d.data() + 60, &most, 2);
  EXPECT_FALSE(decode<RelayToUser>(view(d)));
  // 20 of the 21 bytes are taken as payload and the last one is trailing, so the result is
  // inexact.
  const std::uint16_t fewer = 20;  // one byte of trailing data
  std::memcpy(d.data() + 60, &fewer, 2);
  auto shorter = decode<RelayToUser>(view(d));
  ASSERT_TRUE(shorter);
  EXPECT_EQ(shorter->rec.payload.size(), 20u);
  EXPECT_FALSE(shorter->exact);
}

TEST(RoomRecords, VideoConnMessageTravelsInsideTheRelay) {
  VideoConnMessage m;
  m.roomId = 305;
  m.userId = 10001;
  m.targetUserId = 10002;
  m.closed = 1;
  RelayToUser r;
  r.targetUserId = m.targetUserId;
  // setPayload encodes the message into the relay's payload; payloadAs below decodes it back and
  // accepts only the message's exact length.
  r.setPayload(m);
  auto relayed = decodeExact<RelayToUser>(view(encode(r)));
  ASSERT_TRUE(relayed);
  auto inner = relayed->payloadAs<VideoConnMessage>();
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->roomId, 305);
  EXPECT_EQ(inner->userId, 10001);
  EXPECT_EQ(inner->targetUserId, 10002);
  EXPECT_EQ(inner->closed, 1);
  // A payload of another length is not taken for the message.
  relayed->payload.push_back(0);
  EXPECT_FALSE(relayed->payloadAs<VideoConnMessage>());
}

TEST(RoomRecords, RoomListsEndAtTheFirstZero) {
  TRoomLists lists;
  // listOf leaves out the 0, so idsOf gives back the three real ids.
  lists.managers = TRoomLists::listOf({20001, 0, 20002, 20003});
  lists.blacklist = TRoomLists::listOf(std::vector<std::int32_t>(60, 30001));
  auto back = decodeExact<RoomListsAnswer>(view(encode(RoomListsAnswer{0, 0, lists})));
  ASSERT_TRUE(back);
  // An id 0 in the middle would hide the ids after it: it is left out.
  EXPECT_EQ(TRoomLists::idsOf(back->lists.managers), (std::vector<std::int32_t>{20001, 20002, 20003}));
  // Sixty ids go in; the decoded list holds kListSize, so listOf keeps at most that many.
  EXPECT_EQ(TRoomLists::idsOf(back->lists.blacklist).size(), TRoomLists::kListSize);
  EXPECT_TRUE(TRoomLists::idsOf(back->lists.ticketFree).empty());
}

TEST(RoomRecords, AnnouncementTextIsCutAtTwoHundredBytesWithoutSplittingACharacter) {
  TRoomAnnouncements notes;
  // 199 ASCII bytes plus two Chinese characters of 2 GBK bytes each make 203 bytes. The 200-byte
  // limit falls inside the first character, so both characters are dropped and 199 bytes remain.
  notes.entries[0] = {1, 305, 10001, std::string(199, 'a') + "公告"};  // 199 + 2 + 2 GBK bytes
  notes.entries[1] = {1, 305, 10001, "第二条"};
  auto back = decodeExact<RoomAnnouncementsAnswer>(view(encode(RoomAnnouncementsAnswer{0, 0, notes})));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->announcements.entries[0].text, std::string(199, 'a'));
  EXPECT_EQ(back->announcements.entries[1].text, "第二条");
  // Slot 2 is never filled, so it decodes as unused.
  EXPECT_EQ(back->announcements.entries[2].used, 0);
}

}  // namespace
}  // namespace orv::wire
