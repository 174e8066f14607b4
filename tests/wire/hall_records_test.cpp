// Decoding the hall answers from untrusted datagrams, and the texts of the
// hall requests.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "wire/gbk.h"
#include "wire/records/catalogue_parts.h"
#include "wire/records/hall.h"

namespace orv::wire {
namespace {

const std::string kDa = "\xe5\xa4\xa7";  // 大 in UTF-8
const std::string kDaGbk = "\xb4\xf3";   // 大 in GBK

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A datagram of `size` zero bytes carrying `cmd`.
Bytes datagram(std::int32_t cmd, std::size_t size) {
  Writer w(size);
  w.i32(0, cmd);
  return w.take();
}

// ---------------------------------------------------------------------------
// Answers of fixed or minimal length

// Decodes a datagram as T; nullopt when refused, else whether it was exact.
template <class T>
std::optional<bool> decodeAs(ByteView data) {
  auto d = decode<T>(data);
  if (!d) return std::nullopt;
  return d->exact;
}

struct LengthCase {
  const char* name;
  std::int32_t cmd;
  std::size_t length;  // exact or minimal
  std::function<std::optional<bool>(ByteView)> decodeFn;
};

TEST(HallAnswers, ShortDatagramsAreRefusedLongerOnesAreFlaggedNotExact) {
  // 902 and 922 have no fixed length: their length is the minimum the handlers read.
  const LengthCase cases[] = {
      {"902", 902, 20, decodeAs<ProbeAnswer>},       {"904", 904, 76, decodeAs<LoginAnswer>},
      {"906", 906, 781, decodeAs<RoomLookupAnswer>}, {"912", 912, 781, decodeAs<RoomEntryAnswer>},
      {"913", 913, 24, decodeAs<RoomTicketAnswer>},  {"922", 922, 16, decodeAs<RegisterAnswer>},
      {"924", 924, 57, decodeAs<UserInfoAnswer>},    {"932", 932, 13, decodeAs<ChangePasswordAnswer>},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.decodeFn(view(datagram(c.cmd, c.length - 1))), std::nullopt);
    EXPECT_EQ(c.decodeFn(view(datagram(c.cmd, 4))), std::nullopt);
    EXPECT_EQ(c.decodeFn(view(datagram(c.cmd, c.length))), std::optional<bool>(true));
    // A longer record still decodes; the handler's own length rule decides on it.
    EXPECT_EQ(c.decodeFn(view(datagram(c.cmd, c.length + 4))), std::optional<bool>(false));
  }
}

TEST(HallAnswers, LoginAnswerOfEightyBytesIsNotExact) {
  // An 80-byte 904 means an incompatible server: decodeExact refuses it.
  Bytes b = encode(LoginAnswer{});
  EXPECT_TRUE(decodeExact<LoginAnswer>(view(b)));
  b.resize(80);
  EXPECT_FALSE(decodeExact<LoginAnswer>(view(b)));
}

TEST(HallAnswers, RoomRecordOfTheLookupAnswerKeepsTheServerAddress) {
  RoomLookupAnswer a;
  a.room.roomId = 305;
  a.room.roomName = kDa + "room";
  a.room.serverAddress = 0x0100007F;
  a.room.roomPort = 7001;
  a.room.reserved4[3] = 0xAB;  // uninterpreted bytes go back as received
  auto back = decodeExact<RoomLookupAnswer>(view(encode(a)));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->room.roomName, a.room.roomName);
  EXPECT_EQ(back->room.serverAddress, 0x0100007Fu);
  EXPECT_EQ(back->room.roomPort, 7001);
  EXPECT_EQ(back->room.reserved4[3], 0xAB);
}

// ---------------------------------------------------------------------------
// List answers

