#pragma once
// Text helpers of the server's services (texts are UTF-8 inside the server).
#include <algorithm>
#include <string>
#include <string_view>

namespace orv::server {

// Without leading and trailing blanks (space, tab, line ends).
inline std::string Trimmed(std::string_view s) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const auto first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(kBlanks) - first + 1));
}

// Whether the text holds an ASCII control character (below 0x20, or 0x7F).
inline bool HasControlCharacters(std::string_view utf8) {
  return std::any_of(utf8.begin(), utf8.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

}  // namespace orv::server
