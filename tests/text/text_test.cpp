// The shared text helpers: trimming, UTF-8 sequence lengths and HTML escaping
// of text that comes from the network.
#include "text/text.h"

#include <gtest/gtest.h>

#include <string>

namespace orv::text {
namespace {

TEST(Text, TrimAsciiTakesWhiteSpaceOffBothEndsOnly) {
  EXPECT_EQ(TrimAscii(""), "");
  EXPECT_EQ(TrimAscii(" \t\r\n\f\v"), "");
  EXPECT_EQ(TrimAscii("  a b \r\n"), "a b");
  EXPECT_EQ(TrimAscii("\xE4\xB8\xAD "), "\xE4\xB8\xAD") << "bytes of a character are never white space";
}

TEST(Text, ValidUtf8LengthRefusesEveryMalformedSequence) {
  const struct {
    std::string bytes;
    std::size_t length;
  } cases[] = {
      {"", 0},
      {"a", 0},                 // ASCII is no multi-byte sequence
      {"\xC3\xA9x", 2},         // é
      {"\xE4\xB8\xAD", 3},      // 中
      {"\xF0\x9F\x98\x80", 4},  // U+1F600
      {"\xC0\xAF", 0},          // overlong "/"
      {"\xE0\x80\xAF", 0},      // overlong, three bytes
      {"\xED\xA0\x80", 0},      // a surrogate
      {"\xF4\x90\x80\x80", 0},  // beyond U+10FFFF
      {"\xE4\xB8", 0},          // cut
      {"\x80", 0},              // a stray continuation byte
      {"\xE4\x41\xAD", 0},      // a continuation byte missing
  };
  for (const auto& c : cases) EXPECT_EQ(ValidUtf8Length(c.bytes), c.length) << c.bytes;
}

TEST(Text, EscapeHtmlLeavesNoMarkupNoLinkCommandAndNoBrokenText) {
  EXPECT_EQ(EscapeHtml("<script>alert('x')</script>"), "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;");
  EXPECT_EQ(EscapeHtml("a\"b&c"), "a&quot;b&amp;c");
  EXPECT_EQ(EscapeHtml("[[[GO_1_305_2]]]"), "&#91;&#91;&#91;GO_1_305_2&#93;&#93;&#93;");
  EXPECT_EQ(EscapeHtml("a\x01\x7F"
                       "b\tc\n"),
            "ab\tc\n")
      << "control characters go, tab and line breaks stay";
  EXPECT_EQ(EscapeHtml("\xE4\xB8\xAD\xFFx\xE4\xB8"), "\xE4\xB8\xAD\xEF\xBF\xBDx\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace orv::text
