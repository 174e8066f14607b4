/*
 * Reduces HTML received in the room to a small allowed subset. The input is first made valid UTF-8
 * without control characters. A single pass then splits it into text and tags. Text keeps or
 * repairs its character references and escapes markup characters. Tags outside the allowed sets
 * are dropped; some drop their whole content, and allowed ones are re-emitted with filtered
 * attributes. A stack of open elements pairs every emitted start tag with an end tag, so the
 * output ends balanced.
 */
#include "room/html/html_reducer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "text/text.h"

namespace orv::room::html {
namespace {

// Limits how many non-void elements may be open at once; deeper start tags are dropped.
constexpr std::size_t kMaxDepth = 64;
// Longer attribute values fail SafeValue and are dropped.
constexpr std::size_t kMaxAttributeValue = 512;

// ASCII-only tests, independent of locale; non-ASCII bytes are never letters, digits or spaces.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string LowerCopy(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = Lower(c);
  return out;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (Lower(s[i]) != Lower(prefix[i])) return false;
  return true;
}

// Replaces invalid UTF-8 and control characters (other than tab and line
// breaks) so that the output is clean text.
std::string CleanUtf8(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size();) {
    const auto c = static_cast<unsigned char>(in[i]);
    if (c < 0x80) {
      // NUL, DEL and C0 controls other than tab, line feed and carriage return, form feed
      // included, each become U+FFFD.
      const bool control = c == 0 || (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F;
      if (control)
        out += "\xEF\xBF\xBD";
      else
        out += static_cast<char>(c);
      ++i;
      continue;
    }
    const std::size_t len = ::orv::text::ValidUtf8Length(in.substr(i));
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    out.append(in.substr(i, len));
    i += len;
  }
  return out;
}

// Escapes "<", ">" and double quotes only; ampersands are handled by AppendText and single quotes
// pass through.
void EscapeText(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

// Text with character references: a well-formed reference stays, the legacy
// forms without semicolon the chat input box writes ("&lt", "&gt", "&nbsp")
// get their semicolon, any other "&" is written "&amp;".
void AppendText(std::string& out, std::string_view text) {
  static constexpr std::array<std::string_view, 5> kLegacy{"nbsp", "amp", "quot", "lt", "gt"};
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t amp = text.find('&', i);
    EscapeText(out, text.substr(i, amp == std::string_view::npos ? std::string_view::npos : amp - i));
    if (amp == std::string_view::npos) return;
    std::size_t j = amp + 1;
    bool numeric = false;
    if (j < text.size() && text[j] == '#') {
      numeric = true;
      ++j;
      if (j < text.size() && (text[j] == 'x' || text[j] == 'X')) ++j;
    }
    const std::size_t nameStart = j;
    while (j < text.size() && j - nameStart < 32 && (IsAsciiAlpha(text[j]) || IsAsciiDigit(text[j]))) ++j;
    const std::string_view name = text.substr(nameStart, j - nameStart);
    // Any alphanumeric name ending in ";" is copied as written, whether or not it names a real
    // entity. "&#;" has an empty name and falls through to "&amp;".
    if (!name.empty() && j < text.size() && text[j] == ';') {
      out += '&';
      out += text.substr(amp + 1, j - amp);  // "#x41;" or "name;"
      i = j + 1;
      continue;
    }
    if (!numeric) {
      bool matched = false;
      for (auto legacy : kLegacy) {
        // Matched case-insensitively as a prefix and written in lower case, so "&NBSPx" gives
        // "&nbsp;x".
        if (StartsWithNoCase(text.substr(nameStart), legacy)) {
          out += '&';
          out += LowerCopy(legacy);
          out += ';';
          i = nameStart + legacy.size();
          matched = true;
          break;
        }
      }
      if (matched) continue;
    }
    out += "&amp;";
    // Scanning resumes right after the "&", so "&#12" without a semicolon gives "&amp;#12".
    i = amp + 1;
  }
}

struct Attribute {
  std::string name;  // lower case
  std::string value;
};

struct Tag {
  std::string name;  // lower case
  bool closing = false;
  std::vector<Attribute> attributes;
};

// Reads a tag starting at `in[pos] == '<'` (followed by a letter, or "/" and
// a letter); returns the position after its ">" (or the end).
std::size_t ReadTag(std::string_view in, std::size_t pos, Tag& tag) {
  std::size_t i = pos + 1;
  if (in[i] == '/') {
    tag.closing = true;
    ++i;
  }
  const std::size_t nameStart = i;
  while (i < in.size() && !IsSpace(in[i]) && in[i] != '/' && in[i] != '>') ++i;
  tag.name = LowerCopy(in.substr(nameStart, i - nameStart));
  for (;;) {
    while (i < in.size() && (IsSpace(in[i]) || in[i] == '/')) ++i;
    if (i >= in.size()) return i;
    if (in[i] == '>') return i + 1;
    const std::size_t an = i;
    ++i;  // an attribute name may start with "="
    while (i < in.size() && !IsSpace(in[i]) && in[i] != '/' && in[i] != '>' && in[i] != '=') ++i;
    Attribute a;
    a.name = LowerCopy(in.substr(an, i - an));
    while (i < in.size() && IsSpace(in[i])) ++i;
    if (i < in.size() && in[i] == '=') {
      ++i;
      while (i < in.size() && IsSpace(in[i])) ++i;
      // A quoted value runs to the matching quote; an unterminated one runs to the end of the
      // input.
      if (i < in.size() && (in[i] == '"' || in[i] == '\'')) {
        const char q = in[i++];
        const std::size_t vs = i;
        while (i < in.size() && in[i] != q) ++i;
        a.value = std::string(in.substr(vs, i - vs));
        if (i < in.size()) ++i;
      } else {
        const std::size_t vs = i;
        while (i < in.size() && !IsSpace(in[i]) && in[i] != '>') ++i;
        a.value = std::string(in.substr(vs, i - vs));
      }
    }
    // An attribute without "=" is kept with an empty value.
    if (!tag.closing) tag.attributes.push_back(std::move(a));
  }
}

bool OneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool IsFormatting(std::string_view n) {
  return OneOf(
      n, {"b", "i", "u", "s", "strike", "em", "strong", "tt", "font", "span", "sub", "sup", "small", "big", "code"});
}
bool IsBlock(std::string_view n) { return OneOf(n, {"p", "div", "blockquote", "pre", "center", "ul", "ol", "li"}); }
bool IsVoid(std::string_view n) { return OneOf(n, {"br", "hr", "img"}); }
// Elements dropped together with everything inside them.
bool DropsContent(std::string_view n) {
  return OneOf(n,
               {"script",  "style",    "iframe",   "frame",    "frameset", "object", "embed",     "applet", "noscript",
                "noembed", "noframes", "template", "textarea", "title",    "xmp",    "plaintext", "svg",    "math",
                "head",    "select",   "option",   "audio",    "video",    "canvas", "form",      "button"});
}

// Characters a value may hold: printable ASCII without quotes, markup,
// backslash, brackets or parentheses, and any non-ASCII text (font names).
bool SafeValue(std::string_view v, std::string_view extra = {}) {
  if (v.size() > kMaxAttributeValue) return false;
  for (char ch : v) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80) continue;
    if (IsAsciiAlpha(ch) || IsAsciiDigit(ch)) continue;
    if (ch == ' ' || ch == '#' || ch == '.' || ch == ',' || ch == '-' || ch == '%' || ch == '_') continue;
    if (extra.find(ch) != std::string_view::npos) continue;
    return false;
  }
  return true;
}

