/*
 * Keeps the stored replies and the chosen reply, and turns the chosen text into a chat record for
 * one sender. LoadList and Confirm add entries without duplicates. BuildReply escapes the text,
 * expands its emotion codes and wraps it in the font. SendAutoReply puts the marker in front,
 * sends only within the byte limit, and shows the unmarked reply in the private view whether or
 * not it went out.
 */
#include "room/auto_reply.h"

#include <QFile>

#include "foundation/session_state.h"
#include "room/chat_html.h"
#include "room/chat_receive.h"
#include "room/chat_send.h"
#include "room/chat_templates.h"
#include "room/room_controller.h"
#include "wire/gbk.h"

namespace orv::room {

void AutoReply::LoadList(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return;
  // Data files are GBK; a reply longer than a chat message can never go out.
  const QString all = QString::fromStdString(wire::gbkToUtf8(f.read(64 * 1024).toStdString()));
  for (QString line : all.split(QLatin1Char('\n'))) {
    // trimmed() also removes the '\r' of CRLF lines, and a repeated line is kept only once, in
    // first-seen order.
    line = line.trimmed();
    if (!line.isEmpty() && !entries_.contains(line)) entries_.append(line);
  }
}

void AutoReply::Confirm(const QString& text, bool enabled) {
  if (!text.isEmpty() && !entries_.contains(text)) entries_.append(text);
  text_ = text;
  enabled_ = enabled;
}

QString AutoReply::BuildReply(const QString& emotionDir, const QFont& font, const QColor& color) const {
  // The reply is typed text: markup in it is shown as typed.
  return WrapInTt(ExpandEmotionCodes(HtmlEscape(text_), emotionDir), font, color);
}

bool SendAutoReply(const AutoReply& reply, RoomController& room, std::int32_t senderId, bool whisper, const QFont& font,
                   const QColor& color) {
  // A sender who is not in the user list gets no reply and no echo.
  if (!reply.Active() || !room.Lists().Users.FindUser(senderId)) return false;
  auto& session = room.Session();
  const QString wrapped = reply.BuildReply(session.EmotionDir, font, color);
  const QString marked = QString::fromLatin1(kAutoReplyMarker) + wrapped;
  bool sent = false;
  // The limit is 800 minus the 8 bytes of the ASCII marker, so the marked record fits in the
  // 800-byte chat text.
  if (wire::gbkLength(marked.toStdString()) <= AutoReply::kMaxReplyBytes)
    sent = room.Net().SendChat(senderId, marked, whisper ? 0 : 1, 0, whisper ? 1 : 0, 0);
  else
    room.ShowSystemMessage(ChatView::Private,
                           OverLimitText(wire::gbkLength(marked.toStdString()), AutoReply::kMaxReplyBytes));
  const QString header = BuildChatHeader(session, room.Lists().Users,
                                         static_cast<std::int32_t>(session.CurrentUser.Info.userId), senderId, whisper);
  // The echo is reduced like received text, so it looks the same as the copy the sender sees.
  room.Sink().AppendPrivate(header + ReduceReceived(wrapped));
  return sent;
}

AutoReply& ProgramAutoReply() {
  // This is a function-local static, built on the first call and shared by every caller after
  // that.
  static AutoReply reply;
  return reply;
}

}  // namespace orv::room
