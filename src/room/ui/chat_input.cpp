/*
 * Implements a chat input box. Each emotion GIF is registered as an image resource of the document
 * under its own "orv-picture:<key>" URL, and that resource is replaced on every animation frame.
 * The inline image carries the key as a format property, and pictures_ maps the key to the file
 * path. GetPlainText walks the document and separates the text from the picture positions. GetHtml
 * hands that result, the path lookup, the program folder, the port, the font and the colour to
 * BuildChatHtml.
 */
#include "room/ui/chat_input.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

#include "foundation/utilities.h"
#include "room/chat_html.h"

namespace orv::room {

namespace {
// Key 1001 gives "orv-picture:1001".
QUrl PictureUrl(std::int32_t key) { return QUrl(QStringLiteral("orv-picture:%1").arg(key)); }
}  // namespace

TQvRichEdit::TQvRichEdit(QWidget* parent) : QTextEdit(parent) {
  setAcceptRichText(false);
  moduleDir_ = QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

void TQvRichEdit::SetChatFont(const QFont& font, const QColor& color) {
  color_ = color;
  setFont(font);
  QTextCharFormat f;
  f.setFont(font);
  f.setForeground(color);
  QTextCursor all(document());
  all.select(QTextCursor::Document);
  // Merging restyles the text already present, and setting the current format makes later typing
  // use the same font and colour.
  all.mergeCharFormat(f);
  setCurrentCharFormat(f);
}

bool TQvRichEdit::InsertEmotion(const QString& fileName) {
  auto* movie = new QMovie(fileName, QByteArray(), this);
  if (!movie->isValid()) {
    delete movie;
    return false;
  }
  // The counter starts at 1000 and is incremented first, so keys begin at 1001. Keys are not
  // reused, even after ClearAll.
  const std::int32_t key = ++objectCounter_;
  const QUrl url = PictureUrl(key);
  movie->jumpToFrame(0);
  // The first frame is registered before the image is inserted, so the image has something to draw
  // before the movie emits any frames.
  document()->addResource(QTextDocument::ImageResource, url, movie->currentPixmap());
  connect(movie, &QMovie::frameChanged, this, [this, movie, url] {
    document()->addResource(QTextDocument::ImageResource, url, movie->currentPixmap());
    viewport()->update();
  });
  movie->start();
  movies_.insert(key, movie);
  QTextImageFormat image;
  image.setName(url.toString());
  image.setProperty(kKeyProperty, key);
  image.setVerticalAlignment(QTextCharFormat::AlignBottom);
  textCursor().insertImage(image);
  ensureCursorVisible();
  // Paths longer than 200 characters are truncated.
  pictures_.push_back({key, fileName.left(200)});
  return true;
}

// Linear search that returns the first match, or an empty string for an unknown key.
QString TQvRichEdit::FindPicture(std::int32_t key) const {
  for (const auto& p : pictures_)
    if (p.Key == key) return p.Path;
  return {};
}

QString TQvRichEdit::GetPlainText() const {
  QString text;
  std::vector<EmbeddedObject> objects;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    if (block != document()->begin()) text += QLatin1Char('\n');
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat format = fragment.charFormat();
      // The image characters are not added to text. Each character of an image fragment records
      // one object at the current text offset. For example, "ab" followed by one picture gives
      // offset 2.
      if (format.isImageFormat() && format.hasProperty(kKeyProperty)) {
        for (int i = 0; i < fragment.length(); ++i)
          objects.push_back({static_cast<int>(text.size()), format.intProperty(kKeyProperty)});
        continue;
      }
      text += fragment.text();
    }
  }
  return BuildPlainText(text, std::move(objects));
}

QString TQvRichEdit::GetHtml() const {
  return BuildChatHtml(
      GetPlainText(), [this](std::int32_t key) { return FindPicture(key); }, moduleDir_, LocalHttpPort, font(), color_);
}

void TQvRichEdit::ClearAll() {
  clear();
  for (QMovie* m : movies_) m->deleteLater();
  movies_.clear();
  // Reapplies the chat font and colour so that text typed after clearing uses them again.
  SetChatFont(font(), color_);
}

void TQvRichEdit::keyPressEvent(QKeyEvent* e) {
  // Modifiers are not checked, so Shift+Enter also sends, and neither Enter key can break a line.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    e->accept();
    emit sendRequested();
    return;
  }
  QTextEdit::keyPressEvent(e);
}

void TQvRichEdit::contextMenuEvent(QContextMenuEvent* e) {
  QMenu menu(this);
  QAction* copyAction = menu.addAction(QStringLiteral("复制(&C)"), this, &QTextEdit::copy);
  copyAction->setEnabled(textCursor().hasSelection());
  QAction* pasteAction = menu.addAction(QStringLiteral("粘贴(&P)"), this, &QTextEdit::paste);
  const QMimeData* clip = QApplication::clipboard()->mimeData();
  // Paste is enabled only when the clipboard holds text.
  pasteAction->setEnabled(clip && clip->hasText());
  menu.exec(e->globalPos());
}

bool TQvRichEdit::canInsertFromMimeData(const QMimeData* source) const { return source->hasText(); }

void TQvRichEdit::insertFromMimeData(const QMimeData* source) {
  // Only the plain text is inserted; formatting and images from the source are dropped.
  if (source->hasText()) textCursor().insertText(source->text());
}

}  // namespace orv::room
