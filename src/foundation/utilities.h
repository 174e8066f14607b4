#pragma once
// The utility object of both programs: copying, splitting and cutting texts,
// the program folder, an information box, and the decoder of the About texts.
// Positions are 1-based where they were counted from 1 (CopyText), indexes
// 0-based where they were counted from 0 (PartAt); both count QChars.
#include <QString>
#include <QStringList>
#include <cstdint>

namespace orv::foundation {

class TsFunction {
 public:
  // `count` characters of `text` from the 1-based position `start`, cut at
  // the text's end; empty when the text is empty, `start` or `count` ≤ 0, or
  // `start` lies past the end.
  QString CopyText(const QString& text, int start, int count) const;

  // Clears `list` and fills it with the parts of `text` between `separator`s,
  // in order: an empty part before a separator counts, an empty last part
  // (text ending in the separator, or an empty text) does not.
  // "a||b|" gives a, "", b.
  void SplitChar(const QString& text, QChar separator, QStringList& list) const;
  QStringList SplitChar(const QString& text, QChar separator) const;

  // The program's folder, ending in "/".
  QString ModuleDir() const;

  // Application message box with the application title as caption and the
  // information icon.
  void InfoBox(const QString& text) const;

  // The text before the first `separator`; empty when there is none.
  QString PartBefore(const QString& text, const QString& separator) const;

  // The `index`-th (0-based) of the parts of `text` split at every
  // `separator`; empty when there are fewer parts.
  QString PartAt(const QString& text, const QString& separator, int index) const;

  // Decodes the obfuscated About texts: pairs of hexadecimal digits are bytes,
  // each turned back with the running 16-bit key; the bytes are GBK.
  QString DecodeText(const QString& text, std::uint16_t key) const;
  // The same, giving the decoded bytes.
  QByteArray DecodeBytes(const QString& text, std::uint16_t key) const;
};

// The one instance, alive for the whole program.
TsFunction& sFunction();

}  // namespace orv::foundation
