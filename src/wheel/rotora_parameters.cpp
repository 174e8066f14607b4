#include "wheel/rotora_parameters.h"

#include <limits>

namespace orv::wheel {

QString RotoraParameterText(std::uint32_t userId, const QString& password, std::uint32_t gameServerIp) {
  const QString token = QStringLiteral("%1|%2|%3").arg(userId).arg(password).arg(gameServerIp);
  return token + QLatin1Char(' ') + token;
}

QStringList RotoraArguments(const QString& text) {
  QStringList out;
  QString current;
  for (const QChar c : text) {
    if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
      if (!current.isEmpty()) out << current;
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.isEmpty()) out << current;
  return out;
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
  p.serverAddress = ok ? static_cast<std::uint32_t>(static_cast<qulonglong>(address)) : 0;
  return p;
}

}  // namespace orv::wheel
