/*
 * Builds outgoing chat HTML in stages. BuildPlainText marks embedded pictures in the escaped box
 * text. BuildChatHtml turns those markers into image tags, wraps the result with WrapInTt and
 * splits it into div lines. RunChatSend and the auto reply use the filter, emotion-code and
 * wrapper helpers on HTML they already have. Every step returns a new string and keeps no state.
 */
#include "room/chat_html.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "foundation/deploy_path.h"
#include "foundation/text_functions.h"

namespace orv::room {

QString BuildPlainText(const QString& text, std::vector<EmbeddedObject> objects) {
  QStringList items;
  // One item per QChar, so an object's position indexes characters of the text, not of the escaped
  // result.
  items.reserve(text.size());
  for (QChar c : text) {
    if (c == QLatin1Char('<'))
      items << QStringLiteral("&lt");
    else if (c == QLatin1Char('>'))
      items << QStringLiteral("&gt");
    else
      items << QString(c);
  }
  std::stable_sort(objects.begin(), objects.end(),
                   [](const EmbeddedObject& a, const EmbeddedObject& b) { return a.position < b.position; });
  // Objects are inserted from the last position backwards, so earlier positions still hold.
  // Objects at the same position keep their given order. Example: "a<b" with key 5 at 1 gives
  // "a<5>&ltb".
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    // A position outside the text is clamped to its start or end.
    const int at = std::clamp(it->position, 0, static_cast<int>(items.size()));
    items.insert(at, QStringLiteral("<%1>").arg(it->key));
  }
  return items.join(QString());
}

namespace {

// The font's size in whole points. A font given in pixels (the skin gives the
// room's windows and dialogs such fonts) has no point size; written as it is
// ("-1pt") the receiver's reducer raises it to the smallest size it keeps,
// far below what was typed. Its pixels are the view's CSS pixels, three
// quarters of a point each.
int PointSizeOf(const QFont& font) {
  if (font.pointSize() > 0) return font.pointSize();
  // Example: a 16 px font gives 12 pt and a 1 px font gives 1 pt.
  if (font.pixelSize() > 0) return std::max(1, static_cast<int>(std::lround(font.pixelSize() * 0.75)));
  // With neither size set, the default font's point size is used.
  return QFont().pointSize();
}

}  // namespace

QString WrapInTt(const QString& html, const QFont& font, const QColor& color) {
  // Each channel is two uppercase hex digits, so RGB (255, 0, 16) gives "FF0010".
  const QString rgb = QStringLiteral("%1%2%3")
                          .arg(color.red(), 2, 16, QLatin1Char('0'))
                          .arg(color.green(), 2, 16, QLatin1Char('0'))
                          .arg(color.blue(), 2, 16, QLatin1Char('0'))
                          .toUpper();
  const QString open = QStringLiteral("<tt style=\"FONT-SIZE: %1pt; COLOR: #%2; FONT-FAMILY: %3\">")
                           .arg(PointSizeOf(font))
                           .arg(rgb, font.family());
  if (font.bold()) return open + QStringLiteral("<b>") + html + QStringLiteral("</b></tt>");
  return open + html + QStringLiteral("</tt>");
}

QString BuildChatHtml(const QString& plainText, const std::function<QString(std::int32_t)>& findPicture,
                      const QString& moduleDir, std::uint16_t localHttpPort, const QFont& font, const QColor& color) {
  QString t = plainText;
  if (t.isEmpty()) return {};
  t.replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
  QString h = t;
  // t is a scratch copy from which each found marker is removed, while h receives the tags. The
  // loop stops at the first marker that yields no text or no picture, and h keeps the markers not
  // reached.
  for (;;) {
    const QString m = foundation::TextBetween(t, QStringLiteral("<"), QStringLiteral(">"));
    t.remove(QLatin1Char('<') + m + QLatin1Char('>'));
    if (m.isEmpty()) break;
    bool ok = false;
    const std::int32_t key = m.toInt(&ok);
    // A key that is not a number is looked up as 0.
    const QString path = findPicture ? findPicture(ok ? key : 0) : QString();
    if (path.isEmpty()) break;
    QString p = path;
    // Example: with moduleDir "C:\App\", "c:\app\Face\1.gif" becomes "[[[APPPATH]]]Face/1.gif" and
    // stays a local src. A path outside the folder is served through the local HTTP port instead.
    if (!moduleDir.isEmpty()) p.replace(moduleDir, QStringLiteral("[[[APPPATH]]]"), Qt::CaseInsensitive);
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString tag = p.contains(QStringLiteral("[[["))
                            ? QStringLiteral("<img src=\"%1\">").arg(p)
                            : QStringLiteral("<img src=\"http://127.0.0.1:%1/%2\">").arg(localHttpPort).arg(p);
    h.replace(QLatin1Char('<') + m + QLatin1Char('>'), tag, Qt::CaseInsensitive);
  }
  h = WrapInTt(h, font, color);
  // The wrapper is added before the split, so the <tt> opens on the first line and closes on the
  // last. That is why those two lines stay outside any div. Example: "a\n\nb" gives the middle
  // line "<div>&nbsp;</div>".
  QStringList lines = h.split(QLatin1Char('\n'));
  for (int i = 0; i < lines.size(); ++i) {
    if (lines[i].isEmpty()) lines[i] = QStringLiteral("&nbsp;");
    if (i != 0 && i != lines.size() - 1) lines[i] = QStringLiteral("<div>") + lines[i] + QStringLiteral("</div>");
  }
  return lines.join(QLatin1Char('\n'));
}

QStringList ReadFilterWords(const QString& path) {
  QStringList words;
  const QString text = foundation::ReadTextFile(path);
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    QString word = line;
    // The '\r' left by CRLF files is dropped so that words match.
    if (word.endsWith(QLatin1Char('\r'))) word.chop(1);
    // Empty, "*" and "**" are skipped, because ApplyFilter replaces a word with "**" and would
    // find these again forever.
    if (word.isEmpty() || QStringLiteral("**").contains(word)) continue;
    words << word;
  }
  return words;
}

QString FindFilteredWord(const QString& text, const QStringList& words) {
  for (const QString& w : words)
    if (text.contains(w)) return w;
  return {};
}

QString ApplyFilter(QString html, const QStringList& words) {
  // Each replacement removes a character other than "*" or shortens the
  // text, so the loop ends.
  for (;;) {
    const QString word = FindFilteredWord(html, words);
    if (word.isEmpty()) return html;
    // Only the first occurrence of the first matching word is replaced. The next pass rescans from
    // the first word in file order.
    html.replace(html.indexOf(word), word.size(), QStringLiteral("**"));
  }
}

QString ExpandEmotionCodes(QString html, const QString& emotionDir) {
  // Text without '[' can hold no code, so it skips the 151 file checks.
  if (!html.contains(QLatin1Char('['))) return html;
  for (int n = 150; n >= 0; --n) {
    const QString code = QStringLiteral("[%1]").arg(n);
    if (!html.contains(code)) continue;
    // A code with no picture file is left as typed, and the tag always points at the program's
    // Emotion folder.
    if (!QFileInfo::exists(foundation::findPathIgnoringCase(emotionDir + QStringLiteral("%1.gif").arg(n)))) continue;
    html.replace(code, QStringLiteral("<IMG src=\"[[[APPPATH]]]Emotion/%1.gif\">").arg(n));
  }
  return html;
}

}  // namespace orv::room
