// IM and game records against what a hostile or broken peer may send:
// counts and lengths beyond the datagram, truncated records, the exact
// lengths the game and the gift answer demand, and text cuts.
#include <gtest/gtest.h>

#include "offset_cases.h"
#include "wire/catalogue.h"
#include "wire/records/game.h"
#include "wire/records/im.h"

namespace orv::wire {
namespace {

using testing::le16;
using testing::le32;

Bytes withCmd(std::int32_t cmd, std::size_t size) {
  Bytes b(size, 0);
  if (size >= 4) std::copy_n(le32(cmd).begin(), 4, b.begin());
  return b;
}

// Every record decodes from a zero-filled datagram of its catalogue length and
// refuses one a byte shorter: no field lies past the declared length, and the
// declared length is not larger than the fields need.
TEST(ImGameRecords, CatalogueLengthIsTheShortestThatDecodes) {
  for (auto table : {imCatalogue(), gameCatalogue()}) {
    ASSERT_FALSE(table.empty());
    for (const auto& e : table) {
      SCOPED_TRACE(e.name);
      EXPECT_TRUE(e.tryDecode(view(withCmd(e.cmd, e.size))));
      if (e.size > 4) {
        EXPECT_FALSE(e.tryDecode(view(withCmd(e.cmd, e.size - 1))));
      }
    }
  }
}

TEST(ImGameRecords, CatalogueMatchesTheCommandTables) {
  struct Row {
    Protocol p;
    std::int32_t cmd;
    Direction dir;
    Length length;
    std::size_t size;
  };
  constexpr auto C = Direction::ToServer;
  constexpr auto S = Direction::ToClient;
  constexpr auto Ex = Length::Exact;
  constexpr auto Min = Length::AtLeast;
  constexpr auto Var = Length::Variable;
  const Row rows[] = {
      {Protocol::Im, 1011, C, Ex, 80},    {Protocol::Im, 1012, S, Min, 565},  {Protocol::Im, 1013, C, Ex, 16},
      {Protocol::Im, 1021, C, Var, 20},   {Protocol::Im, 1022, S, Var, 12},   {Protocol::Im, 2001, C, Ex, 16},
      {Protocol::Im, 2002, S, Var, 9},    {Protocol::Im, 2031, C, Ex, 40},    {Protocol::Im, 2031, S, Min, 40},
      {Protocol::Im, 2032, C, Ex, 44},    {Protocol::Im, 2032, S, Min, 44},   {Protocol::Im, 2041, C, Ex, 20},
      {Protocol::Im, 2042, S, Min, 17},   {Protocol::Im, 3006, S, Min, 556},  {Protocol::Im, 3007, S, Min, 4},
      {Protocol::Im, 3009, S, Min, 4},    {Protocol::Im, 4010, C, Var, 39},   {Protocol::Im, 4010, S, Var, 39},
      {Protocol::Im, 4201, C, Ex, 16},    {Protocol::Im, 4203, S, Min, 4},    {Protocol::Im, 4301, C, Ex, 52},
      {Protocol::Im, 4301, S, Min, 52},   {Protocol::Im, 4302, C, Ex, 24},    {Protocol::Im, 4302, S, Min, 24},
      {Protocol::Im, 4303, C, Ex, 20},    {Protocol::Im, 4303, S, Min, 20},   {Protocol::Im, 4304, S, Min, 26},
      {Protocol::Im, 4501, C, Ex, 28},    {Protocol::Im, 4502, S, Min, 13},   {Protocol::Im, 4503, S, Ex, 44},
      {Protocol::Game, 30101, C, Ex, 28}, {Protocol::Game, 30102, S, Ex, 28}, {Protocol::Game, 30103, C, Ex, 12},
      {Protocol::Game, 30104, C, Ex, 12}, {Protocol::Game, 30111, C, Ex, 12}, {Protocol::Game, 30112, S, Ex, 24},
      {Protocol::Game, 30113, S, Ex, 32},
  };
  EXPECT_EQ(imCatalogue().size() + gameCatalogue().size(), std::size(rows));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.cmd);
    const CatalogueEntry* e = findEntry(row.p, row.cmd, row.dir);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->length, row.length);
    EXPECT_EQ(e->size, row.size);
  }
}

// ---------------------------------------------------------------- lists

struct ListCase {
  const char* what;
  std::int32_t cmd;
  std::size_t countOffset, countWidth, base, stride;
  std::size_t declared, present;  // entries declared and entries whose bytes are there
  bool decodes;
};

