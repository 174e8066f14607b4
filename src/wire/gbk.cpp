#include "wire/gbk.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

namespace orv::wire {
namespace {

// iconv descriptors are not thread-safe: one pair per thread.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }
  void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

 private:
  iconv_t cd_;
};

Converter& gbkDecoder() {
  thread_local Converter c("UTF-8", "GBK");
  return c;
}
Converter& gbkEncoder() {
  thread_local Converter c("GBK", "UTF-8");
  return c;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the UTF-8 sequence that starts with `lead` (1 for an invalid lead).
std::size_t utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// Runs iconv over `in`; on an invalid or incomplete sequence calls
// `onBad(in, left)` which appends a replacement to `out` and returns how many
// input bytes to skip (at least 1).
template <class OnBad>
std::string convert(Converter& conv, std::string_view input, OnBad onBad) {
  std::string out;
  if (!conv.ok()) return out;
  conv.reset();
  out.reserve(input.size() * 2 + 4);
  char* in = const_cast<char*>(input.data());
  std::size_t inLeft = input.size();
  char buf[1024];
  while (inLeft > 0) {
    char* o = buf;
    std::size_t oLeft = sizeof buf;
    std::size_t r = iconv(conv.get(), &in, &inLeft, &o, &oLeft);
    out.append(buf, static_cast<std::size_t>(o - buf));
    if (r != static_cast<std::size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL: replace and skip.
    std::size_t skip = onBad(out, reinterpret_cast<const unsigned char*>(in), inLeft);
    if (skip > inLeft) skip = inLeft;
    in += skip;
    inLeft -= skip;
    conv.reset();
  }
  return out;
}

}  // namespace

std::string gbkToUtf8(std::string_view gbk) {
  // Plain ASCII is the common case in numbers and names: skip iconv.
  bool ascii = true;
  for (unsigned char c : gbk) {
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) return std::string(gbk);
  return convert(gbkDecoder(), gbk, [](std::string& out, const unsigned char* p, std::size_t left) {
    out.append(kReplacement);
    // A valid lead byte followed by a bad trail byte: drop only the lead, so
    // an ASCII trail byte is not swallowed.
    (void)p;
    (void)left;
    return std::size_t{1};
  });
}

std::string utf8ToGbk(std::string_view utf8) {
  bool ascii = true;
  for (unsigned char c : utf8) {
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) return std::string(utf8);
  return convert(gbkEncoder(), utf8, [](std::string& out, const unsigned char* p, std::size_t left) {
    out.push_back('?');
    std::size_t n = utf8SequenceLength(p[0]);
    // Skip a whole (unencodable) character, but never past bytes that are
    // not continuation bytes of it (invalid UTF-8 skips one byte).
    std::size_t i = 1;
    while (i < n && i < left && (p[i] & 0xC0) == 0x80) ++i;
    return i;
  });
}

std::size_t gbkCutLength(std::string_view gbk, std::size_t maxBytes) {
  std::size_t i = 0;
  const std::size_t n = gbk.size() < maxBytes ? gbk.size() : maxBytes;
  while (i < n) {
    const auto c = static_cast<unsigned char>(gbk[i]);
    const std::size_t len = (c >= 0x81 && c <= 0xFE) ? 2 : 1;
    if (i + len > n) break;
    i += len;
  }
  return i;
}

std::string utf8ToGbkCut(std::string_view utf8, std::size_t maxBytes) {
  std::string g = utf8ToGbk(utf8);
  g.resize(gbkCutLength(g, maxBytes));
  return g;
}

}  // namespace orv::wire
