/*
 * Turns a received chat record into one line for one view, plus the flash and auto-reply
 * decisions. Chat and whisper copies use the header templates. A notice uses the room-message
 * template with its reduced HTML spliced in afterwards. Every text is passed through
 * ReduceReceived before it is shown. Kinds other than 0, 1 and 3 return nothing but the flash.
 */
#include "room/chat_receive.h"

#include "foundation/session_state.h"
#include "room/chat_templates.h"
#include "room/html/html_reducer.h"
#include "room/room_users.h"

namespace orv::room {

QString ReduceReceived(const QString& html) {
  return QString::fromStdString(html::ReduceReceivedHtml(html.toStdString()));
}

ChatReceived HandleChatMessage(const wire::ChatMessage& msg, const foundation::TBChatCFG& session,
                               const RoomUsers& users, const ChatDisplaySwitches& switches, bool roomActive) {
  ChatReceived r;
  const auto me = static_cast<std::int32_t>(session.CurrentUser.Info.userId);
  const std::int32_t senderId = msg.sender.userId;
  const bool toMe = msg.targetId == me;
  // The flash is set before the kind is looked at, so any record addressed to the current user can
  // set it.
  if (toMe && !roomActive) r.flash = true;
  const QString text = QString::fromStdString(msg.text);
  switch (static_cast<int>(msg.kind)) {
    case 0: {
      const QString marker = QString::fromLatin1(kAutoReplyMarker);
      const bool marked = text.startsWith(marker);
      // The marker is stripped before reduction, so it is never shown.
      const QString body = ReduceReceived(marked ? text.mid(marker.size()) : text);
      const QString line = BuildChatHeader(session, users, senderId, msg.targetId, msg.whisper == 1) + body;
      // An empty line happens only when both the header and the body are empty, and then nothing
      // is shown.
      if (line.isEmpty()) return r;
      if (toMe) {
        if (!switches.hidePrivateChat) {
          r.view = ChatView::Private;
          r.line = line;
        }
        // A marked record is itself an auto reply and is never answered, so two auto replies
        // cannot answer each other. A private chat the user hides still gets an auto reply.
        if (!marked) r.autoReplyTo = senderId;
      } else if (!switches.hidePublicChat) {
        r.view = ChatView::Public;
        r.line = line;
      }
      return r;
    }
    case 1: {
      const auto* sender = users.FindUser(senderId);
      // A notice from someone not in the user list is dropped.
      if (!sender) return r;
      // The notice's text is markup; it goes in as reduced HTML, not as an escaped text argument.
      QString pattern = session.ReadChatTemplate(templates::kRoomMessage);
      // A private-use mark that the escaping of template arguments keeps; the
      // notice's own (reduced) HTML takes its place, only at its first place.
      const QString placeholder = QStringLiteral("\uE000text\uE000");
      QString line = FormatTemplate(pattern, {placeholder, QString::fromStdString(sender->Info.nickName),
                                              static_cast<qint64>(sender->Info.userId)});
      // Only the placeholder's first occurrence is replaced. If the template has no text argument,
      // the notice text is not shown.
      if (const auto at = line.indexOf(placeholder); at >= 0)
        line.replace(at, placeholder.size(), ReduceReceived(text));
      if (line.isEmpty()) return r;
      r.view = ChatView::Private;
      r.line = line;
      return r;
    }
    case 3:
      // Whisper copies appear only when whispers are watched, and then in the public view.
      if (switches.viewWhispers) {
        r.view = ChatView::Public;
        r.line = BuildWhisperCopyHeader(session, users, senderId, msg.targetId) + ReduceReceived(text);
      }
      return r;
    default: return r;
  }
}

}  // namespace orv::room
