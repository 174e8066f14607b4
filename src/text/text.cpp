/*
 * Trims ASCII blanks, measures one well-formed multi-byte UTF-8 sequence, and escapes text for
 * HTML. EscapeHtml walks the input one byte at a time. An ASCII byte becomes a reference, is
 * copied, or is dropped. Any other byte is measured by ValidUtf8Length: the whole sequence is
 * copied when the length is valid; otherwise that single byte becomes U+FFFD and the walk resumes
 * at the next byte.
 */
#include "text/text.h"

#include <cstdint>

namespace orv::text {

std::string_view TrimAscii(std::string_view s) {
  while (!s.empty() && IsAsciiSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsAsciiSpace(s.back())) s.remove_suffix(1);
  return s;
}

std::size_t ValidUtf8Length(std::string_view s) {
  if (s.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(s[0]);
  std::size_t length = 0;
  std::uint32_t min = 0;
  std::uint32_t value = 0;
  // C0 and C1 are left out because they could only begin overlong two-byte forms. For example, C3
  // A9 gives value (0x03 << 6) | 0x29 = 0xE9 with length 2.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, min = 0x80, value = b0 & 0x1Fu;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, min = 0x800, value = b0 & 0x0Fu;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, min = 0x10000, value = b0 & 0x07u;
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0u) != 0x80u) return 0;
    value = (value << 6) | (b & 0x3Fu);
  }
  // The per-length minimum rejects overlong forms such as E0 80 80, whose value 0 is below 0x800.
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return length;
}

std::string EscapeHtml(std::string_view text) {
  std::string out;
  // Extra room is reserved for the growth that references cause.
  out.reserve(text.size() + text.size() / 8);
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        case '[': out += "&#91;"; break;
        case ']': out += "&#93;"; break;
        default:
          if ((c >= 0x20 && c != 0x7F) || c == '\t' || c == '\n' || c == '\r') out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    const std::size_t length = ValidUtf8Length(text.substr(i));
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

}  // namespace orv::text