// A list answer datagram: the declared count and `present` entries of `stride`
// bytes, entry i filled with the byte i + 1.
Bytes listDatagram(std::int32_t cmd, std::int32_t declared, std::size_t present, std::size_t stride,
                   std::size_t extraBytes = 0) {
  Writer w(16 + present * stride + extraBytes);
  w.i32(0, cmd);
  w.i32(12, declared);
  for (std::size_t i = 0; i < present; ++i)
    for (std::size_t k = 0; k < stride; ++k) w.u8(16 + i * stride + k, static_cast<std::uint8_t>(i + 1));
  return w.take();
}

struct ListCase {
  const char* what;
  std::int32_t declared;
  std::size_t present;
  std::size_t extraBytes;  // a partial entry after the whole ones
  std::size_t expectKept;
  bool expectExact;
};

template <class T>
std::size_t entryCount(const T& rec) {
  if constexpr (requires { rec.gifts; })
    return rec.gifts.size();
  else
    return rec.entries.size();
}

template <class T>
void checkListBounds(const char* name, std::size_t limit) {
  SCOPED_TRACE(name);
  const std::size_t stride = T::kEntrySize;
  const ListCase cases[] = {
      {"count matches", 3, 3, 0, 3, true},
      {"count beyond the data", 1000000, 3, 0, 3, true},
      {"count near the int32 maximum", 0x7FFFFFFF, 2, 0, 2, true},
      {"negative count", -5, 3, 0, 0, false},
      {"zero count with data", 0, 2, 0, 0, false},
      {"count below the data", 1, 3, 0, 1, false},
      {"partial entry at the end", 4, 3, stride - 1, 3, false},
      {"more than the client keeps", std::int32_t(limit + 10), limit + 10, 0, limit, false},
      {"exactly what the client keeps", std::int32_t(limit), limit, 0, limit, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes b = listDatagram(T::kCmd, c.declared, c.present, stride, c.extraBytes);
    auto d = decode<T>(view(b));
    ASSERT_TRUE(d);
    EXPECT_EQ(entryCount(d->rec), c.expectKept);
    EXPECT_EQ(d->exact, c.expectExact);
    // What was kept encodes back to a record that holds exactly that.
    const Bytes again = encode(d->rec);
    EXPECT_EQ(again.size(), 16 + c.expectKept * stride);
    auto d2 = decode<T>(view(again));
    ASSERT_TRUE(d2);
    EXPECT_TRUE(d2->exact);
    EXPECT_EQ(entryCount(d2->rec), c.expectKept);
  }
  EXPECT_FALSE(decode<T>(view(datagram(T::kCmd, 15))));
}

TEST(HallLists, CountsAreBoundedByTheDataAndTheClientLimits) {
  checkListBounds<RoomRightTableAnswer>("1034", 999);
  checkListBounds<MngRightTableAnswer>("1032", 4000);
  checkListBounds<GiftListAnswer>("5002", 50);
}

TEST(HallLists, EntriesKeepTheirOrderAndBytes) {
  // Entry i of the datagram is filled with i + 1.
  auto rooms = decode<RoomRightTableAnswer>(view(listDatagram(1034, 2, 2, 3)));
  ASSERT_TRUE(rooms);
  EXPECT_EQ(rooms->rec.entries[0], (RoomRightEntry{1, 1, 1}));
  EXPECT_EQ(rooms->rec.entries[1], (RoomRightEntry{2, 2, 2}));

  auto mng = decode<MngRightTableAnswer>(view(listDatagram(1032, 2, 2, 4)));
  ASSERT_TRUE(mng);
  EXPECT_EQ(mng->rec.entries[1], (MngRightEntry{2, 2, 2, 2}));
}

TEST(HallLists, RoundTrips) {
  RoomRightTableAnswer rooms;
  for (int i = 0; i < 999; ++i)
    rooms.entries.push_back({std::uint8_t(i % 41), std::uint8_t(i % 20), std::uint8_t(i & 1)});
  auto r = decodeExact<RoomRightTableAnswer>(view(encode(rooms)));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->entries, rooms.entries);

  MngRightTableAnswer mng;
  for (int i = 0; i < 4000; ++i)
    mng.entries.push_back({std::uint8_t(i % 41), std::uint8_t(i % 9), std::uint8_t((i / 9) % 41), std::uint8_t(i & 1)});
  auto m = decodeExact<MngRightTableAnswer>(view(encode(mng)));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->entries, mng.entries);

  GiftListAnswer gifts;
  for (int i = 0; i < 50; ++i) {
    TGiftInfo g;
    g.giftId = i + 1;
    g.price = 100 * i - 7;
    g.giftName = repeat(kDa, 6);  // 12 GBK bytes, the maximum
    g.giftUnit = kDa;
    g.receiverScoreGain = i;
    g.receiverGoldGain = -i;
    g.ownerScoreGain = 2 * i;
    g.ownerGoldGain = 3 * i;
    gifts.gifts.push_back(g);
  }
  auto g = decodeExact<GiftListAnswer>(view(encode(gifts)));
  ASSERT_TRUE(g);
  ASSERT_EQ(g->gifts.size(), 50u);
  for (std::size_t i = 0; i < 50; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g->gifts[i].giftId, gifts.gifts[i].giftId);
    EXPECT_EQ(g->gifts[i].price, gifts.gifts[i].price);
    EXPECT_EQ(g->gifts[i].giftName, gifts.gifts[i].giftName);
    EXPECT_EQ(g->gifts[i].giftUnit, kDa);
    EXPECT_EQ(g->gifts[i].ownerGoldGain, gifts.gifts[i].ownerGoldGain);
  }
}