std::string Trim(std::string_view s) { return std::string(::orv::text::TrimAscii(s)); }

// Font sizes within what a chat line may take: absolute sizes only (relative
// ones compound when nested), points and pixels clamped, the keywords from
// xx-small to xx-large. One message must not blank or flood everyone's view.
constexpr double kMinPoints = 6, kMaxPoints = 36;
constexpr double kMinPixels = 8, kMaxPixels = 48;

// Examples: "large" is kept; "100px" becomes "48px"; "7.4pt" becomes "7pt"; "-3pt" becomes "6pt";
// "12", "1.2em" and "+5pt" give nothing, because from_chars takes no leading "+".
std::optional<std::string> ClampedFontSize(std::string_view value) {
  const std::string v = LowerCopy(value);
  if (OneOf(v, {"xx-small", "x-small", "small", "medium", "large", "x-large", "xx-large"})) return v;
  double number = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), number);
  if (ec != std::errc() || !std::isfinite(number)) return std::nullopt;
  const std::string unit(end, v.data() + v.size());
  double lo = 0, hi = 0;
  if (unit == "pt") {
    lo = kMinPoints;
    hi = kMaxPoints;
  } else if (unit == "px") {
    lo = kMinPixels;
    hi = kMaxPixels;
  } else {
    return std::nullopt;
  }
  return std::to_string(std::lround(std::clamp(number, lo, hi))) + unit;
}

