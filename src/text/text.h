#pragma once
// The small text helpers that the wire-side code, the chat HTML reducer and
// the reference server share: plain C++, no Qt, no allocation where a view
// will do.
#include <cstddef>
#include <string>
#include <string_view>

namespace orv::text {

// Whether `c` is ASCII white space: space, tab, line feed, carriage return,
// form feed or vertical tab.
constexpr bool IsAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// `s` without ASCII white space at either end.
std::string_view TrimAscii(std::string_view s);

// The length of the valid UTF-8 sequence of two to four bytes at the start of
// `s`; 0 when `s` starts with ASCII, a stray byte, a cut sequence, an overlong
// form, a surrogate or a value beyond U+10FFFF.
std::size_t ValidUtf8Length(std::string_view s);

// `text` made safe inside HTML text and quoted attribute values: & < > " '
// become references, and so do [ and ] (a page must not carry the "[[[...]]]"
// link commands the client reads); control characters other than tab and
// line breaks are dropped, invalid UTF-8 becomes U+FFFD.
std::string EscapeHtml(std::string_view text);

}  // namespace orv::text
