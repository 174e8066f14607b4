#include "wire/gbk.h"

#include <gtest/gtest.h>

#include <string>

namespace orv::wire {
namespace {

const std::string kDajia = "\xe5\xa4\xa7\xe5\xae\xb6";  // 大家 in UTF-8
const std::string kDajiaGbk = "\xb4\xf3\xbc\xd2";       // 大家 in GBK

TEST(Gbk, RoundTripsChineseAndAscii) {
  EXPECT_EQ(utf8ToGbk(kDajia), kDajiaGbk);
  EXPECT_EQ(gbkToUtf8(kDajiaGbk), kDajia);
  EXPECT_EQ(gbkToUtf8(utf8ToGbk("abc " + kDajia + " 123")), "abc " + kDajia + " 123");
  EXPECT_EQ(utf8ToGbk(""), "");
}

TEST(Gbk, InvalidInputBecomesReplacementNeverFails) {
  struct Case {
    std::string gbk, utf8;
  } cases[] = {
      {"\xb4", "\xef\xbf\xbd"},  // lead byte cut at the end
      {"a\xff"
       "b",
       "a\xef\xbf\xbd"
       "b"},                       // byte that is never valid
      {"\xb4 ", "\xef\xbf\xbd "},  // lead byte followed by a space keeps the space
      {std::string("\x00x", 2), std::string("\x00x", 2)},
  };
  for (const auto& c : cases) EXPECT_EQ(gbkToUtf8(c.gbk), c.utf8) << c.gbk;
}

TEST(Gbk, UnencodableAndInvalidUtf8BecomeQuestionMarks) {
  EXPECT_EQ(utf8ToGbk("a\xf0\x9f\x98\x80"
                      "b"),
            "a?b");  // emoji: not in GBK
  EXPECT_EQ(utf8ToGbk("a\xc3"
                      "b"),
            "a?b");                       // truncated sequence
  EXPECT_EQ(utf8ToGbk("\xe5\xa4"), "?");  // cut at the end
}

TEST(Gbk, CutNeverSplitsADoubleByteCharacter) {
  const std::string g = "a" + kDajiaGbk;  // 1 + 2 + 2 bytes
  const struct { std::size_t max, expect; } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 5}, {99, 5}};
  for (const auto& c : cases) EXPECT_EQ(gbkCutLength(g, c.max), c.expect) << c.max;
  EXPECT_EQ(utf8ToGbkCut("a" + kDajia, 4), "a\xb4\xf3");
}

}  // namespace
}  // namespace orv::wire
