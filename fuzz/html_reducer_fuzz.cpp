// The reducer of received chat HTML on arbitrary bytes: it must not crash,
// its output must be stable under a second pass, and no tag it writes may
// carry a script, a handler or an address other than the program folder's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "room/html/html_reducer.h"

namespace {

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Checks one tag the reducer wrote: a known element, then only known
// attributes, each as name="value" with a value that cannot leave its quotes
// and names nothing but the program folder or a user.
bool TagIsInert(std::string_view tag) {
  if (StartsWith(tag, "</")) {
    for (char c : tag.substr(2))
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
  }
  std::size_t i = 1;
  while (i < tag.size() && tag[i] != ' ') ++i;
  const std::string_view name = tag.substr(1, i - 1);
  for (std::string_view bad : {"script", "style", "svg", "iframe", "object", "embed", "link", "meta", "base"})
    if (name == bad) return false;
  while (i < tag.size()) {
    if (tag[i] != ' ') return false;
    const std::size_t eq = tag.find("=\"", i);
    if (eq == std::string_view::npos) return false;
    const std::string_view attr = tag.substr(i + 1, eq - i - 1);
    const std::size_t close = tag.find('"', eq + 2);
    if (close == std::string_view::npos) return false;
    const std::string_view value = tag.substr(eq + 2, close - eq - 2);
    if (value.find_first_of("<>\\") != std::string_view::npos) return false;
    if (attr == "src") {
      if (!StartsWith(value, "[[[APPPATH]]]") || value.find("..") != std::string_view::npos ||
          value.find(':', 13) != std::string_view::npos)
        return false;
    } else if (attr == "href") {
      if (!StartsWith(value, "userid:")) return false;
    } else if (attr == "style") {
      if (value.find('(') != std::string_view::npos || value.find("/*") != std::string_view::npos) return false;
    } else if (attr != "class" && attr != "color" && attr != "size" && attr != "face" && attr != "align") {
      return false;
    }
    i = close + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::string once = orv::room::html::ReduceReceivedHtml(in);
  if (orv::room::html::ReduceReceivedHtml(once) != once) std::abort();
  for (std::size_t lt = once.find('<'); lt != std::string::npos; lt = once.find('<', lt + 1)) {
    const std::size_t gt = once.find('>', lt);
    if (gt == std::string::npos) std::abort();  // every "<" written is a whole tag
    std::string tag = once.substr(lt, gt - lt);
    for (auto& c : tag) c = static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
    // The picture tag keeps the program folder placeholder in upper case.
    const std::size_t app = tag.find("[[[apppath]]]");
    if (app != std::string::npos) tag.replace(app, 13, "[[[APPPATH]]]");
    if (!TagIsInert(tag)) std::abort();
  }
  return 0;
}
