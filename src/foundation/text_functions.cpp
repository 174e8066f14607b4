/*
 * Free text helpers built from first-occurrence searches, plus file URL, GBK length and file
 * reading helpers. TextBetween is made of TextAfter then TextBefore. The URL pair only swaps
 * spaces and "%20". CutToGbkBytes measures each character by its own GBK encoding. ReadTextFile
 * decodes a GBK file and makes every line end in "\n".
 */
#include "foundation/text_functions.h"

#include <QFile>

#include "foundation/deploy_path.h"
#include "foundation/message_boxes.h"
#include "foundation/utilities.h"
#include "transport/net_functions.h"
#include "wire/gbk.h"

namespace orv::foundation {
namespace {

const QString kFileScheme = QStringLiteral("file://");

}  // namespace

QString TextBefore(const QString& text, const QString& marker) {
  const qsizetype at = text.indexOf(marker);
  return at < 0 ? QString() : text.left(at);
}

QString TextAfter(const QString& text, const QString& marker) {
  const qsizetype at = text.indexOf(marker);
  return at < 0 ? text : text.mid(at + marker.size());
}

// The check looks at the first closing marker anywhere in the text, not only after the opening
// one. "x(1)y" with "(" and ")" finds ")" at 3 and gives "1".
QString TextBetween(const QString& text, const QString& opening, const QString& closing) {
  // The closing marker must occur somewhere after the text's first character.
  if (!text.contains(opening) || text.indexOf(closing) <= 0) return {};
  return TextBefore(TextAfter(text, opening), closing);
}

// Only spaces are escaped; any other character goes into the URL unchanged.
QString PathToFileUrl(const QString& path) {
  QString url = path;
  url.replace(QLatin1Char(' '), QStringLiteral("%20"));
  return kFileScheme + url;
}

QString FileUrlToPath(const QString& url) {
  QString path = TextAfter(url, kFileScheme);
  path.replace(QStringLiteral("%20"), QStringLiteral(" "));
  return path;
}

QString AppDirUrl() { return PathToFileUrl(sFunction().ModuleDir()); }

QString CutToGbkBytes(const QString& text, int maxBytes) {
  // A zero or negative limit gives an empty text.
  if (maxBytes <= 0) return {};
  const std::string gbk = wire::utf8ToGbk(text.toStdString());
  const auto limit = static_cast<std::size_t>(maxBytes);
  // A text that already fits comes back unchanged.
  if (gbk.size() <= limit) return text;
  // Cut by whole characters, so that characters GBK lacks are kept as they are.
  QString cut;
  std::size_t bytes = 0;
  for (qsizetype i = 0; i < text.size();) {
    // A surrogate pair is measured and kept as one character, so it is never split.
    const qsizetype len = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString ch = text.mid(i, len);
    // Each character is converted on its own. With maxBytes 3, "中文" keeps "中" (2 bytes), because
    // adding "文" would make 4.
    const std::size_t chBytes = wire::utf8ToGbk(ch.toStdString()).size();
    // Stops at the first character that does not fit, even if a later, shorter one would.
    if (bytes + chBytes > limit) break;
    cut += ch;
    bytes += chBytes;
    i += len;
  }
  return cut;
}

QString AddressToDottedText(std::uint32_t address) { return QString::fromStdString(transport::AddressToText(address)); }

QString ReadTextFile(const QString& path) {
  QFile file(findPathIgnoringCase(path));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray data = file.readAll();
  QString text = QString::fromStdString(wire::gbkToUtf8(std::string_view(data.constData(), data.size())));
  // CRLF is replaced before lone CR, so a CRLF pair becomes one "\n" and not two.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
  return text;
}

}  // namespace orv::foundation
