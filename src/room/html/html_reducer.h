#pragma once
// Received chat HTML is untrusted: before any of it reaches a view it is
// reduced to the markup chat needs. What stays:
// - text formatting (b, i, u, s, strike, em, strong, tt, font, span, sub, sup,
//   small, big, code) with a few harmless attributes (colour, size, face,
//   class, and style declarations of fonts, colours and text decoration);
// - line and block elements (br, p, div, hr, blockquote, pre, center, ul, ol, li);
// - pictures of the program folder: src starting with "[[[APPPATH]]]" and a
//   plain relative path (no "..", no query, no scheme);
// - links to users: href "userid:" followed by a number.
// Everything else goes: scripts and style sheets with their content, event
// handler attributes, other addresses (remote or local), comments, unknown
// elements (their text stays). Text is re-escaped, open elements are closed
// at the end, so the output parses the same way in any context.
// No Qt: the reducer is fuzzed on its own.
#include <string>
#include <string_view>

namespace orv::room::html {

// `utf8` in, reduced UTF-8 HTML out. Invalid UTF-8 bytes become U+FFFD.
std::string ReduceReceivedHtml(std::string_view utf8);

}  // namespace orv::room::html
