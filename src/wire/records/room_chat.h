#pragma once
// The room's text records: the chat message (1042) and the placard (1047),
// each in both directions. The text is kept as UTF-8 here and travels as GBK
// with its length in front; lengths count GBK bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "wire/record.h"
#include "wire/records/header.h"
#include "wire/records/room_economy_fields.h"

namespace orv::wire {
namespace detail {

// The layout a chat record has in both directions.
struct ChatLayout {
  static constexpr std::size_t kTextLengthAt = 28;  // uint16
  static constexpr std::size_t kTextAt = 30;
  // One byte after the text is counted in the length and carries nothing.
  static constexpr std::size_t kLengthWithoutText = 31;

  SenderBlock sender;           // the sender; a relayed record carries session key 0
  std::int32_t targetId = 0;    // addressee; 0 = everybody ("大家")
  std::uint8_t notWhisper = 0;  // 1 for a public message; not read on receipt
  ChatKind kind = ChatKind::Message;
  std::uint8_t whisper = 0;     // 1 = whisper (private message)
  std::uint8_t reserved27 = 0;  // sent as 0
  std::string text;             // the message HTML

 protected:
  // The text never goes out longer than `maxText` GBK bytes and is cut
  // between characters; a declared length above `maxText` is refused.
  std::size_t wireSizeUpTo(std::size_t maxText) const;
  void writeUpTo(Writer& w, std::size_t maxText) const;
  void readUpTo(Reader& r, std::size_t maxText);
};

// The layout a placard record has in both directions.
struct PlacardLayout {
  static constexpr std::size_t kTextLengthAt = 20;  // int32
  static constexpr std::size_t kTextAt = 24;

  SenderBlock sender;  // the sender; a relayed record carries session key 0
  std::string text;    // the placard HTML

 protected:
  std::size_t wireSizeUpTo(std::size_t maxText) const;
  void writeUpTo(Writer& w, std::size_t maxText) const;
  void readUpTo(Reader& r, std::size_t maxText);
};

}  // namespace detail

// 1042 chat message, client to room server: text + 31 bytes.
// A text longer than kMaxTextBytes is not sent at all: check sendable()
// before encoding (the encoder itself only keeps the record consistent by
// cutting, which must not stand in for the refusal).
struct ChatRequest : detail::ChatLayout {
  static constexpr std::int32_t kCmd = 1042;
  static constexpr std::size_t kSize = kLengthWithoutText;
  static constexpr Length kLength = Length::Variable;
  static constexpr std::size_t kMaxTextBytes = 800;

  // Whether a text (UTF-8) is short enough to be sent, counted in GBK bytes.
  static bool withinLimit(std::string_view utf8) { return gbkLength(utf8) <= kMaxTextBytes; }
  bool sendable() const { return withinLimit(text); }

  std::size_t wireSize() const { return wireSizeUpTo(kMaxTextBytes); }
  void write(Writer& w) const { writeUpTo(w, kMaxTextBytes); }
  void read(Reader& r) { readUpTo(r, kMaxTextBytes); }
};

// 1042 chat message, relayed by the room server (also room notices and
// whisper copies, see ChatKind): text + 31 bytes.
struct ChatMessage : detail::ChatLayout {
  static constexpr std::int32_t kCmd = 1042;
  static constexpr std::size_t kSize = kLengthWithoutText;
  static constexpr Length kLength = Length::Variable;
  static constexpr std::size_t kMaxTextBytes = kMaxRelayedTextBytes;
  static_assert(kMaxTextBytes <= 0xFFFF, "the text length travels as uint16");

  std::size_t wireSize() const { return wireSizeUpTo(kMaxTextBytes); }
  void write(Writer& w) const { writeUpTo(w, kMaxTextBytes); }
  void read(Reader& r) { readUpTo(r, kMaxTextBytes); }
};

// 1047 placard (temporary room announcement), client to room server: text + 24 bytes.
// The sending side holds at most kMaxTextBytes of text; a longer placard is
// refused by the caller (sendable()), never cut into a different message.
struct PlacardRequest : detail::PlacardLayout {
  static constexpr std::int32_t kCmd = 1047;
  static constexpr std::size_t kSize = kTextAt;
  static constexpr Length kLength = Length::Variable;
  static constexpr std::size_t kMaxTextBytes = 1004;

  static bool withinLimit(std::string_view utf8) { return gbkLength(utf8) <= kMaxTextBytes; }
  bool sendable() const { return withinLimit(text); }

  std::size_t wireSize() const { return wireSizeUpTo(kMaxTextBytes); }
  void write(Writer& w) const { writeUpTo(w, kMaxTextBytes); }
  void read(Reader& r) { readUpTo(r, kMaxTextBytes); }
};

// 1047 placard, passed by the room server to the users of the room: text + 24 bytes.
struct PlacardMessage : detail::PlacardLayout {
  static constexpr std::int32_t kCmd = 1047;
  static constexpr std::size_t kSize = kTextAt;
  static constexpr Length kLength = Length::Variable;
  static constexpr std::size_t kMaxTextBytes = kMaxRelayedTextBytes;

  std::size_t wireSize() const { return wireSizeUpTo(kMaxTextBytes); }
  void write(Writer& w) const { writeUpTo(w, kMaxTextBytes); }
  void read(Reader& r) { readUpTo(r, kMaxTextBytes); }
};

}  // namespace orv::wire
