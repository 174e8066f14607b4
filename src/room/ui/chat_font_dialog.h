#pragma once
// The chat font dialog of the room (the font button): the font, its size and
// style, and the chat colour the user's messages are written in.
#include <QColor>
#include <QDialog>
#include <QFont>

class QFontDialog;
class QPushButton;

namespace orv::room {

class ChatFontDialog final : public QDialog {
  Q_OBJECT
 public:
  ChatFontDialog(const QFont& font, const QColor& color, QWidget* parent = nullptr);

  QFont SelectedFont() const;
  QColor SelectedColor() const { return color_; }
  // What the colour button's picker gives back.
  void SetColor(const QColor& color);

 private:
  QFontDialog* fontPart_ = nullptr;
  QPushButton* colorButton_ = nullptr;
  QColor color_;
};

}  // namespace orv::room