TEST(HallLists, AListLongerThanTheClientKeepsIsSentCut) {
  GiftListAnswer gifts;
  gifts.gifts.resize(60);
  const Bytes b = encode(gifts);
  EXPECT_EQ(b.size(), 16u + 50u * 40u);
  Reader r(view(b));
  EXPECT_EQ(r.i32(12), 50);
}

// ---------------------------------------------------------------------------
// Every hall record, fed with noise, decodes to something it can encode back
// into its own length (tryDecode aborts otherwise).

TEST(HallCatalogue, NoiseDecodesAndEncodesBack) {
  const auto entries = detail::hallEntries();
  ASSERT_EQ(entries.size(), 29u);
  for (const auto& e : entries) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(findEntry(Protocol::HallRoom, e.cmd, e.direction)->name, std::string(e.name));
    for (std::uint8_t fill : {0x00, 0x41, 0x81, 0xFF}) {
      for (std::size_t extra : {0, 1, 200}) {
        Bytes b(e.size + extra, fill);
        EXPECT_TRUE(e.tryDecode(view(b)));
      }
      EXPECT_FALSE(e.tryDecode(view(Bytes(e.size - 1, fill))));  // every record is at least 12 bytes
    }
  }
}

// ---------------------------------------------------------------------------
// Texts of the requests

// The GBK bytes of a short text field of a record.
std::string shortTextAt(const Bytes& b, std::size_t off, std::size_t maxBytes) {
  Reader r(view(b));
  return r.shortTextGbk(off, maxBytes);
}

