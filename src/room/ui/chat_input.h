#pragma once
// TQvRichEdit: the chat input box. The user types in one font and colour and
// embeds animated emotion pictures; the box turns its content into the chat
// HTML (GetHtml). Enter asks the owner to send instead of breaking the line.
// Pasting takes text only (pictures are not offered for pasting).
#include <QColor>
#include <QFont>
#include <QHash>
#include <QMovie>
#include <QString>
#include <QTextEdit>
#include <cstdint>
#include <vector>

namespace orv::room {

struct TPictureRef {
  std::int32_t Key = 0;
  QString Path;  // at most 200 characters
};

class TQvRichEdit final : public QTextEdit {
  Q_OBJECT
 public:
  explicit TQvRichEdit(QWidget* parent = nullptr);

  QString EmotionDir;
  QString TempDir;
  std::uint16_t LocalHttpPort = 0;

  // Embeds the GIF at the caret as an animated picture; false when the file is no picture.
  bool InsertEmotion(const QString& fileName);
  QString GetPlainText() const;
  QString GetHtml() const;
  QString FindPicture(std::int32_t key) const;
  // Clears the text and the pictures shown (their records stay).
  void ClearAll();

  void SetChatFont(const QFont& font, const QColor& color);
  // The program folder that picture paths are written relative to ("[[[APPPATH]]]").
  void SetModuleDir(const QString& dir) { moduleDir_ = dir; }
  QColor ChatColor() const { return color_; }
  std::int32_t ObjectCounter() const { return objectCounter_; }
  const std::vector<TPictureRef>& Pictures() const { return pictures_; }

 signals:
  // Enter was pressed: the owner's send action.
  void sendRequested();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  static constexpr int kKeyProperty = 0x100100;  // QTextFormat::UserProperty + n

  std::int32_t objectCounter_ = 1000;
  std::vector<TPictureRef> pictures_;
  QHash<std::int32_t, QMovie*> movies_;
  QString moduleDir_;
  QColor color_ = Qt::black;
};

}  // namespace orv::room
