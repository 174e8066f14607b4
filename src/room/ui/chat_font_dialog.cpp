/*
 * Builds a font-and-colour dialog: an embedded font chooser sits above a colour row and OK/Cancel
 * buttons. Afterwards the caller reads SelectedFont, which comes straight from the embedded
 * chooser, and SelectedColor, which is held in color_. SetColor keeps color_ and the colour
 * button's background in step.
 */
#include "room/ui/chat_font_dialog.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orv::room {

ChatFontDialog::ChatFontDialog(const QFont& font, const QColor& color, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ChatFontDialog"));
  setWindowTitle(QStringLiteral("字体"));
  auto* layout = new QVBoxLayout(this);
  // The font part is the standard font dialog used as a widget, without its own buttons.
  fontPart_ = new QFontDialog(font, this);
  // Without buttons and without the native dialog, and with the widget flag set on the next line,
  // the chooser draws inside this dialog instead of opening its own window.
  fontPart_->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
  fontPart_->setWindowFlags(Qt::Widget);
  layout->addWidget(fontPart_);
  auto* colorRow = new QHBoxLayout;
  colorRow->addWidget(new QLabel(QStringLiteral("颜色:"), this));
  colorButton_ = new QPushButton(this);
  colorButton_->setObjectName(QStringLiteral("btnChatColor"));
  colorButton_->setFixedSize(48, 22);
  colorRow->addWidget(colorButton_);
  colorRow->addStretch(1);
  layout->addLayout(colorRow);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(colorButton_, &QPushButton::clicked, this, [this] {
    const QColor chosen = QColorDialog::getColor(color_, this, QStringLiteral("颜色"));
    // A cancelled picker returns an invalid colour, so the current colour is kept.
    if (chosen.isValid()) SetColor(chosen);
  });
  // An invalid colour falls back to black, so the button always shows a colour.
  SetColor(color.isValid() ? color : QColor(Qt::black));
}

QFont ChatFontDialog::SelectedFont() const { return fontPart_->currentFont(); }

void ChatFontDialog::SetColor(const QColor& color) {
  color_ = color;
  // name() gives "#rrggbb" without alpha, so pure red becomes "#ff0000".
  colorButton_->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid #808080;").arg(color.name()));
}

}  // namespace orv::room
