/*
 * Rewrites a piece of view HTML in two passes. The first collects each distinct local picture tag
 * whose file is not found. The second replaces every copy of those tags with a span, named after
 * the file, that holds the loading picture.
 */
#include "room/view_html.h"

#include <QFileInfo>
#include <QRegularExpression>

#include "foundation/deploy_path.h"
#include "foundation/text_functions.h"

namespace orv::room {

namespace {
// A folder name may hold characters that would end an attribute or a tag.
QString SafeUrl(QString url) {
  // Only these three characters are escaped, and UrlToPath turns the same three back before the
  // file is looked up.
  url.replace(QLatin1Char('"'), QStringLiteral("%22"));
  url.replace(QLatin1Char('<'), QStringLiteral("%3C"));
  url.replace(QLatin1Char('>'), QStringLiteral("%3E"));
  return url;
}
QString UrlToPath(const QString& url) {
  QString path = foundation::FileUrlToPath(url);
  path.replace(QStringLiteral("%22"), QStringLiteral("\""));
  path.replace(QStringLiteral("%3C"), QStringLiteral("<"));
  path.replace(QStringLiteral("%3E"), QStringLiteral(">"));
  return path;
}
}  // namespace

QString PrepareViewHtml(const QString& html, const QString& appDir) {
  // Empty input stays empty and gets no enclosing block.
  if (html.isEmpty()) return {};
  const QString appUrl = SafeUrl(foundation::PathToFileUrl(appDir));
  QString h = html;
  h.replace(QStringLiteral("[[[APPPATH]]]"), appUrl, Qt::CaseInsensitive);
  // Pictures as the emotion codes write them (upper-case tag, file address).
  static const QRegularExpression kLocalPicture(QStringLiteral(R"(<IMG src="file:///.*?">)"));
  const QString loading = SafeUrl(foundation::PathToFileUrl(appDir + QStringLiteral("pic/LoadingImg.gif")));
  // Distinct tags are gathered before any replacement, so h does not change while it is being
  // matched, and each tag is replaced only once.
  QStringList missing;
  for (auto it = kLocalPicture.globalMatch(h); it.hasNext();) {
    const QString tag = it.next().captured(0);
    const int start = tag.indexOf(QLatin1Char('"')) + 1;
    // The address is the text between the tag's first quote and its last.
    const QString address = tag.mid(start, tag.lastIndexOf(QLatin1Char('"')) - start);
    const QString path = UrlToPath(address);
    if (QFileInfo::exists(foundation::findPathIgnoringCase(path))) continue;
    if (!missing.contains(tag)) missing << tag;
  }
  for (const QString& tag : missing) {
    const int start = tag.indexOf(QLatin1Char('"')) + 1;
    const QString address = tag.mid(start, tag.lastIndexOf(QLatin1Char('"')) - start);
    QString name = QFileInfo(UrlToPath(address)).fileName();
    name.replace(QLatin1Char('.'), QLatin1Char('_'));
    // The span's id is the file name with its dots made underscores, so smile.gif gives smile_gif.
    // Every copy of the tag is replaced, ignoring case.
    h.replace(tag, QStringLiteral(R"(<span id="%1"> <IMG src="%2"> </span>)").arg(name, loading), Qt::CaseInsensitive);
  }
  return QStringLiteral("<div>") + h + QStringLiteral("</Div>");
}

}  // namespace orv::room
