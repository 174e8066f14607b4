#pragma once
// The message templates of "chatFormTemplete.txt" (section "message") and the
// header lines built from them. A template is a format string whose %d and %s
// placeholders take the arguments in order; texts are inserted as HTML text
// (escaped), since nick names and system texts are not markup.
#include <QString>
#include <QVariant>
#include <cstdint>

namespace orv::foundation {
class TBChatCFG;
}

namespace orv::room {

class RoomUsers;

// Every template key the room uses (the "login_Usertype_" keys carry the user type).
namespace templates {
inline const QString kSystemMessage = QStringLiteral("system_Message");
inline const QString kChatPublic = QStringLiteral("chat_message_pub");
inline const QString kChatPrivate = QStringLiteral("chat_message_private");
inline const QString kWhisperCopy = QStringLiteral("chat_message_header_view_private");
inline const QString kRoomMessage = QStringLiteral("room_message");
inline const QString kLoginUserTypePrefix = QStringLiteral("login_Usertype_");
}  // namespace templates

// Text as HTML text: & < > " ' written as character references.
QString HtmlEscape(const QString& text);

// Fills %d, %u, %i and %s (flags and width are accepted and ignored) with the
// arguments in order; "%%" gives "%". A placeholder without an argument gives
// nothing, extra arguments are unused, any other "%" stays as it is. Text
// arguments are escaped; numbers are written in decimal.
QString FormatTemplate(const QString& pattern, const QVariantList& args);

// The header line of a chat message; a sender or addressee not in the user
// table is named by his id. Empty when the template is missing.
QString BuildChatHeader(const foundation::TBChatCFG& session, const RoomUsers& users, std::int32_t senderId,
                        std::int32_t addresseeId, bool whisper);
// The same with the whisper-copy template.
QString BuildWhisperCopyHeader(const foundation::TBChatCFG& session, const RoomUsers& users, std::int32_t senderId,
                               std::int32_t addresseeId);
// A system message line ("system_Message" with the text); empty when the template is missing.
QString SystemMessageLine(const foundation::TBChatCFG& session, const QString& text);

}  // namespace orv::room