// The size attribute of a font element: 1 … 7, or relative to the base size
// 3 (-2 … +4), kept in that range.
std::optional<std::string> ClampedFontAttribute(std::string_view value) {
  const std::string v = Trim(value);
  if (v.empty()) return std::nullopt;
  const bool relative = v.front() == '+' || v.front() == '-';
  const std::string_view digits = std::string_view(v).substr(relative ? 1 : 0);
  int n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec == std::errc::result_out_of_range) n = 99;
  else if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (!relative) return std::to_string(std::clamp(n, 1, 7));
  return v.front() == '+' ? "+" + std::to_string(std::min(n, 4)) : "-" + std::to_string(std::min(n, 2));
}

// Keeps the declarations of fonts, colours and text decoration whose values
// are plain words, numbers and colours (no functions such as url()); font
// sizes are clamped.
std::string ReduceStyle(std::string_view style) {
  std::string out;
  std::size_t i = 0;
  // The loop runs while i equals the size too, so a last declaration without ";" is still read.
  while (i <= style.size()) {
    std::size_t end = style.find(';', i);
    if (end == std::string_view::npos) end = style.size();
    const std::string_view decl = style.substr(i, end - i);
    i = end + 1;
    const std::size_t colon = decl.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string prop = LowerCopy(Trim(decl.substr(0, colon)));
    const std::string value = Trim(decl.substr(colon + 1));
    if (!OneOf(prop, {"font-size", "font-family", "font-weight", "font-style", "color", "background-color",
                      "text-decoration", "text-align"}))
      continue;
    if (value.empty() || !SafeValue(value, "'")) continue;
    std::string kept = value;
    if (prop == "font-size") {
      const std::optional<std::string> size = ClampedFontSize(value);
      if (!size) continue;
      kept = *size;
    }
    if (!out.empty()) out += "; ";
    out += prop + ": " + kept;
  }
  return out;
}

// A picture of the program folder: "[[[APPPATH]]]" and a relative path.
bool LocalPicture(std::string_view src, std::string& path) {
  static constexpr std::string_view kAppPath = "[[[APPPATH]]]";
  if (!StartsWithNoCase(src, kAppPath)) return false;
  const std::string_view rest = src.substr(kAppPath.size());
  if (rest.empty() || rest.size() > 200 || rest.front() == '/') return false;
  for (char ch : rest) {
    if (!(IsAsciiAlpha(ch) || IsAsciiDigit(ch) || ch == '/' || ch == '.' || ch == '_' || ch == '-')) return false;
  }
  if (rest.find("..") != std::string_view::npos || rest.find("//") != std::string_view::npos) return false;
  path = std::string(rest);
  return true;
}

// "userid:" and an optional minus sign and digits.
bool UserLink(std::string_view href, std::string& id) {
  static constexpr std::string_view kScheme = "userid:";
  const std::string h = Trim(href);
  if (!StartsWithNoCase(h, kScheme)) return false;
  std::string_view rest = std::string_view(h).substr(kScheme.size());
  if (rest.empty() || rest.size() > 20) return false;
  for (std::size_t k = 0; k < rest.size(); ++k)
    if (!IsAsciiDigit(rest[k]) && !(k == 0 && rest[k] == '-' && rest.size() > 1)) return false;
  id = std::string(rest);
  return true;
}

class Reducer {
 public:
  std::string Run(std::string_view in) {
    std::size_t i = 0;
    std::size_t textStart = 0;
    const auto flushText = [&](std::size_t end) {
      if (end > textStart) AppendText(out_, in.substr(textStart, end - textStart));
    };
    while (i < in.size()) {
      const std::size_t lt = in.find('<', i);
      if (lt == std::string_view::npos) break;
      const char next = lt + 1 < in.size() ? in[lt + 1] : '\0';
      const char after = lt + 2 < in.size() ? in[lt + 2] : '\0';
      // Only "<" followed by a letter, or by "/" and a letter, starts a tag.
      if (IsAsciiAlpha(next) || (next == '/' && IsAsciiAlpha(after))) {
        flushText(lt);
        Tag tag;
        i = ReadTag(in, lt, tag);
        if (!tag.closing && DropsContent(tag.name))
          i = SkipContent(in, i, tag.name);
        else
          Emit(tag);
        textStart = i;
      } else if (next == '!' || next == '?' || next == '/') {
        // Comments, declarations, processing instructions, "</ ...>": dropped.
        flushText(lt);
        // A comment ends at "-->"; an unterminated one drops the rest of the input.
        if (in.substr(lt, 4) == "<!--") {
          const std::size_t end = in.find("-->", lt + 4);
          i = end == std::string_view::npos ? in.size() : end + 3;
        } else {
          const std::size_t end = in.find('>', lt + 1);
          i = end == std::string_view::npos ? in.size() : end + 1;
        }
        textStart = i;
      } else {
        // The stray "<" stays in the pending text and becomes "&lt;" when flushed.
        i = lt + 1;  // a "<" that starts no tag is text
      }
    }
    flushText(in.size());
    while (!open_.empty()) CloseTop();
    return std::move(out_);
  }

