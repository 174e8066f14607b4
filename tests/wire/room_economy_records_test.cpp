// The room's chat, placard, loudspeaker, gift, dice and exchange records:
// length limits counted in GBK bytes, received lengths that lie, truncated
// datagrams and cuts between Chinese characters.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "wire/catalogue.h"
#include "wire/records/catalogue_parts.h"
#include "wire/records/room_economy.h"

namespace orv::wire {
namespace {

std::string repeat(const std::string& s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

const std::string kZhong = "\xE4\xB8\xAD";  // 中: 3 UTF-8 bytes, 2 GBK bytes

// The limits count GBK bytes, not UTF-8 bytes or characters.
TEST(RoomEconomyRecords, TextLimitsCountGbkBytes) {
  struct Case {
    const char* what;
    std::string text;
    bool sendable;
  };
  const Case chat[] = {
      {"800 ASCII bytes", std::string(800, 'a'), true},
      {"801 ASCII bytes", std::string(801, 'a'), false},
      {"400 Chinese characters: 800 GBK, 1200 UTF-8 bytes", repeat(kZhong, 400), true},
      {"400 Chinese characters and one letter: 801 GBK bytes", repeat(kZhong, 400) + "a", false},
      {"401 Chinese characters: 802 GBK bytes, 401 characters", repeat(kZhong, 401), false},
  };
  for (const auto& c : chat) {
    SCOPED_TRACE(c.what);
    ChatRequest r;
    r.text = c.text;
    EXPECT_EQ(r.sendable(), c.sendable);
    if (c.sendable) {
      EXPECT_EQ(encode(r).size(), 831u);
    }
  }

  const Case placard[] = {
      {"502 Chinese characters: 1004 GBK bytes", repeat(kZhong, 502), true},
      {"1005 GBK bytes", repeat(kZhong, 502) + "a", false},
  };
  for (const auto& c : placard) {
    SCOPED_TRACE(c.what);
    PlacardRequest r;
    r.text = c.text;
    EXPECT_EQ(r.sendable(), c.sendable);
    if (c.sendable) {
      EXPECT_EQ(encode(r).size(), 1028u);
    }
  }
}

// A text field that is full is cut before a double-byte character, never
// inside it, so that the receiver does not get half a character.
TEST(RoomEconomyRecords, CutsNeverSplitAChineseCharacter) {
  struct Case {
    const char* what;
    std::function<std::string(const std::string&)> roundTrip;  // text in, text out
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"chat request over 800 bytes",
       [](const std::string& t) {
         ChatRequest r;
         r.text = t;
         Bytes b = encode(r);
         EXPECT_EQ(b.size(), 830u);  // 799 text bytes + 31
         auto d = decodeExact<ChatRequest>(view(b));
         return d ? d->text : std::string("<refused>");
       },
       "a" + repeat(kZhong, 400), "a" + repeat(kZhong, 399)},
      {"placard request over 1004 bytes",
       [](const std::string& t) {
         PlacardRequest r;
         r.text = t;
         auto d = decodeExact<PlacardRequest>(view(encode(r)));
         return d ? d->text : std::string("<refused>");
       },
       "a" + repeat(kZhong, 502), "a" + repeat(kZhong, 501)},
      {"loudspeaker text: 399 of its 400 bytes",
       [](const std::string& t) {
         LoudspeakerMessage r;
         r.text = t;
         auto d = decodeExact<LoudspeakerMessage>(view(encode(r)));
         return d ? d->text : std::string("<refused>");
       },
       "a" + repeat(kZhong, 200), "a" + repeat(kZhong, 199)},
      {"loudspeaker nick name of 16",
       [](const std::string& t) {
         LoudspeakerMessage r;
         r.nickName = t;
         auto d = decodeExact<LoudspeakerMessage>(view(encode(r)));
         return d ? d->nickName : std::string("<refused>");
       },
       "a" + repeat(kZhong, 8), "a" + repeat(kZhong, 7)},
      {"gift notice unit of 8",
       [](const std::string& t) {
         GiftRunwayNotice r;
         r.giftUnit = t;
         auto d = decodeExact<GiftRunwayNotice>(view(encode(r)));
         return d ? d->giftUnit : std::string("<refused>");
       },
       "a" + repeat(kZhong, 4), "a" + repeat(kZhong, 3)},
      {"log record gift name of 12",
       [](const std::string& t) {
         TGiveRecord r;
         r.giftName = t;
         auto d = decodeExact<TGiveRecord>(view(encode(r)));
         return d ? d->giftName : std::string("<refused>");
       },
       "a" + repeat(kZhong, 6), "a" + repeat(kZhong, 5)},
      {"favourite room name of 50",
       [](const std::string& t) {
         TFavoriteRoom r;
         r.favoriteRoomName = t;
         auto d = decodeExact<TFavoriteRoom>(view(encode(r)));
         return d ? d->favoriteRoomName : std::string("<refused>");
       },
       "a" + repeat(kZhong, 25), "a" + repeat(kZhong, 24)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.roundTrip(c.text), c.expected);
  }
}

// Hand-made datagram of a text record: `base` bytes of head, the declared
// length at `lengthAt`, then `present` text bytes.
Bytes textDatagram(std::int32_t cmd, std::size_t base, std::size_t lengthAt, bool length16, std::int64_t declared,
                   std::size_t present) {
  Writer w(base + present);
  w.i32(0, cmd);
  if (length16)
    w.u16(lengthAt, static_cast<std::uint16_t>(declared));
  else
    w.i32(lengthAt, static_cast<std::int32_t>(declared));
  for (std::size_t i = 0; i < present; ++i) w.u8(base - (length16 ? 1 : 0) + i, 'x');
  return w.take();
}

// A received text record is refused when its declared length runs past the
// datagram, is negative or exceeds what the direction allows; it is never
// used to size a buffer.
TEST(RoomEconomyRecords, DeclaredTextLengthsAreChecked) {
  struct Case {
    const char* what;
    Direction dir;
    std::int32_t cmd;
    Bytes datagram;
    bool decodes;
  };
  // The chat head is 30 bytes plus the unset last byte; the text starts at 30.
  auto chat = [](std::int64_t declared, std::size_t present) {
    return textDatagram(1042, 31, 28, true, declared, present);
  };
  auto placard = [](std::int64_t declared, std::size_t present) {
    return textDatagram(1047, 24, 20, false, declared, present);
  };
  const Case cases[] = {
      {"chat: text and last byte present", Direction::ToClient, 1042, chat(5, 5), true},
      {"chat: last byte missing, text whole", Direction::ToClient, 1042, chat(5, 4), true},
      {"chat: one text byte missing", Direction::ToClient, 1042, chat(6, 4), false},
      {"chat: 65535 declared in a short datagram", Direction::ToClient, 1042, chat(65535, 10), false},
      {"chat request: 800 bytes", Direction::ToServer, 1042, chat(800, 800), true},
      {"chat request: 801 bytes, all present", Direction::ToServer, 1042, chat(801, 801), false},
      {"relayed chat: 801 bytes, all present", Direction::ToClient, 1042, chat(801, 801), true},
      {"placard: text present", Direction::ToClient, 1047, placard(5, 5), true},
      {"placard: one text byte missing", Direction::ToClient, 1047, placard(6, 5), false},
      {"placard: negative length", Direction::ToClient, 1047, placard(-1, 5), false},
      {"placard: most negative length", Direction::ToClient, 1047, placard(INT32_MIN, 5), false},
      {"placard: 2^31-1 declared", Direction::ToClient, 1047, placard(INT32_MAX, 5), false},
      {"placard request: 1004 bytes", Direction::ToServer, 1047, placard(1004, 1004), true},
      {"placard request: 1005 bytes, all present", Direction::ToServer, 1047, placard(1005, 1005), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CatalogueEntry* e = findEntry(Protocol::HallRoom, c.cmd, c.dir);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->tryDecode(view(c.datagram)), c.decodes);
  }
}

// Every record decodes from its minimal length (the fields the room reads
// are all there) and is refused one byte shorter.
TEST(RoomEconomyRecords, TruncatedDatagramsAreRefused) {
  for (const auto& e : detail::roomEconomyEntries()) {
    SCOPED_TRACE(e.name);
    Writer whole(e.size);
    whole.i32(0, e.cmd);
    EXPECT_TRUE(e.tryDecode(view(whole.bytes())));
    Bytes cut = whole.bytes();
    cut.pop_back();
    EXPECT_FALSE(e.tryDecode(view(cut)));
  }
}

// The loudspeaker text is read up to its terminator, and never beyond the
// 400 bytes of its field when the terminator is missing.
TEST(RoomEconomyRecords, LoudspeakerTextStaysInsideItsField) {
  Writer w(LoudspeakerMessage::kSize);
  w.i32(0, LoudspeakerMessage::kCmd);
  for (std::size_t i = 45; i < LoudspeakerMessage::kSize; ++i) w.u8(i, 'x');
  auto unterminated = decodeExact<LoudspeakerMessage>(view(w.bytes()));
  ASSERT_TRUE(unterminated);
  EXPECT_EQ(unterminated->text, std::string(400, 'x'));

  w.u8(45 + 399, 0);
  auto full = decodeExact<LoudspeakerMessage>(view(w.bytes()));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->text, std::string(399, 'x'));
}

}  // namespace
}  // namespace orv::wire
