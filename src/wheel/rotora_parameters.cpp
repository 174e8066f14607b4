/*
 * Builds the game's parameter text, splits a command line into arguments, and reads the user id,
 * password and server address back from the first argument.
 */
#include "wheel/rotora_parameters.h"

#include <limits>

namespace orv::wheel {

QString RotoraParameterText(std::uint32_t userId, const QString& password, std::uint32_t gameServerIp) {
  const QString token = QStringLiteral("%1|%2|%3").arg(userId).arg(password).arg(gameServerIp);
  // For user 7, password abc and address 100, the text is 7|abc|100 7|abc|100.
  return token + QLatin1Char(' ') + token;
}

QStringList SplitCommandLine(const QString& commandLine) {
  QStringList args;
  QString current;
  bool inQuotes = false;
  bool haveArg = false;
  const qsizetype n = commandLine.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = commandLine[i];
    // A run of backslashes is counted first. Before a quote, each pair becomes one backslash, and
    // an odd one left over escapes the quote: three then a quote give one backslash and a literal
    // quote, while two then a quote give one backslash and toggle quoting.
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
        // Steps back so that the loop's increment lands on the character after the run.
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
      // haveArg lets an empty quoted argument count as one, while runs of blanks produce none.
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

RotoraParameters ParseRotoraArgument(const QString& firstArgument) {
  const QStringList fields = firstArgument.split(QLatin1Char('|'));
  const auto field = [&fields](qsizetype i) { return i < fields.size() ? fields[i] : QString(); };
  RotoraParameters p;
  bool ok = false;
  const int id = field(0).toInt(&ok);
  p.userId = ok ? id : 0;
  p.password = field(1);
  const qlonglong address = field(2).toLongLong(&ok);
  // Keeps the low 32 bits, so a negative number wraps: -1 becomes 0xFFFFFFFF.
  p.serverAddress = ok ? static_cast<std::uint32_t>(static_cast<qulonglong>(address)) : 0;
  return p;
}

}  // namespace orv::wheel
