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
  return roomUrl + QStringLiteral("?GroupID=%1&page=1").arg(QString::fromLatin1(QUrl::toPercentEncoding(group)));
}

std::optional<RoomLinkCommand> ParseRoomLink(const QString& address) {
  const QString decoded = Decoded(address);
  if (!decoded.contains(QLatin1String("[[["))) return std::nullopt;
  RoomLinkCommand command;
  const QString text = foundation::TextBetween(decoded, QStringLiteral("[[[GO_"), QStringLiteral("]]]"));
  if (text.isEmpty()) return command;
  const QString afterFirst = foundation::TextAfter(text, QStringLiteral("_"));
  // With no "_" in the text there is no room part at all.
  const QString room = text.contains(QLatin1Char('_')) ? foundation::TextBefore(afterFirst, QStringLiteral("_")) : QString();
  bool ok = false;
  const int id = room.toInt(&ok);
  command.roomId = ok ? id : -1;
  return command;
}

QString GameParameterText(std::uint32_t userId, const QString& password, std::uint32_t gameServerIp) {
  const QString t = QStringLiteral("%1|%2|%3").arg(userId).arg(password).arg(gameServerIp);
  return t + QLatin1Char(' ') + t;
}

QStringList SplitCommandLine(const QString& commandLine) {
  QStringList args;
  QString current;
  bool inQuotes = false;
  bool haveArg = false;
  const qsizetype n = commandLine.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = commandLine[i];
    if (c == QLatin1Char('\\')) {
      qsizetype slashes = 0;
      while (i < n && commandLine[i] == QLatin1Char('\\')) {
        ++slashes;
        ++i;
      }
      if (i < n && commandLine[i] == QLatin1Char('"')) {
        current += QString(slashes / 2, QLatin1Char('\\'));
        if (slashes % 2 == 1) {
          current += QLatin1Char('"');
        } else {
          inQuotes = !inQuotes;
        }
        haveArg = true;
      } else {
        current += QString(slashes, QLatin1Char('\\'));
        haveArg = true;
        --i;
      }
      continue;
    }
    if (c == QLatin1Char('"')) {
      // "" inside quotes is a literal quote.
      if (inQuotes && i + 1 < n && commandLine[i + 1] == QLatin1Char('"')) {
        current += QLatin1Char('"');
        ++i;
      } else {
        inQuotes = !inQuotes;
      }
      haveArg = true;
      continue;
    }
    if (!inQuotes && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
      if (haveArg) args << current;
      current.clear();
      haveArg = false;
      continue;
    }
    current += c;
    haveArg = true;
  }
  if (haveArg) args << current;
  return args;
}

QString GameProgramPath(const QString& appDir, const QString& name) {
  if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/')) ||
      name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':')))
    return {};
  for (QChar c : name)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return {};
  const QFileInfo program(QDir::cleanPath(appDir) + QLatin1Char('/') + name);
  if (!program.exists() || !program.isFile() || !program.isExecutable()) return {};
  // The file must really lie in the program folder (not a link leading out of it).
  const QString folder = QFileInfo(appDir).canonicalFilePath();
  if (QFileInfo(program.canonicalFilePath()).absolutePath() != folder) return {};
  return program.absoluteFilePath();
}

}  // namespace orv::shell
