#pragma once
// Reader and writer of the GBK settings files ("Global.ini", the IM settings,
// the friend condition, the chat templates) with the rules these files were
// written for: section and key names ignore letter case, the first of two
// equal sections or keys wins, names and values are trimmed, a value wrapped
// in a pair of equal quotes loses them, lines starting with ';' or '#' and
// lines that are neither a section header nor "key=value" are ignored.
// QSettings is not used for these: it neither reads GBK nor keeps these rules.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace orv::foundation {

class IniFile {
 public:
  // Reads the file (found ignoring letter case); a missing or unreadable file
  // reads as empty. Bytes that are not GBK become U+FFFD.
  explicit IniFile(const QString& path);

  // The file actually read and written.
  const QString& path() const { return path_; }

  bool hasSection(const QString& section) const;
  bool hasKey(const QString& section, const QString& key) const;
  // Key names of the section in file order (first spelling of each).
  QStringList keyNames(const QString& section) const;

  QString readString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
  // The value's leading decimal number (optional sign, clamped to int);
  // `defaultValue` when the key is missing or its value does not start with one.
  int readInt(const QString& section, const QString& key, int defaultValue) const;
  // "true"/"false" (any case), otherwise readInt(…, 0 or 1) != 0.
  bool readBool(const QString& section, const QString& key, bool defaultValue) const;

  // Sets the value, keeping every other line of the file as it was, and
  // rewrites the file atomically in GBK (creating it and its folder when
  // needed). Line breaks in the value become spaces. False when the file
  // could not be written; the value is then still changed in this object.
  bool writeString(const QString& section, const QString& key, const QString& value);
  bool writeInt(const QString& section, const QString& key, int value);
  bool writeBool(const QString& section, const QString& key, bool value);

 private:
  struct Line {
    QByteArray raw;   // as in the file, without its line break
    QString section;  // header line: the section name
    QString key;      // "key=value" line: the key name
    QString value;    // and its value
    bool isSection = false;
    bool isKey = false;
  };

  // The line `raw` of the file, parsed.
  Line make(const QByteArray& raw) const;
  // Index of the first header line of the section, or -1.
  qsizetype findSection(const QString& section) const;
  // Index of the first line of `key` in the section starting at `sectionLine`, or -1.
  qsizetype findKey(qsizetype sectionLine, const QString& key) const;
  const Line* findValue(const QString& section, const QString& key) const;
  bool save() const;

  QString path_;
  QList<Line> lines_;
  QByteArray lineBreak_ = "\n";  // the file's own, kept when it is rewritten
  bool utf8_ = false;            // a file starting with a UTF-8 mark is read and written as UTF-8
};

}  // namespace orv::foundation
