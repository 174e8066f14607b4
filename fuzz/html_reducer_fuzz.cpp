// The reducer of received chat HTML on arbitrary bytes: it must not crash,
// its output must be stable under a second pass, and no tag it writes may
// carry a script, a handler or an address other than the program folder's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "room/html/html_reducer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::string once = orv::room::html::ReduceReceivedHtml(in);
  if (orv::room::html::ReduceReceivedHtml(once) != once) std::abort();
  std::string lower = once;
  for (auto& c : lower) c = static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
  for (std::size_t lt = lower.find('<'); lt != std::string::npos; lt = lower.find('<', lt + 1)) {
    const std::size_t gt = lower.find('>', lt);
    if (gt == std::string::npos) std::abort();  // every "<" written is a whole tag
    const std::string_view tag(lower.data() + lt, gt - lt);
    for (std::string_view bad : {"<script", "<style", "<svg", "<iframe", "<!", " on", "javascript:", "http", "url(", "//"})
      if (tag.find(bad) != std::string_view::npos) std::abort();
  }
  return 0;
}