bool decodeList(const ListCase& c, std::size_t& entries) {
  Bytes b = withCmd(c.cmd, c.base + c.stride * c.present);
  const Bytes n = testing::le(static_cast<std::int64_t>(c.declared), c.countWidth);
  std::copy(n.begin(), n.end(), b.begin() + long(c.countOffset));
  const ByteView v = view(b);
  switch (c.cmd) {
    case TIMStateQuery::kCmd:
      if (auto d = decode<TIMStateQuery>(v)) return entries = d->rec.friendIds.size(), true;
      return false;
    case TIMFriendStates::kCmd:
      if (auto d = decode<TIMFriendStates>(v)) return entries = d->rec.states.size(), true;
      return false;
    default:
      if (auto d = decode<TIMFriendList>(v)) return entries = d->rec.friends.size(), true;
      return false;
  }
}

TEST(ImGameRecords, ListCountsNeverReachBeyondTheDatagram) {
  const ListCase cases[] = {
      {"1021 count fits", 1021, 16, 2, 20, 4, 3, 3, true},
      {"1021 count one too many", 1021, 16, 2, 20, 4, 4, 3, false},
      {"1021 count 65535 in a short datagram", 1021, 16, 2, 20, 4, 65535, 1, false},
      {"1022 count fits", 1022, 8, 2, 12, 24, 2, 2, true},
      {"1022 none", 1022, 8, 2, 12, 24, 0, 0, true},
      {"1022 count one too many", 1022, 8, 2, 12, 24, 3, 2, false},
      {"1022 count 65535", 1022, 8, 2, 12, 24, 65535, 0, false},
      {"2002 count fits", 2002, 8, 1, 9, 26, 2, 2, true},
      {"2002 count one too many", 2002, 8, 1, 9, 26, 3, 2, false},
      {"2002 count 255 in a short datagram", 2002, 8, 1, 9, 26, 255, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t entries = 0;
    ASSERT_EQ(decodeList(c, entries), c.decodes);
    if (c.decodes) {
      EXPECT_EQ(entries, c.declared);
    }
  }
}

TEST(ImGameRecords, ListEntriesDecodeAtTheirOwnOffsets) {
  // Unaligned friend list entries: the second one starts at 35.
  TIMFriendList list;
  list.friends.resize(2);
  list.friends[0].userId = 7;
  list.friends[1].userId = 8;
  list.friends[1].nickName = "\xe5\xa4\xa7";  // 大
  list.friends[1].extra = {1, 2, 3, 4};
  Bytes b = encode(list);
  b.push_back(0xEE);  // trailing byte: read, but not exact
  auto d = decode<TIMFriendList>(view(b));
  ASSERT_TRUE(d);
  EXPECT_FALSE(d->exact);
  ASSERT_EQ(d->rec.friends.size(), 2u);
  EXPECT_EQ(d->rec.friends[1].userId, 8);
  EXPECT_EQ(d->rec.friends[1].nickName, "\xe5\xa4\xa7");
  EXPECT_EQ(d->rec.friends[1].extra, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
}

// ---------------------------------------------------------------- chat text

Bytes chatDatagram(std::size_t declared, std::size_t textBytes, std::size_t tail) {
  Bytes b = withCmd(TIMChatText::kCmd, 34 + textBytes + tail);
  const Bytes n = le16(static_cast<std::int64_t>(declared));
  std::copy(n.begin(), n.end(), b.begin() + 32);
  std::fill_n(b.begin() + 34, textBytes, 'x');
  return b;
}

TEST(ImGameRecords, ChatTextLengthMustLieInsideTheDatagram) {
  struct Case {
    const char* what;
    std::size_t declared, textBytes, tail;
    bool decodes;
  } cases[] = {
      {"exact", 5, 5, 5, true},
      {"longest", 800, 800, 5, true},
      {"empty text", 0, 0, 5, true},
      {"length beyond the datagram", 40, 5, 5, false},
      {"zero tail missing", 5, 5, 4, false},
      {"more than 800 declared and present", 801, 801, 5, false},
      {"length 65535", 65535, 10, 5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto d = decode<TIMChatText>(view(chatDatagram(c.declared, c.textBytes, c.tail)));
    ASSERT_EQ(d.has_value(), c.decodes);
    if (c.decodes) {
      EXPECT_TRUE(d->exact);
      EXPECT_EQ(d->rec.text, std::string(c.declared, 'x'));
    }
  }
}

TEST(ImGameRecords, ChatTextLimitCountsGbkBytesAndNeverSplitsACharacter) {
  std::string han400;  // 400 Chinese characters: 1200 UTF-8 bytes, 800 GBK bytes
  for (int i = 0; i < 400; ++i) han400 += "\xe5\xa4\xa7";
  EXPECT_TRUE(TIMChatText::textFits(han400));
  EXPECT_FALSE(TIMChatText::textFits(han400 + "x"));

  TIMChatText t;
  t.text = han400;
  EXPECT_EQ(encode(t).size(), 839u);

  // One byte too many whose last character would be split: the record never
  // leaves longer than 800 text bytes nor with half a character.
  t.text = "x" + han400;
  const Bytes b = encode(t);
  ASSERT_EQ(b.size(), 39u + 799u);
  EXPECT_EQ(b[32] | (b[33] << 8), 799);
  auto back = decode<TIMChatText>(view(b));
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->exact);
  EXPECT_EQ(back->rec.text, "x" + han400.substr(0, 399 * 3));
}

// ---------------------------------------------------------------- short texts

TEST(ImGameRecords, ShortTextsAreCutAtCharacterBoundariesAndStayInTheirField) {
  // 30113: 18 ASCII bytes and one Chinese character make 20 GBK bytes; the
  // 19-byte field takes the 18 only and the amount at 28 stays intact.
  TRotoraWinNotice w;
  w.winnerName = std::string(18, 'n') + "\xe5\xa4\xa7";
  w.amount = 0x01020304;
  Bytes b = encode(w);
  ASSERT_EQ(b.size(), 32u);
  EXPECT_EQ(b[8], 18);
  auto back = decodeExact<TRotoraWinNotice>(view(b));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->winnerName, std::string(18, 'n'));
  EXPECT_EQ(back->amount, 0x01020304);

  // A password of 15 ASCII bytes and one Chinese character goes out as 15 bytes.
  TRotoraLogin login;
  login.password = std::string(15, 'p') + "\xe5\xa4\xa7";
  b = encode(login);
  EXPECT_EQ(b[8], 15);
  EXPECT_EQ(b[24], 0);

  // An IM password is cut at 40 bytes; the status byte at 72 is untouched.
  TIMLogin im;
  im.password = std::string(60, 'q');
  b = encode(im);
  EXPECT_EQ(b[12], 40);
  EXPECT_EQ(b[53], 0);
  EXPECT_EQ(b[72], 1);

  // A profile text longer than its room does not run into the next field.
  TIMUserProfile p;
  p.city = std::string(30, 'c');
  p.email = "e";
  TIMProfileNotice notice;
  notice.profile = p;
  b = encode(notice);
  EXPECT_EQ(b[36 + 132], 8);
  auto pn = decode<TIMProfileNotice>(view(b));
  ASSERT_TRUE(pn);
  EXPECT_EQ(pn->rec.profile.city, std::string(8, 'c'));
  EXPECT_EQ(pn->rec.profile.email, "e");
}

TEST(ImGameRecords, ReceivedLengthByteAboveTheFieldIsClamped) {
  // A win notice whose name claims 27 bytes must not take the amount as text.
  TRotoraWinNotice w;
  w.winnerName = "abc";
  w.amount = 0x41414141;  // "AAAA"
  Bytes b = encode(w);
  b[8] = 27;
  auto back = decodeExact<TRotoraWinNotice>(view(b));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->winnerName.size(), 19u);
  EXPECT_EQ(back->winnerName.find('A'), std::string::npos);
}

