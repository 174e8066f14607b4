#pragma once
// Text helpers of the server's services (texts are UTF-8 inside the server);
// the ones the client shares are in text/text.h.
#include <algorithm>
#include <string>
#include <string_view>

#include "text/text.h"

namespace orv::server {

// A copy without ASCII white space at either end.
inline std::string Trimmed(std::string_view s) { return std::string(text::TrimAscii(s)); }

// Whether the text holds an ASCII control character (below 0x20, or 0x7F).
inline bool HasControlCharacters(std::string_view utf8) {
  return std::any_of(utf8.begin(), utf8.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

}  // namespace orv::server
