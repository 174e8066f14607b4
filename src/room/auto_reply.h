#pragma once
// The automatic answer to chat messages addressed to the current user while he
// is away: the stored replies ("config/AutoReply.txt", read once), the reply
// chosen in the auto-reply window, its switch, and the reply record built
// for a sender. One instance serves the whole program (the hall's tray menu
// and every room window reach the same one); it lives in memory only.
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

namespace orv::room {

class AutoReply {
 public:
  // The marked reply goes out only within the chat record's text limit.
  static constexpr std::size_t kMaxReplyBytes = 800 - 8;

  // The lines of the file (empty ones skipped); a missing file gives no entries.
  void LoadList(const QString& path);
  // `BtnOk`: a new, non-empty text becomes an entry; the text and switch are kept.
  void Confirm(const QString& text, bool enabled);

  const QStringList& Entries() const { return entries_; }
  const QString& Text() const { return text_; }
  bool Enabled() const { return enabled_; }
  // On while ticked and a text is chosen.
  bool Active() const { return enabled_ && !text_.isEmpty(); }

  // The reply as it goes out (without the marker): the text with its emotion
  // codes, wrapped in the input box's font.
  QString BuildReply(const QString& emotionDir, const QFont& font, const QColor& color) const;

  // Back to the start of a program run (tests).
  void Reset() { *this = AutoReply(); }

 private:
  QStringList entries_;
  QString text_;
  bool enabled_ = false;
};

// The program's one auto reply.
AutoReply& ProgramAutoReply();

class RoomController;

// Answers a chat message addressed to the current user by `senderId`: the
// marked reply goes to the sender (a whisper when `whisper`, the state of the
// room's "悄悄话" box) and the private view shows it unmarked. Nothing when
// the reply is off or empty or the sender is not in the room; a reply over
// the limit is shown but not sent. True when it went out.
bool SendAutoReply(const AutoReply& reply, RoomController& room, std::int32_t senderId, bool whisper, const QFont& font,
                   const QColor& color);

}  // namespace orv::room
