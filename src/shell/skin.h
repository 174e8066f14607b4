#pragma once
// The project's own skin: "FormSkin/skin.ini" names a background picture
// (whose pixel (50, 50) is the colour of plain panels) and the colours of the
// skinned controls. A missing file leaves the built-in default skin.
#include <QColor>
#include <QImage>
#include <QString>

namespace orv::shell {

struct SkinData {
  QString name = QStringLiteral("default");
  QColor panelColor = QColor(228, 238, 250);
  QColor buttonColor = QColor(90, 165, 230);
  QColor buttonPressedColor = QColor(47, 116, 189);
  QColor buttonTextColor = Qt::white;
  QColor buttonBorderColor = QColor(42, 107, 176);
  QColor editBorderColor = QColor(127, 168, 212);
  QColor listBackground = Qt::white;
  QColor textColor = QColor(29, 43, 58);
  QString fontName = QStringLiteral("宋体");
  int fontPixelSize = 12;
  bool loaded = false;  // read from a skin file

  // Reads the skin description; false (and the defaults kept) when the file
  // is missing.
  bool LoadFromFile(const QString& iniPath);

  // Style sheets of the skinned kinds of control.
  QString buttonStyle() const;
  QString editStyle() const;
  QString listStyle() const;
  QString panelStyle() const;
};

}  // namespace orv::shell
