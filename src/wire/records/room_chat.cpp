/*
 * Encodes and decodes the chat and placard layouts under a text ceiling in GBK bytes that the
 * caller passes. Writing cuts the text with utf8ToGbkCut and puts its length in front of it.
 * wireSizeUpTo repeats the same cut, so it matches what writeUpTo emits. Reading refuses a
 * declared length above the ceiling instead of cutting it.
 */
#include "wire/records/room_chat.h"

namespace orv::wire::detail {

std::size_t ChatLayout::wireSizeUpTo(std::size_t maxText) const {
  // kLengthWithoutText is 31: the 30 bytes before the text plus one trailing byte. A 5-byte GBK
  // text therefore gives 36.
  return kLengthWithoutText + utf8ToGbkCut(text, maxText).size();
}

void ChatLayout::writeUpTo(Writer& w, std::size_t maxText) const {
  Encoder e(w);
  e.block(0, sender);
  w.i32(20, targetId);
  w.u8(24, notWhisper);
  w.u8(25, static_cast<std::uint8_t>(kind));
  w.u8(26, whisper);
  w.u8(27, reserved27);
  const std::string gbk = utf8ToGbkCut(text, maxText);
  // Both callers' ceilings (800 and 65535) fit a uint16, so the cut length survives the cast.
  w.u16(kTextLengthAt, static_cast<std::uint16_t>(gbk.size()));
  w.raw(kTextAt, view(gbk.data(), gbk.size()));
}

void ChatLayout::readUpTo(Reader& r, std::size_t maxText) {
  Decoder d(r);
  d.block(0, sender);
  targetId = r.i32(20);
  notWhisper = r.u8(24);
  kind = static_cast<ChatKind>(r.u8(25));
  whisper = r.u8(26);
  reserved27 = r.u8(27);
  const std::size_t declared = r.u16(kTextLengthAt);
  if (declared > maxText) {
    r.refuse();
    return;
  }
  // Refused (no allocation) when the declared text runs past the datagram.
  text = r.countedText(kTextAt, declared);
}

std::size_t PlacardLayout::wireSizeUpTo(std::size_t maxText) const {
  return kTextAt + utf8ToGbkCut(text, maxText).size();
}

void PlacardLayout::writeUpTo(Writer& w, std::size_t maxText) const {
  Encoder e(w);
  e.block(0, sender);
  const std::string gbk = utf8ToGbkCut(text, maxText);
  w.i32(kTextLengthAt, static_cast<std::int32_t>(gbk.size()));
  w.raw(kTextAt, view(gbk.data(), gbk.size()));
}

void PlacardLayout::readUpTo(Reader& r, std::size_t maxText) {
  Decoder d(r);
  d.block(0, sender);
  const std::int32_t declared = r.i32(kTextLengthAt);
  // declared is signed here, so a negative value is refused before the size_t cast could turn it
  // into a huge length.
  if (declared < 0 || static_cast<std::size_t>(declared) > maxText) {
    r.refuse();
    return;
  }
  text = r.countedText(kTextAt, static_cast<std::size_t>(declared));
}

}  // namespace orv::wire::detail
