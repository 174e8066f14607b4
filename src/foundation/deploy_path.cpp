#include "foundation/deploy_path.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace orv::foundation {
namespace {

// The entry of `dir` named like `name` ignoring case (the first in name order
// when several are, so the result does not depend on the directory order).
QString matchIgnoringCase(const QString& dir, const QString& name) {
  const QStringList entries =
      QDir(dir.isEmpty() ? QStringLiteral(".") : dir)
          .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& entry : entries) {
    if (entry.compare(name, Qt::CaseInsensitive) == 0) return entry;
  }
  return {};
}

}  // namespace

QString findPathIgnoringCase(const QString& path) {
  if (path.isEmpty() || QFileInfo::exists(path)) return path;
  const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  QString found = path.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QString& part = parts[i];
    QString name = part;
    if (!QFileInfo::exists(found + part)) {
      name = matchIgnoringCase(found, part);
      if (name.isEmpty()) {
        // Not on disk: keep the rest as given.
        found += parts.mid(i).join(QLatin1Char('/'));
        break;
      }
    }
    found += name;
    if (i + 1 < parts.size()) found += QLatin1Char('/');
  }
  if (path.endsWith(QLatin1Char('/')) && !found.endsWith(QLatin1Char('/'))) found += QLatin1Char('/');
  return found;
}

}  // namespace orv::foundation
