/*
 * Parses a settings file once into a list of lines that keep their raw bytes beside the parsed
 * section, key or value. Lookups walk that list, going from findSection to findKey within the
 * section's block. A write changes or inserts a single line and then saves the whole list. A
 * leading UTF-8 mark switches decoding and encoding to UTF-8; otherwise the wire GBK helpers are
 * used. Written lines also go through make, so they parse as they would on the next load.
 */
#include "foundation/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <climits>

#include "foundation/deploy_path.h"
#include "wire/gbk.h"

namespace orv::foundation {
namespace {

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

QString decode(const QByteArray& raw, bool utf8) {
  if (utf8) return QString::fromUtf8(raw);
  return QString::fromStdString(wire::gbkToUtf8(std::string_view(raw.constData(), raw.size())));
}

QByteArray encode(const QString& text, bool utf8) {
  if (utf8) return text.toUtf8();
  return QByteArray::fromStdString(wire::utf8ToGbk(text.toStdString()));
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// A value wrapped in a pair of equal quotes is read without them.
QString unquote(const QString& value) {
  // Only a matched pair counts: "abc" and 'abc' lose their quotes, while "abc' or a lone quote
  // stay as they are.
  if (value.size() >= 2) {
    const QChar first = value.front();
    if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first) {
      return value.mid(1, value.size() - 2);
    }
  }
  return value;
}

}  // namespace

IniFile::IniFile(const QString& path) : path_(findPathIgnoringCase(path)) {
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) return;
  QByteArray data = file.readAll();
  if (data.startsWith(kUtf8Bom)) {
    utf8_ = true;
    data.remove(0, 3);
  }
  bool breakSeen = false;
  qsizetype start = 0;
  const qsizetype n = data.size();
  // Any of LF, CR or CRLF ends a line, so "a\r\nb\rc" gives the lines a, b and c; the loop runs
  // one step past the data to close the last line.
  for (qsizetype i = 0; i <= n; ++i) {
    const bool end = i == n;
    const char c = end ? '\0' : data[i];
    if (!end && c != '\n' && c != '\r') continue;
    // An empty file therefore yields no lines at all.
    if (end && start == n) break;  // a final line break ends the last line
    lines_.append(make(data.mid(start, i - start)));
    if (!end && c == '\r' && i + 1 < n && data[i + 1] == '\n') {
      // Only the first break sets the style used when saving, so a file mixing CRLF and LF is
      // rewritten with whichever came first.
      if (!breakSeen) lineBreak_ = "\r\n";
      ++i;
    } else if (!end && !breakSeen) {
      lineBreak_ = QByteArray(1, c);
    }
    if (!end) breakSeen = true;
    start = i + 1;
  }
}

IniFile::Line IniFile::make(const QByteArray& raw) const {
  Line line;
  line.raw = raw;
  const QString text = decode(raw, utf8_).trimmed();
  if (text.isEmpty() || text.front() == QLatin1Char(';') || text.front() == QLatin1Char('#')) {
    return line;
  }
  if (text.front() == QLatin1Char('[')) {
    // The last ']' closes the header, so "[a]b]" names section a]b and "[]" names an empty
    // section.
    const qsizetype close = text.lastIndexOf(QLatin1Char(']'));
    if (close > 0) {
      line.isSection = true;
      line.section = text.mid(1, close - 1).trimmed();
    }
    return line;  // a header without its ']' is ignored
  }
  const qsizetype eq = text.indexOf(QLatin1Char('='));
  if (eq <= 0) return line;  // no '=' or no key name
  line.key = text.left(eq).trimmed();
  if (line.key.isEmpty()) return line;
  line.isKey = true;
  line.value = unquote(text.mid(eq + 1).trimmed());
  return line;
}

qsizetype IniFile::findSection(const QString& section) const {
  const QString name = section.trimmed();
  for (qsizetype i = 0; i < lines_.size(); ++i) {
    // The first matching header wins; a later header of the same name is never searched, so its
    // keys cannot be reached.
    if (lines_[i].isSection && sameName(lines_[i].section, name)) return i;
  }
  return -1;
}

qsizetype IniFile::findKey(qsizetype sectionLine, const QString& key) const {
  const QString name = key.trimmed();
  // The scan stops at the next header, so a key is found only within this one section's block.
  for (qsizetype i = sectionLine + 1; i < lines_.size() && !lines_[i].isSection; ++i) {
    if (lines_[i].isKey && sameName(lines_[i].key, name)) return i;
  }
  return -1;
}

