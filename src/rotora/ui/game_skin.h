#pragma once
// The game's data module: skins a window from a skin folder ("skin.ini" and
// its pictures) and loads the pictures of named picture widgets from the
// program's "skin/" folder.
#include <QColor>
#include <QImage>
#include <QString>

class QWidget;

namespace orv::rotora {

// What "skin.ini" of a skin folder describes.
struct SkinData {
  QImage main;        // the skin's main picture
  QColor panelColor;  // pixel (50,50) of the main picture
  QColor textColor;
  QColor windowColor;
  bool loaded = false;  // "skin.ini" was there
};

class Tdm {
 public:
  // Widgets with this tag (dynamic property "tag") keep their own look.
  static constexpr int kKeepOwnLook = 99;

  explicit Tdm(QString programFolder);

  // Reads "skin.ini" of `skinFolder` ([Skin] Main, TextColor, WindowColor).
  static SkinData LoadSkin(const QString& skinFolder);
  // Skins the window's widgets (plain panels take the panel colour), then
  // loads picture widgets named N from program folder + "skin/": picture
  // buttons from N.bmp, Nover.bmp and NDown.bmp, pictures from N.bmp or N.png.
  void SkinForm(QWidget& window, const QString& skinFolder) const;

 private:
  QString programFolder_;
};

}  // namespace orv::rotora