TEST(HallRequests, TextsAreCutInGbkBytesWithoutSplittingACharacter) {
  struct Case {
    const char* what;
    std::string utf8;
    std::string expectGbk;
  };

  // Login password: at most 32 bytes.
  const Case passwords[] = {
      {"ascii of 40", std::string(40, 'p'), std::string(32, 'p')},
      {"17 Chinese characters", repeat(kDa, 17), repeat(kDaGbk, 16)},
      {"odd start: a + 16 Chinese", "a" + repeat(kDa, 16), "a" + repeat(kDaGbk, 15)},
      {"exactly 32", repeat(kDa, 16), repeat(kDaGbk, 16)},
  };
  for (const auto& c : passwords) {
    SCOPED_TRACE(c.what);
    HallLoginRequest login;
    login.password = c.utf8;
    login.hasVideoDevice = 1;
    const Bytes b = encode(login);
    ASSERT_EQ(b.size(), 52u);
    EXPECT_EQ(shortTextAt(b, 16, 32), c.expectGbk);
    EXPECT_EQ(b[49], 1);  // the flag after the password is intact

    RoomEntryRequest enter;
    enter.roomPassword = c.utf8;
    enter.ticketAccepted = 1;
    const Bytes e = encode(enter);
    EXPECT_EQ(shortTextAt(e, 20, 32), c.expectGbk);
    EXPECT_EQ(e[53], 1);

    ChangePasswordRequest change;
    change.oldPassword = c.utf8;
    change.newPassword = "n";
    const Bytes p = encode(change);
    EXPECT_EQ(shortTextAt(p, 20, 32), c.expectGbk);
    EXPECT_EQ(shortTextAt(p, 53, 32), "n");
  }

  // Nick names: at most 16 bytes.
  const Case nicks[] = {
      {"ascii of 20", std::string(20, 'n'), std::string(16, 'n')},
      {"9 Chinese characters", repeat(kDa, 9), repeat(kDaGbk, 8)},
      {"odd start: a + 8 Chinese", "a" + repeat(kDa, 8), "a" + repeat(kDaGbk, 7)},
  };
  for (const auto& c : nicks) {
    SCOPED_TRACE(c.what);
    RegisterRequest reg;
    reg.nickName = c.utf8;
    reg.password = "pw";
    const Bytes b = encode(reg);
    ASSERT_EQ(b.size(), 97u);
    EXPECT_EQ(shortTextAt(b, 12, 16), c.expectGbk);
    EXPECT_EQ(shortTextAt(b, 29, 16), "pw");  // the next field is intact

    BroadcastMicRequest mic;
    mic.nickName = c.utf8;
    mic.currentRoomId = 305;
    const Bytes m = encode(mic);
    EXPECT_EQ(shortTextAt(m, 20, 16), c.expectGbk);
    EXPECT_EQ(Reader(view(m)).i32(37), 305);
  }
}

TEST(HallRequests, RegistrationTextsStayInTheirFields) {
  RegisterRequest reg;
  reg.nickName = std::string(30, 'n');
  reg.password = std::string(30, 'p');
  reg.email = std::string(80, 'e');
  const Bytes b = encode(reg);
  ASSERT_EQ(b.size(), 97u);
  EXPECT_EQ(shortTextAt(b, 12, 16), std::string(16, 'n'));
  EXPECT_EQ(shortTextAt(b, 29, 16), std::string(16, 'p'));
  EXPECT_EQ(shortTextAt(b, 46, 50), std::string(50, 'e'));
}

TEST(HallRequests, LoudspeakerMessageKeepsItsTerminator) {
  LoudspeakerRequest speaker;
  speaker.message = "x" + repeat(kDa, 250);  // 501 GBK bytes
  const Bytes b = encode(speaker);
  ASSERT_EQ(b.size(), 445u);
  Reader r(view(b));
  const std::string text = r.zTextGbk(45, 400);
  EXPECT_EQ(text, "x" + repeat(kDaGbk, 199));  // 399 bytes
  EXPECT_EQ(b[444], 0);
}

TEST(HallRequests, ADecodedRequestTrustsNoLengthByte) {
  // A login whose password length byte claims 200 bytes reads at most 32.
  Bytes b = encode(HallLoginRequest{});
  b[16] = 200;
  for (std::size_t i = 17; i < 49; ++i) b[i] = 'q';
  b[49] = 1;
  auto d = decodeExact<HallLoginRequest>(view(b));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->password, std::string(32, 'q'));
  EXPECT_EQ(d->hasVideoDevice, 1);
}

}  // namespace
}  // namespace orv::wire