 private:
  // Skips to after the end tag of an element dropped with its content; the
  // same element nested inside counts.
  static std::size_t SkipContent(std::string_view in, std::size_t i, const std::string& name) {
    const bool rawText = OneOf(name, {"script", "style", "textarea", "title", "xmp", "noscript", "noembed", "noframes",
                                      "iframe", "plaintext"});
    int depth = 1;
    while (i < in.size()) {
      const std::size_t lt = in.find('<', i);
      if (lt == std::string_view::npos) return in.size();
      const std::string_view rest = in.substr(lt);
      const bool close = rest.size() > name.size() + 2 && rest[1] == '/' && StartsWithNoCase(rest.substr(2), name) &&
                         !(IsAsciiAlpha(rest[2 + name.size()]) || IsAsciiDigit(rest[2 + name.size()]));
      const bool open = !rawText && rest.size() > name.size() + 1 && StartsWithNoCase(rest.substr(1), name) &&
                        !(IsAsciiAlpha(rest[1 + name.size()]) || IsAsciiDigit(rest[1 + name.size()]));
      if (close) {
        const std::size_t gt = in.find('>', lt);
        i = gt == std::string_view::npos ? in.size() : gt + 1;
        if (--depth == 0) return i;
      } else {
        if (open) ++depth;
        i = lt + 1;
      }
    }
    return in.size();
  }

  void CloseTop() {
    out_ += "</" + open_.back() + ">";
    open_.pop_back();
  }

  void Emit(const Tag& tag) {
    const std::string& n = tag.name;
    const bool allowed = IsFormatting(n) || IsBlock(n) || IsVoid(n) || n == "a";
    if (!allowed) return;
    if (tag.closing) {
      if (IsVoid(n)) return;
      // An end tag closes the nearest open element of its name and everything opened inside it.
      // With b, i and u open, "</i>" writes "</u></i>". Unmatched end tags are dropped.
      const auto it = std::find(open_.rbegin(), open_.rend(), n);
      if (it == open_.rend()) return;
      const std::size_t keep = static_cast<std::size_t>(open_.rend() - it) - 1;
      while (open_.size() > keep) CloseTop();
      return;
    }
    if (!IsVoid(n) && open_.size() >= kMaxDepth) return;
    // big and small scale the size around them: nested, they compound.
    if ((n == "big" || n == "small") && std::find(open_.begin(), open_.end(), n) != open_.end()) return;
    std::string attrs;
    // The first src naming a local picture is used; other attributes of img are dropped.
    if (n == "img") {
      std::string path;
      for (const auto& a : tag.attributes)
        if (a.name == "src" && LocalPicture(a.value, path)) break;
      if (path.empty()) return;  // no local picture: nothing at all
      // Upper-case tag and attribute as the room's emotion codes write them,
      // so that the view's stand-in for a missing picture applies.
      out_ += "<IMG src=\"[[[APPPATH]]]" + path + "\">";
      return;
    }
    if (n == "a") {
      std::string id;
      for (const auto& a : tag.attributes)
        if (a.name == "href" && UserLink(a.value, id)) attrs += " href=\"userid:" + id + "\"";
    }
    for (const auto& a : tag.attributes) {
      if (a.name == "style") {
        const std::string style = ReduceStyle(a.value);
        if (!style.empty()) attrs += " style=\"" + style + "\"";
      } else if (a.name == "class" && SafeValue(a.value) && !a.value.empty()) {
        attrs += " class=\"" + a.value + "\"";
      } else if (n == "font" && a.name == "size") {
        if (const std::optional<std::string> size = ClampedFontAttribute(a.value)) attrs += " size=\"" + *size + "\"";
      } else if (n == "font" && (a.name == "color" || a.name == "face") && SafeValue(a.value, "'")) {
        attrs += " " + a.name + "=\"" + a.value + "\"";
      } else if ((a.name == "align") && OneOf(LowerCopy(a.value), {"left", "right", "center", "justify"})) {
        attrs += " align=\"" + LowerCopy(a.value) + "\"";
      }
    }
    out_ += "<" + n + attrs + ">";
    // Void elements never go on the stack, so no end tag is ever written for them.
    if (!IsVoid(n)) open_.push_back(n);
  }

  std::string out_;
  std::vector<std::string> open_;
};

}  // namespace

// Cleaning first means the reducer and the references it copies see only valid UTF-8 without
// control characters.
std::string ReduceReceivedHtml(std::string_view utf8) {
  const std::string clean = CleanUtf8(utf8);
  return Reducer().Run(clean);
}

}  // namespace orv::room::html
