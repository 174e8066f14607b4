/*
 * Formats chat lines from the session's templates with a small printf-like formatter.
 * FormatTemplate takes the arguments in order, escapes string arguments and prints numbers as
 * integers. Header picks the display names and always passes sender id, sender name, sender id,
 * addressee id and addressee name. The public, private and whisper-copy headers differ only in the
 * template key they read.
 */
#include "room/chat_templates.h"

#include "foundation/session_state.h"
#include "room/room_users.h"
#include "text/text.h"

namespace orv::room {

// The text passes through std::string, so it is escaped as UTF-8.
QString HtmlEscape(const QString& text) { return QString::fromStdString(::orv::text::EscapeHtml(text.toStdString())); }

QString FormatTemplate(const QString& pattern, const QVariantList& args) {
  QString out;
  int next = 0;
  const int n = static_cast<int>(pattern.size());
  for (int i = 0; i < n; ++i) {
    const QChar c = pattern[i];
    if (c != QLatin1Char('%')) {
      out += c;
      continue;
    }
    // "%%" writes one '%' and takes no argument.
    if (i + 1 < n && pattern[i + 1] == QLatin1Char('%')) {
      out += QLatin1Char('%');
      ++i;
      continue;
    }
    int j = i + 1;
    // Flags and width are skipped and have no effect, so "%-3d" prints like "%d".
    while (j < n && (pattern[j] == QLatin1Char('-') || pattern[j] == QLatin1Char('+') ||
                     pattern[j] == QLatin1Char(' ') || pattern[j] == QLatin1Char('0') || pattern[j].isDigit()))
      ++j;
    // An unfinished spec at the end of the pattern is copied as it is.
    if (j >= n) {
      out += pattern.mid(i);
      break;
    }
    const QChar kind = pattern[j].toLower();
    // Any other conversion letter writes the '%' alone, and the loop goes on from the next
    // character. So "%x" comes out as "%x" and uses no argument.
    if (kind != QLatin1Char('d') && kind != QLatin1Char('u') && kind != QLatin1Char('i') && kind != QLatin1Char('s')) {
      out += c;
      continue;
    }
    // A spec past the last argument writes nothing but still counts. Example: "%d: %s" with {12,
    // "x"} gives "12: x".
    if (next < args.size()) {
      const QVariant& arg = args[next];
      if (kind == QLatin1Char('s'))
        out += HtmlEscape(arg.toString());
      else
        out += QString::number(arg.toLongLong());
    }
    ++next;
    i = j;
  }
  return out;
}

namespace {

QString Header(const foundation::TBChatCFG& session, const RoomUsers& users, std::int32_t senderId,
               std::int32_t addresseeId, const QString& key) {
  const auto me = session.CurrentUser.Info.userId;
  // Someone not (or no longer) in the user list is named by his id, so that
  // a line is never read as the words of whoever spoke before.
  const auto nameOf = [&](std::int32_t id) {
    // The current user is named "您" even when the list does not hold him.
    if (static_cast<std::uint32_t>(id) == me) return QStringLiteral("您");
    const auto* user = users.FindUser(id);
    return user ? QString::fromStdString(user->Info.nickName) : QString::number(id);
  };
  // Addressee id 0 is named "大家" without a lookup.
  const QString addresseeName = addresseeId == 0 ? QStringLiteral("大家") : nameOf(addresseeId);
  const QString senderName = nameOf(senderId);
  // The same order of arguments goes to every header template, which picks the values it needs by
  // position.
  return FormatTemplate(session.ReadChatTemplate(key), {senderId, senderName, senderId, addresseeId, addresseeName});
}

}  // namespace

QString BuildChatHeader(const foundation::TBChatCFG& session, const RoomUsers& users, std::int32_t senderId,
                        std::int32_t addresseeId, bool whisper) {
  return Header(session, users, senderId, addresseeId, whisper ? templates::kChatPrivate : templates::kChatPublic);
}

QString BuildWhisperCopyHeader(const foundation::TBChatCFG& session, const RoomUsers& users, std::int32_t senderId,
                               std::int32_t addresseeId) {
  return Header(session, users, senderId, addresseeId, templates::kWhisperCopy);
}

QString SystemMessageLine(const foundation::TBChatCFG& session, const QString& text) {
  const QString pattern = session.ReadChatTemplate(templates::kSystemMessage);
  // An empty template gives an empty line rather than the bare text.
  if (pattern.isEmpty()) return {};
  return FormatTemplate(pattern, {text});
}

}  // namespace orv::room
