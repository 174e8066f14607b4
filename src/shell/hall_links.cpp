/*
 * Turns the commands that hall web pages carry in link addresses into structured values, and
 * checks the program names those links ask to start. Each address is percent-decoded first, and
 * the text between the bracket markers is taken out. Group links split that text on "|", while
 * room links read an id from between underscores. GameProgramPath accepts only a plain executable
 * file lying directly in the program folder.
 */
#include "shell/hall_links.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "foundation/text_functions.h"

namespace orv::shell {
namespace {

QString Decoded(const QString& address) { return QUrl::fromPercentEncoding(address.toUtf8()); }

}  // namespace

GroupLinkCommand ParseGroupLink(const QString& address) {
  // "[[[game|chess]]]" gives Game with program "chess"; "[[[17]]]" gives Group with group "17".
  const QString text = foundation::TextBetween(Decoded(address), QStringLiteral("[[["), QStringLiteral("]]]"));
  GroupLinkCommand command;
  if (text.isEmpty()) return command;
  const QStringList parts = text.split(QLatin1Char('|'));
  if (parts.first() != QLatin1String("game")) {
    command.kind = GroupLinkCommand::Group;
    command.group = text;
    return command;
  }
  command.kind = GroupLinkCommand::Game;
  command.program = parts.size() > 1 ? parts[1] : QString();
  return command;
}

QString GroupRoomListUrl(const QString& roomUrl, const QString& group) {
  // The group text is percent-encoded, so characters such as "&" cannot break the query.
  return roomUrl + QStringLiteral("?GroupID=%1&page=1").arg(QString::fromLatin1(QUrl::toPercentEncoding(group)));
}

std::optional<RoomLinkCommand> ParseRoomLink(const QString& address) {
  const QString decoded = Decoded(address);
  if (!decoded.contains(QLatin1String("[[["))) return std::nullopt;
  RoomLinkCommand command;
  const QString text = foundation::TextBetween(decoded, QStringLiteral("[[[GO_"), QStringLiteral("]]]"));
  // A cancelled link with empty text returns a command whose roomId is empty.
  if (text.isEmpty()) return command;
  const QString afterFirst = foundation::TextAfter(text, QStringLiteral("_"));
  // With no "_" in the text there is no room part at all.
  const QString room =
      text.contains(QLatin1Char('_')) ? foundation::TextBefore(afterFirst, QStringLiteral("_")) : QString();
  bool ok = false;
  const int id = room.toInt(&ok);
  command.roomId = ok ? id : -1;
  return command;
}

QString GameProgramPath(const QString& appDir, const QString& name) {
  // Names that are hidden, carry a folder separator or carry a drive colon are refused before the
  // file system is touched.
  if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/')) ||
      name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':')))
    return {};
  for (QChar c : name)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return {};
  const QFileInfo program(QDir::cleanPath(appDir) + QLatin1Char('/') + name);
  if (!program.exists() || !program.isFile() || !program.isExecutable()) return {};
  // The file must really lie in the program folder (not a link leading out of it).
  const QString folder = QFileInfo(appDir).canonicalFilePath();
  // The canonical path resolves links, so a link inside the folder that points elsewhere has a
  // different parent and is refused.
  if (QFileInfo(program.canonicalFilePath()).absolutePath() != folder) return {};
  return program.absoluteFilePath();
}

}  // namespace orv::shell
