/*
 * Matches NATS-style subjects: both strings are split on dots, a '*' token matches exactly one
 * non-empty token, and a final '>' matches one or more remaining tokens.
 */
#include <string_view>
#include <vector>

#include "server/bus/bus.h"

namespace orv::server::bus {
namespace {

std::vector<std::string_view> Tokens(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t dot = s.find('.', at);
    // An empty string or a trailing dot yields an empty last token.
    out.push_back(s.substr(at, dot == std::string_view::npos ? std::string_view::npos : dot - at));
    if (dot == std::string_view::npos) return out;
    at = dot + 1;
  }
}

}  // namespace

bool SubjectMatches(const std::string& pattern, const std::string& subject) {
  const std::vector<std::string_view> p = Tokens(pattern);
  const std::vector<std::string_view> s = Tokens(subject);
  for (std::size_t i = 0; i < p.size(); ++i) {
    // Example: 'rooms.>' matches 'rooms.7' and 'rooms.7.users' but not 'rooms'.
    if (p[i] == ">" && i + 1 == p.size()) return s.size() > i;
    if (i >= s.size() || s[i].empty()) return false;
    if (p[i] != "*" && p[i] != s[i]) return false;
  }
  return p.size() == s.size();
}

}  // namespace orv::server::bus