// ---------------------------------------------------------------- exact lengths

TEST(ImGameRecords, AnswersWithAnExactLengthRefuseAnyOther) {
  struct Case {
    const char* what;
    std::int32_t cmd;
    std::size_t size;
    bool (*exact)(ByteView);
  } cases[] = {
      {"4503 gift given", 4503, 44, [](ByteView v) { return decodeExact<TIMGiftGiven>(v).has_value(); }},
      {"30102 login answer", 30102, 28, [](ByteView v) { return decodeExact<TRotoraLoginAnswer>(v).has_value(); }},
      {"30112 spin result", 30112, 24, [](ByteView v) { return decodeExact<TRotoraSpinResult>(v).has_value(); }},
      {"30113 win notice", 30113, 32, [](ByteView v) { return decodeExact<TRotoraWinNotice>(v).has_value(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(c.exact(view(withCmd(c.cmd, c.size))));
    EXPECT_FALSE(c.exact(view(withCmd(c.cmd, c.size - 1))));
    EXPECT_FALSE(c.exact(view(withCmd(c.cmd, c.size + 1))));
  }
}

TEST(ImGameRecords, LoginAnswerReadsItsResultAtTheEnd) {
  // 1012 carries the profile before the result: a 564-byte answer (no result
  // byte) must not pass as a successful login.
  TIMLoginAnswer a;
  a.result = 1;
  a.sessionKey = 99;
  Bytes b = encode(a);
  auto d = decode<TIMLoginAnswer>(view(b));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->rec.result, 1);
  b.pop_back();
  EXPECT_FALSE(decode<TIMLoginAnswer>(view(b)));
}

}  // namespace
}  // namespace orv::wire
