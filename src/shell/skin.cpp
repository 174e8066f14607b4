/*
 * Reads the skin description from an INI file into SkinData and turns its colours into Qt style
 * sheets. LoadFromFile overwrites only the members whose keys are present and readable, so
 * whatever it does not find keeps the built-in default (or an earlier load). Every colour comes
 * from the "Skin" section through ColorOr. The style functions only read the members, so they
 * reflect the last successful load.
 */
#include "shell/skin.h"

#include <QFileInfo>

#include "foundation/deploy_path.h"
#include "foundation/ini_file.h"

namespace orv::shell {
namespace {

// A missing key or text that QColor cannot parse yields an invalid colour; the current value is
// then kept.
QColor ColorOr(const foundation::IniFile& ini, const QString& key, const QColor& fallback) {
  const QColor c(ini.readString(QStringLiteral("Skin"), key));
  return c.isValid() ? c : fallback;
}

}  // namespace

bool SkinData::LoadFromFile(const QString& iniPath) {
  // The path is looked up ignoring case, so "FormSkin/Skin.ini" also finds "skin.ini".
  const QString path = foundation::findPathIgnoringCase(iniPath);
  // Returns before touching any member, so `loaded` stays false and the defaults stand.
  if (!QFileInfo::exists(path)) return false;
  const foundation::IniFile ini(path);
  const QString section = QStringLiteral("Skin");
  // Name, FontName and FontSize pass the current value as the default, so absent keys leave them
  // unchanged.
  name = ini.readString(section, QStringLiteral("Name"), name);
  const QString background = ini.readString(section, QStringLiteral("Background"));
  if (!background.isEmpty()) {
    // The background is named relative to the folder of the INI file, not the program folder.
    const QImage picture(
        foundation::findPathIgnoringCase(QFileInfo(path).absolutePath() + QLatin1Char('/') + background));
    // Pixel (50, 50) exists only when both sides exceed 50; a smaller or unreadable picture leaves
    // panelColor unchanged.
    if (picture.width() > 50 && picture.height() > 50) panelColor = picture.pixelColor(50, 50);
  }
  buttonColor = ColorOr(ini, QStringLiteral("ButtonColor"), buttonColor);
  buttonPressedColor = ColorOr(ini, QStringLiteral("ButtonPressedColor"), buttonPressedColor);
  buttonTextColor = ColorOr(ini, QStringLiteral("ButtonTextColor"), buttonTextColor);
  buttonBorderColor = ColorOr(ini, QStringLiteral("ButtonBorderColor"), buttonBorderColor);
  editBorderColor = ColorOr(ini, QStringLiteral("EditBorderColor"), editBorderColor);
  listBackground = ColorOr(ini, QStringLiteral("ListBackground"), listBackground);
  textColor = ColorOr(ini, QStringLiteral("TextColor"), textColor);
  fontName = ini.readString(section, QStringLiteral("FontName"), fontName);
  fontPixelSize = ini.readInt(section, QStringLiteral("FontSize"), fontPixelSize);
  loaded = true;
  return true;
}

QString SkinData::buttonStyle() const {
  // The normal face is a vertical gradient from buttonColor lightened by 12% (lighter(112)) to
  // buttonPressedColor. Hover shows that lighter colour flat, pressed shows the pressed colour.
  // Disabled colours are fixed and ignore the skin.
  return QStringLiteral(
             "QPushButton { color: %1; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %2, stop:1 %3);"
             " border: 1px solid %4; border-radius: 3px; padding: 2px 8px; min-height: 18px; }"
             "QPushButton:hover { background: %2; }"
             "QPushButton:pressed { background: %3; }"
             "QPushButton:disabled { color: #e0e8f0; background: #a9bfd6; border-color: #8fa6bf; }")
      .arg(buttonTextColor.name(), buttonColor.lighter(112).name(), buttonPressedColor.name(),
           buttonBorderColor.name());
}

QString SkinData::editStyle() const {
  return QStringLiteral("border: 1px solid %1; border-radius: 2px; background: white; color: %2; padding: 1px 3px;")
      .arg(editBorderColor.name(), textColor.name());
}

QString SkinData::listStyle() const {
  return QStringLiteral("background: %1; color: %2; border: 1px solid %3;")
      .arg(listBackground.name(), textColor.name(), editBorderColor.name());
}

// Only the colour name ("#rrggbb"), not a style sheet.
QString SkinData::panelStyle() const { return panelColor.name(); }

}  // namespace orv::shell
