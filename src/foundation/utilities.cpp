/*
 * Gathers TsFunction's helpers, shared through the single instance sFunction returns. They cover
 * 1-based copying, splitting that drops one trailing empty part, and the program folder, with or
 * without an application object. They also show an information box captioned with the application
 * name. DecodeBytes turns a hex text back into bytes under a running 16-bit key, and DecodeText
 * reads those bytes as GBK.
 */
#include "foundation/utilities.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>

#include "foundation/message_boxes.h"
#include "wire/gbk.h"

namespace orv::foundation {
namespace {

// -1 marks a character that is not a hex digit, so the caller can stop.
int hexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  return -1;
}

}  // namespace

// The start is 1-based: start 2, count 3 on "abcdef" gives "bcd". Mid clips a count that runs past
// the end.
QString TsFunction::CopyText(const QString& text, int start, int count) const {
  if (text.isEmpty() || start <= 0 || count <= 0 || start > text.size()) return {};
  return text.mid(start - 1, count);
}

void TsFunction::SplitChar(const QString& text, QChar separator, QStringList& list) const {
  list = text.split(separator, Qt::KeepEmptyParts);
  // Only one trailing empty part is removed: "a,b," gives ["a","b"], while "a,," gives ["a",""].
  if (!list.isEmpty() && list.back().isEmpty()) list.removeLast();
}

QStringList TsFunction::SplitChar(const QString& text, QChar separator) const {
  QStringList list;
  SplitChar(text, separator, list);
  return list;
}

QString TsFunction::ModuleDir() const {
  // Before a QCoreApplication exists, the folder comes from the target of the /proc/self/exe link.
  QString dir = QCoreApplication::instance()
                    ? QCoreApplication::applicationDirPath()
                    : QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  return dir;
}

void TsFunction::InfoBox(const QString& text) const {
  messageBoxes().show(QGuiApplication::applicationDisplayName(), text, BoxIcon::Information);
}

QString TsFunction::PartBefore(const QString& text, const QString& separator) const {
  const qsizetype at = text.indexOf(separator);
  return at < 0 ? QString() : text.left(at);
}

QString TsFunction::PartAt(const QString& text, const QString& separator, int index) const {
  if (index < 0) return {};
  // Empty parts count toward the index: part 1 of "a,,b" split on "," is empty.
  const QStringList parts = text.split(separator, Qt::KeepEmptyParts);
  return index < parts.size() ? parts[index] : QString();
}

QByteArray TsFunction::DecodeBytes(const QString& text, std::uint16_t key) const {
  QByteArray out;
  std::uint16_t k = key;
  // Reads two hex digits per byte; a trailing odd digit is ignored and the first non-hex pair ends
  // the output.
  for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
    const int high = hexDigit(text[i]);
    const int low = hexDigit(text[i + 1]);
    if (high < 0 || low < 0) break;
    const auto c = static_cast<std::uint8_t>(high * 16 + low);
    const auto keyHigh = static_cast<std::uint8_t>(k >> 8);
    // Arithmetic modulo 2^16: unsigned with the result cut to 16 bits.
    if (c == keyHigh) {
      out.append(static_cast<char>(c));
      k = static_cast<std::uint16_t>(37058u - k * 51814u);
    } else {
      out.append(static_cast<char>(c ^ keyHigh));
      k = static_cast<std::uint16_t>(37058u - (k + c) * 51814u);
    }
  }
  return out;
}

QString TsFunction::DecodeText(const QString& text, std::uint16_t key) const {
  const QByteArray bytes = DecodeBytes(text, key);
  return QString::fromStdString(wire::gbkToUtf8(std::string_view(bytes.constData(), bytes.size())));
}

// A function-local static, created on first use; every caller shares this one instance.
TsFunction& sFunction() {
  static TsFunction instance;
  return instance;
}

}  // namespace orv::foundation
