#pragma once
// GBK <-> UTF-8 at the wire boundary. Inside the program texts are UTF-8;
// records and data files carry GBK. Length limits count GBK bytes and a cut
// never splits a double-byte character.
#include <cstddef>
#include <string>
#include <string_view>

namespace orv::wire {

// GBK bytes to UTF-8. Invalid bytes and a double-byte character cut in half
// at the end become U+FFFD; never fails, never loops.
std::string gbkToUtf8(std::string_view gbk);

// UTF-8 to GBK. Characters GBK cannot hold, and invalid UTF-8, become '?'.
std::string utf8ToGbk(std::string_view utf8);

// Length of the longest prefix of `gbk` of at most `maxBytes` bytes that does
// not end inside a double-byte character.
std::size_t gbkCutLength(std::string_view gbk, std::size_t maxBytes);

// utf8ToGbk followed by a cut at `maxBytes` GBK bytes.
std::string utf8ToGbkCut(std::string_view utf8, std::size_t maxBytes);

// Byte length of the text once encoded in GBK.
inline std::size_t gbkLength(std::string_view utf8) { return utf8ToGbk(utf8).size(); }

}  // namespace orv::wire