const IniFile::Line* IniFile::findValue(const QString& section, const QString& key) const {
  const qsizetype s = findSection(section);
  if (s < 0) return nullptr;
  const qsizetype k = findKey(s, key);
  return k < 0 ? nullptr : &lines_[k];
}

bool IniFile::hasSection(const QString& section) const { return findSection(section) >= 0; }

bool IniFile::hasKey(const QString& section, const QString& key) const { return findValue(section, key) != nullptr; }

QStringList IniFile::keyNames(const QString& section) const {
  QStringList names;
  const qsizetype s = findSection(section);
  if (s < 0) return names;
  for (qsizetype i = s + 1; i < lines_.size() && !lines_[i].isSection; ++i) {
    // A key is listed only where findKey returns this very line, so "Name" followed by "NAME"
    // lists Name once.
    if (lines_[i].isKey && findKey(s, lines_[i].key) == i) names.append(lines_[i].key);
  }
  return names;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const {
  const Line* line = findValue(section, key);
  return line ? line->value : defaultValue;
}

int IniFile::readInt(const QString& section, const QString& key, int defaultValue) const {
  const Line* line = findValue(section, key);
  if (!line) return defaultValue;
  const QString& v = line->value;
  qsizetype i = 0;
  bool negative = false;
  if (i < v.size() && (v[i] == QLatin1Char('-') || v[i] == QLatin1Char('+'))) {
    negative = v[i] == QLatin1Char('-');
    ++i;
  }
  const qsizetype digitsStart = i;
  long long number = 0;
  for (; i < v.size() && v[i] >= QLatin1Char('0') && v[i] <= QLatin1Char('9'); ++i) {
    // Digits stop adding once the number exceeds INT_MAX + 1, which keeps it within long long
    // while still marking overflow; "-2147483648" ends exactly at INT_MIN, and "99999999999"
    // clamps to INT_MAX.
    if (number <= static_cast<long long>(INT_MAX) + 1) number = number * 10 + (v[i].unicode() - '0');
  }
  if (i == digitsStart) return defaultValue;
  if (negative) number = -number;
  if (number > INT_MAX) return INT_MAX;
  if (number < INT_MIN) return INT_MIN;
  return static_cast<int>(number);
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const {
  const Line* line = findValue(section, key);
  if (line) {
    if (sameName(line->value, QStringLiteral("true"))) return true;
    if (sameName(line->value, QStringLiteral("false"))) return false;
  }
  // Any other text, or a missing key, falls back to readInt, so "yes" gives the default and "2"
  // gives true.
  return readInt(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value) {
  QString oneLine = value;
  oneLine.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  const QString sectionName = section.trimmed();
  const QString keyName = key.trimmed();
  qsizetype s = findSection(sectionName);
  if (s < 0) {
    // A new section is set apart by one blank line unless the file is empty or already ends in a
    // blank line.
    if (!lines_.isEmpty() && !decode(lines_.back().raw, utf8_).trimmed().isEmpty()) {
      lines_.append(make(QByteArray()));
    }
    lines_.append(make(encode(QLatin1Char('[') + sectionName + QLatin1Char(']'), utf8_)));
    s = lines_.size() - 1;
  }
  const qsizetype k = findKey(s, keyName);
  if (k >= 0) {
    // The line is rebuilt from the stored key spelling and the new value, so the old line's
    // spacing and quotes are not kept.
    lines_[k] = make(encode(lines_[k].key + QLatin1Char('=') + oneLine, utf8_));
  } else {
    // After the section's last line that is not blank.
    qsizetype at = s + 1;
    // at moves past every non-blank line of the section, so blank lines before the next header
    // stay below the new key.
    for (qsizetype i = s + 1; i < lines_.size() && !lines_[i].isSection; ++i) {
      if (!decode(lines_[i].raw, utf8_).trimmed().isEmpty()) at = i + 1;
    }
    lines_.insert(at, make(encode(keyName + QLatin1Char('=') + oneLine, utf8_)));
  }
  return save();
}

bool IniFile::writeInt(const QString& section, const QString& key, int value) {
  return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString& section, const QString& key, bool value) {
  return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::save() const {
  const QFileInfo info(path_);
  // QSaveFile writes beside the target and replaces it only on commit, so a failed write leaves
  // the previous file in place.
  if (!QDir().mkpath(info.absolutePath())) return false;
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QByteArray data;
  if (utf8_) data.append(kUtf8Bom);
  for (const Line& line : lines_) {
    data.append(line.raw);
    // Every line, the last one included, is followed by the file's own break.
    data.append(lineBreak_);
  }
  if (file.write(data) != data.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

}  // namespace orv::foundation
